// The bodies of IDTMBaseServices, through which the DTM's own controls talk to it, and the
// DTMInfo state document they read.
#include "dtmbase/DTMBase.h"

#include "dtmbase/DTMBaseImpl.h"
#include "dtmbase/DTMStateMachine.h"
#include "dtmbase/DeviceType.h"
#include "dtmbase/FdtEnumerations.h"
#include "dtmbase/PersistenceManager.h"
#include "dtmbase/UIManager.h"
#include "dtmbase/UserInfo.h"
#include "foundation/LanguageSupportImpl.h"
#include "foundation/NullNamespaceManager.h"
#include "foundation/XMLLoader.h"
#include "foundation/XMLUtilities.h"
#include "platform/com/ThrowIfFailed.h"

#include <functional>

namespace {

const wchar_t kDtmInfoTemplate[] = L"<DTMInfo/>";

_bstr_t Flag(bool set) { return _bstr_t(set ? L"1" : L"0"); }

} // namespace

HRESULT CDTMBase::_CloseRequest(BSTR invokeId)
{
    // Whether the request reached the frame is not the control's concern.
    RunHresultBody(L"CDTMBase::_CloseRequest", NoCondition,
                   [&] { Impl(L"CDTMBase::_CloseRequest").GetUIManager().CloseRequest(_bstr_t(invokeId)); });
    return S_OK;
}

HRESULT CDTMBase::_GetText(BSTR key, BSTR* text)
{
    // Behind every label of the controls: no trace, no condition.
    if (!text)
        return E_POINTER;
    *text = nullptr;
    return RunWithoutCatchSet([&] { *text = GetLanguageText(_bstr_t(key)).copy(); });
}

HRESULT CDTMBase::_LockDataSet(VARIANT_BOOL* done)
{
    return RunBoolBody(L"CDTMBase::_LockDataSet", done, NoCondition,
                       [&] { return Impl(L"CDTMBase::_LockDataSet").GetPersistenceManager().LockDataSet(); });
}

HRESULT CDTMBase::_UnlockDataSet(VARIANT_BOOL* done)
{
    return RunBoolBody(L"CDTMBase::_UnlockDataSet", done, NoCondition,
                       [&] { return Impl(L"CDTMBase::_UnlockDataSet").GetPersistenceManager().UnlockDataSet(); });
}

HRESULT CDTMBase::_GetVersionInfo(BSTR* text)
{
    // Not even the trace may let an allocation failure out of this method.
    RunWithoutCatchSet([&] { TraceEntry(L"CDTMBase::_GetVersionInfo", __FILE__, __LINE__); });
    if (!text)
        return E_POINTER;
    *text = nullptr;
    return RunWithoutCatchSet([&] { *text = GetVersionInfo().copy(); });
}

HRESULT CDTMBase::_GetDTMInfo(BSTR* stateDocument)
{
    TraceEntry(L"CDTMBase::_GetDTMInfo", __FILE__, __LINE__);
    if (!stateDocument)
        return E_POINTER;
    *stateDocument = nullptr;
    _bstr_t text;
    const HRESULT hr = RunStoringBody(L"CDTMBase::_GetDTMInfo", [&] { text = BuildDTMInfo(Impl(L"CDTMBase::_GetDTMInfo")); });
    if (FAILED(hr)) {
        *stateDocument = SysAllocString(kDtmInfoTemplate);
        return hr;
    }
    const HRESULT copied = CopyOutText(text, stateDocument);
    return FAILED(copied) ? copied : hr;
}

