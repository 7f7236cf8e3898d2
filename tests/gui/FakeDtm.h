#pragma once
// A DTM for the controls' tests: IDtm, IDTMBaseServices with a scripted item table and state
// document, and, when asked, the maker's registration and extended services. It records what the
// controls call and sends IUpdateUI::Update to them, on their thread or from a second STA through
// the global interface table.
#include <windows.h>

#include <comdef.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Fdt100.h"
#include "Tav2UrxBasicDTMGUI.h"
#include "YorlanSatellite01.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/DispatchImpl.h"
#include "tests/support/Texts.h"

namespace fake {

struct SetItemCall {
    std::wstring tag;
    VARTYPE type;
    std::wstring text;  // the value as text (empty for VT_EMPTY)
};

struct Registration {
    std::wstring progId;
    std::wstring invokeId;
    VARIANT_BOOL lock;
};

struct Unregistration {
    std::wstring invokeId;
    VARIANT_BOOL unlock;
};

class CFakeDtm : public CComObjectRootEx<CComMultiThreadModel>,
                 public IDispatchImpl<IDtm, &IID_IDtm, &LIBID_Fdt100, 1, 20100>,
                 public IDispatchImpl<IDTMBaseServices, &IID_IDTMBaseServices, &LIBID_YORLANSATELLITE_01Lib, 1, 0>,
                 public IDispatchImpl<IDTMRegistrationServices, &IID_IDTMRegistrationServices,
                                      &LIBID_Tav2UrxBasicDTMGUILib, 1, 0>,
                 public IDispatchImpl<IDTMExtendedServices, &IID_IDTMExtendedServices, &LIBID_Tav2UrxBasicDTMGUILib,
                                      1, 0> {
public:
    BEGIN_COM_MAP(CFakeDtm)
        COM_INTERFACE_ENTRY(IDtm)
        COM_INTERFACE_ENTRY2(IDispatch, IDtm)
        COM_INTERFACE_ENTRY_FUNC(IID_IDTMBaseServices, 0, &CFakeDtm::Offered)
        COM_INTERFACE_ENTRY_FUNC(IID_IDTMRegistrationServices, 1, &CFakeDtm::Offered)
        COM_INTERFACE_ENTRY_FUNC(IID_IDTMExtendedServices, 2, &CFakeDtm::Offered)
    END_COM_MAP()

    static CComPtr<CFakeDtm> Create();

    // What the DTM offers and answers.
    bool offerBaseServices = true;
    bool offerMakerServices = false;
    VARIANT_BOOL lockAnswer = VARIANT_TRUE;
    HRESULT textResult = S_OK;
    HRESULT setItemResult = S_OK;
    std::map<std::wstring, std::wstring> texts;  // translations; other keys answer "##" + key
    std::map<std::wstring, std::wstring> items;
    std::map<std::wstring, VARIANT_BOOL> setItemAnswers;  // default: VARIANT_TRUE
    std::vector<std::wstring> failingSetItems;            // tags whose writes fail with E_FAIL
    bool storesWrites = false;                            // accepted writes change the items
    std::wstring dtmInfo = L"<DTMInfo state='Online' dataSetState='validModified' tag='PV-1' name='Tav II URX HART' "
                           L"userLevel='maintenance' isPrivateDialogEnabled='1' modifiedInDevice='0'/>";

    // What the controls did.
    std::vector<Registration> registrations;
    std::vector<Unregistration> unregistrations;
    std::vector<SetItemCall> setItems;
    std::vector<std::wstring> closeRequests;
    int makerRegistrations = 0;
    int extendedTextCalls = 0;

    // The recorded writes of one tag, in order.
    std::vector<SetItemCall> WritesOf(const wchar_t* tag) const
    {
        std::vector<SetItemCall> writes;
        for (const SetItemCall& call : setItems)
            if (call.tag == tag)
                writes.push_back(call);
        return writes;
    }

    // Update on the calling thread, to every registered control.
    void SendUpdate(LONG code, const VARIANT& value);
    // Update from a new STA through the global interface table; the calling thread pumps its
    // messages until the other thread is done. The result of the last call.
    HRESULT SendUpdateFromOtherApartment(LONG code, const VARIANT& value);

    // IDtm
    HRESULT STDMETHODCALLTYPE Environment(BSTR, IFdtContainer*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitNew(FdtXmlDocument, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Config(FdtXmlDocument, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetCommunication(IFdtCommunication*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PrepareToRelease(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PrepareToReleaseCommunication(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReleaseCommunication(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PrepareToDelete(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetLanguage(LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFunctions(FdtXmlDocument, FdtXmlDocument*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InvokeFunctionRequest(FdtUUIDString, FdtXmlDocument, VARIANT_BOOL*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE PrivateDialogEnabled(VARIANT_BOOL, VARIANT_BOOL*) override { return E_NOTIMPL; }

    // IDTMBaseServices
    HRESULT STDMETHODCALLTYPE CloseRequest(BSTR invokeId) override;
    HRESULT STDMETHODCALLTYPE GetText(BSTR key, BSTR* text) override;
    HRESULT STDMETHODCALLTYPE LockDataSet(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockDataSet(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVersionInfo(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDTMInfo(BSTR* stateDocument) override;
    HRESULT STDMETHODCALLTYPE GetItem(BSTR itemTag, VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE SetItem(BSTR itemTag, VARIANT value, VARIANT_BOOL* accepted) override;
    HRESULT STDMETHODCALLTYPE RegisterActiveXControl(BSTR progId, BSTR invokeId, IDtmActiveXControl* control,
                                                     VARIANT_BOOL lockRequest, VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE UnregisterActiveXControl(BSTR invokeId, VARIANT_BOOL unlockRequest,
                                                       VARIANT_BOOL* result) override;

    // IDTMRegistrationServices: registrations counted apart, answered as the base services do.
    HRESULT STDMETHODCALLTYPE RegisterActiveXControl(BSTR progId, BSTR invokeId, IUnknown* control,
                                                     VARIANT_BOOL lockRequest, VARIANT_BOOL* result) override;

    // IDTMExtendedServices
    HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved2() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }

    void FinalRelease();

private:
    static HRESULT Offered(void* self, REFIID iid, void** ppv, DWORD_PTR which);
    HRESULT Register(BSTR progId, BSTR invokeId, IUnknown* control, VARIANT_BOOL lockRequest, VARIANT_BOOL* result);

    std::vector<DWORD> m_controlCookies;  // the registered controls in the global interface table
    std::vector<std::wstring> m_controlInvokeIds;  // their invoke ids, in the same order
};


namespace detail {

inline CComPtr<IGlobalInterfaceTable> Git()
{
    CComPtr<IGlobalInterfaceTable> git;
    git.CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER);
    return git;
}

} // namespace detail

using detail::Git;
using testsupport::Text;

inline CComPtr<CFakeDtm> CFakeDtm::Create()
{
    CComObject<CFakeDtm>* dtm = nullptr;
    CComObject<CFakeDtm>::CreateInstance(&dtm);
    return CComPtr<CFakeDtm>(dtm);
}

inline void CFakeDtm::FinalRelease()
{
    CComPtr<IGlobalInterfaceTable> git = Git();
    for (DWORD cookie : m_controlCookies)
        git->RevokeInterfaceFromGlobal(cookie);
}

inline HRESULT CFakeDtm::Offered(void* self, REFIID, void** ppv, DWORD_PTR which)
{
    auto* dtm = static_cast<CFakeDtm*>(self);
    const bool offered = which == 0 ? dtm->offerBaseServices : dtm->offerMakerServices;
    if (!offered)
        return E_NOINTERFACE;
    switch (which) {
    case 0:
        *ppv = static_cast<IDTMBaseServices*>(dtm);
        break;
    case 1:
        *ppv = static_cast<IDTMRegistrationServices*>(dtm);
        break;
    default:
        *ppv = static_cast<IDTMExtendedServices*>(dtm);
        break;
    }
    dtm->AddRef();
    return S_OK;
}

inline HRESULT CFakeDtm::CloseRequest(BSTR invokeId)
{
    closeRequests.push_back(Text(invokeId));
    return S_OK;
}

inline HRESULT CFakeDtm::GetText(BSTR key, BSTR* text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    if (offerMakerServices)
        ++extendedTextCalls;
    if (FAILED(textResult))
        return textResult;
    const auto found = texts.find(Text(key));
    const std::wstring answer = found != texts.end() ? found->second : L"##" + Text(key);
    *text = SysAllocString(answer.c_str());
    return S_OK;
}

inline HRESULT CFakeDtm::GetDTMInfo(BSTR* stateDocument)
{
    if (!stateDocument)
        return E_POINTER;
    *stateDocument = SysAllocString(dtmInfo.c_str());
    return S_OK;
}

inline HRESULT CFakeDtm::GetItem(BSTR itemTag, VARIANT* value)
{
    if (!value)
        return E_POINTER;
    VariantInit(value);
    const auto found = items.find(Text(itemTag));
    if (found == items.end())
        return E_FAIL;
    value->vt = VT_BSTR;
    value->bstrVal = SysAllocString(found->second.c_str());
    return S_OK;
}

inline HRESULT CFakeDtm::SetItem(BSTR itemTag, VARIANT value, VARIANT_BOOL* accepted)
{
    if (accepted)
        *accepted = VARIANT_FALSE;
    SetItemCall call{Text(itemTag), value.vt, L""};
    _variant_t text;
    if (value.vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR)))
        call.text = Text(text.bstrVal);
    setItems.push_back(call);
    if (FAILED(setItemResult))
        return setItemResult;
    for (const std::wstring& failing : failingSetItems)
        if (failing == call.tag)
            return E_FAIL;
    const auto answer = setItemAnswers.find(call.tag);
    const VARIANT_BOOL answered = answer == setItemAnswers.end() ? VARIANT_TRUE : answer->second;
    if (accepted)
        *accepted = answered;
    if (storesWrites && answered == VARIANT_TRUE)
        items[call.tag] = call.text;
    return S_OK;
}

inline HRESULT CFakeDtm::Register(BSTR progId, BSTR invokeId, IUnknown* control, VARIANT_BOOL lockRequest,
                           VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    registrations.push_back(Registration{Text(progId), Text(invokeId), lockRequest});
    DWORD cookie = 0;
    if (control && SUCCEEDED(Git()->RegisterInterfaceInGlobal(control, IID_IUnknown, &cookie))) {
        m_controlCookies.push_back(cookie);
        m_controlInvokeIds.push_back(Text(invokeId));
    }
    *result = lockRequest == VARIANT_TRUE ? lockAnswer : VARIANT_TRUE;
    return S_OK;
}

inline HRESULT CFakeDtm::RegisterActiveXControl(BSTR progId, BSTR invokeId, IDtmActiveXControl* control,
                                         VARIANT_BOOL lockRequest, VARIANT_BOOL* result)
{
    return Register(progId, invokeId, control, lockRequest, result);
}

inline HRESULT CFakeDtm::RegisterActiveXControl(BSTR progId, BSTR invokeId, IUnknown* control, VARIANT_BOOL lockRequest,
                                         VARIANT_BOOL* result)
{
    ++makerRegistrations;
    return Register(progId, invokeId, control, lockRequest, result);
}

inline HRESULT CFakeDtm::UnregisterActiveXControl(BSTR invokeId, VARIANT_BOOL unlockRequest, VARIANT_BOOL* result)
{
    unregistrations.push_back(Unregistration{Text(invokeId), unlockRequest});
    // As the DTM does, the control leaves the list: its reference goes with it.
    for (size_t i = 0; i < m_controlInvokeIds.size(); ++i) {
        if (m_controlInvokeIds[i] == Text(invokeId)) {
            Git()->RevokeInterfaceFromGlobal(m_controlCookies[i]);
            m_controlCookies.erase(m_controlCookies.begin() + static_cast<std::ptrdiff_t>(i));
            m_controlInvokeIds.erase(m_controlInvokeIds.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (result)
        *result = VARIANT_TRUE;
    return S_OK;
}

inline void CFakeDtm::SendUpdate(LONG code, const VARIANT& value)
{
    CComPtr<IGlobalInterfaceTable> git = Git();
    for (DWORD cookie : m_controlCookies) {
        CComPtr<IUpdateUI> control;
        if (SUCCEEDED(git->GetInterfaceFromGlobal(cookie, IID_IUpdateUI, control.put_void())))
            control->Update(code, value);
    }
}

inline HRESULT CFakeDtm::SendUpdateFromOtherApartment(LONG code, const VARIANT& value)
{
    HRESULT answer = E_FAIL;
    const std::vector<DWORD> cookies = m_controlCookies;
    _variant_t copy(value);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread sender([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        {
            CComPtr<IGlobalInterfaceTable> git = Git();
            for (DWORD cookie : cookies) {
                CComPtr<IUpdateUI> control;
                answer = git->GetInterfaceFromGlobal(cookie, IID_IUpdateUI, control.put_void());
                if (SUCCEEDED(answer))
                    answer = control->Update(code, copy);
            }
        }
        CoUninitialize();
        SetEvent(done);
    });
    // The control's apartment answers the marshalled call from its message loop; what the caller
    // peeked at before and left queued counts too.
    while (MsgWaitForMultipleObjectsEx(1, &done, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) != WAIT_OBJECT_0) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    sender.join();
    CloseHandle(done);
    return answer;
}

} // namespace fake