_bstr_t CDTMBase::BuildDTMInfo(CDTMBaseImpl& impl)
{
    const _bstr_t tag = impl.GetTag();
    const _bstr_t state = CDTMStateMachine::GetStateName(impl.GetState());
    const _bstr_t dataSetState = DataSetStateToString(static_cast<long>(impl.GetDataSetState()));
    // Fails with 528 while the DTM has no device type yet.
    const _bstr_t name = impl.GetDeviceType().GetVerInfo_Name();
    const _bstr_t userLevel = UserLevelToString(impl.GetUserInfo().GetUserLevel());

    CComPtr<IXMLDOMDocument2> document;
    GetXMLLoader()->LoadFromString(document, _bstr_t(kDtmInfoTemplate), false, GetNullNamespaceManager());
    CComPtr<IXMLDOMElement> root;
    ThrowIfFailed(document->get_documentElement(root.put()));
    CComPtr<IXMLDOMNamedNodeMap> attributes;
    ThrowIfFailed(root->get_attributes(attributes.put()));

    // In the order the controls have always seen; the flags are read as their attribute is made.
    const struct {
        const wchar_t* name;
        std::function<_bstr_t()> value;
    } values[] = {
        {L"state", [&] { return state; }},
        {L"dataSetState", [&] { return dataSetState; }},
        {L"tag", [&] { return tag; }},
        {L"name", [&] { return name; }},
        {L"userLevel", [&] { return userLevel; }},
        {L"isPrivateDialogEnabled", [&] { return Flag(impl.IsPrivateDialogEnabled()); }},
        {L"modifiedInDevice", [&] { return Flag(impl.IsModifiedInDevice()); }},
    };
    for (const auto& value : values) {
        CComPtr<IXMLDOMAttribute> attribute;
        ThrowIfFailed(document->createAttribute(_bstr_t(value.name), attribute.put()));
        ThrowIfFailed(attribute->put_nodeValue(_variant_t(value.value())));
        CComPtr<IXMLDOMNode> replaced;
        ThrowIfFailed(attributes->setNamedItem(attribute, replaced.put()));
    }
    return XmlOf(document);
}

HRESULT CDTMBase::_GetItem(BSTR itemTag, VARIANT* value)
{
    // Behind every value of the controls: no trace, no condition.
    if (!value)
        return E_POINTER;
    return RunStoringBody(L"CDTMBase::_GetItem", [&] {
        _variant_t filled;
        GetItem(_bstr_t(itemTag), filled);
        *value = filled.Detach();
    });
}

HRESULT CDTMBase::_SetItem(BSTR itemTag, VARIANT value, VARIANT_BOOL* accepted)
{
    if (!accepted)
        return E_POINTER;
    *accepted = VARIANT_FALSE;
    return RunStoringBody(L"CDTMBase::_SetItem", [&] {
        _variant_t copy(value);
        if (SetItem(_bstr_t(itemTag), copy))
            *accepted = VARIANT_TRUE;
    });
}

HRESULT CDTMBase::_RegisterActiveXControl(BSTR progId, BSTR invokeId, CComPtr<IDtmActiveXControl> control,
                                          VARIANT_BOOL lockRequest, VARIANT_BOOL* result)
{
    return RunBoolBody(L"CDTMBase::_RegisterActiveXControl", result, NoCondition, [&] {
        CDTMBaseImpl& impl = Impl(L"CDTMBase::_RegisterActiveXControl");
        impl.GetUIManager().RegisterControl(_bstr_t(progId), _bstr_t(invokeId), control);
        // Only VARIANT_TRUE itself asks for the lock; the registration stays when it is refused.
        if (lockRequest != VARIANT_TRUE)
            return true;
        return impl.GetPersistenceManager().LockDataSet();
    });
}

HRESULT CDTMBase::_UnregisterActiveXControl(BSTR invokeId, VARIANT_BOOL unlockRequest, VARIANT_BOOL* result)
{
    ++m_unregistering;
    const HRESULT hr = RunBoolBody(L"CDTMBase::_UnregisterActiveXControl", result, NoCondition, [&] {
        CDTMBaseImpl& impl = Impl(L"CDTMBase::_UnregisterActiveXControl");
        impl.GetUIManager().UnregisterControl(_bstr_t(invokeId));
        if (unlockRequest != VARIANT_TRUE)
            return true;
        return impl.GetPersistenceManager().UnlockDataSet();
    });
    // The caller holds the DTM: the release, when it came meanwhile, cannot destroy it here.
    if (--m_unregistering == 0 && m_releaseDeferred) {
        m_releaseDeferred = false;
        EndAfterPrepare();
    }
    return hr;
}
