#pragma once
// Stand-ins of the DTM base's framework interfaces for the document, filter and function tests:
// only what those classes read, set directly by the tests.
#include "dtmbase/IChannelAdministration.h"
#include "dtmbase/IContainerServices.h"
#include "dtmbase/IDTMBaseCallback.h"
#include "dtmbase/IDTMNotification.h"
#include "dtmbase/IDTMStatus.h"

#include <functional>

#include <string>
#include <utility>
#include <vector>

namespace standins {

class DTMStatus : public IDTMStatus {
public:
    unsigned long state = 0;
    unsigned long dataSetState = 0;
    unsigned long fdtVersion = 0;
    bool modifiedInDevice = false;
    _bstr_t tag = L"TV-1";

    void SetState(unsigned long newState, bool, const _bstr_t&) override { state = newState; }
    void SetDataSetState(unsigned long value) override { dataSetState = value; }
    void SetIsCommunicating(bool) override {}
    unsigned long GetState() override { return state; }
    unsigned long GetDataSetState() override { return dataSetState; }
    void VerifyOutgoingCondition(unsigned long) override {}
    void VerifyCondition(unsigned long) override {}
    bool GetFlag() override { return false; }
    void SetFlag(bool) override {}
    _bstr_t GetTag() override { return tag; }
    _bstr_t GetSystemTag() override { return L"system-tag"; }
    _bstr_t GetVersionInfo() override { return L""; }
    bool IsPrivateDialogEnabled() override { return false; }
    void CanOpenPrivateDialog(bool) override {}
    unsigned long GetFdtVersion() override { return fdtVersion; }
    _bstr_t GetSystemGuiLabel() override { return L""; }
    void SetSystemGuiLabel(const _bstr_t&) override {}
    void SetIsModifiedInDevice(bool modified) override { modifiedInDevice = modified; }
    bool IsModifiedInDevice() override { return modifiedInDevice; }
    _bstr_t GetLanguage() override { return L"1033"; }
};

// Records the notifications the function registry sends.
class DTMNotification : public IDTMNotification {
public:
    std::vector<std::pair<std::wstring, bool>> finished;

    void SignalParameterChanged() override {}
    bool SignalSaveRequest() override { return false; }
    void SignalFunctionChanged() override {}
    void SignalFunctionFinished(const _bstr_t& invokeId, bool success) override
    {
        finished.emplace_back(static_cast<const wchar_t*>(invokeId) ? static_cast<const wchar_t*>(invokeId) : L"",
                              success);
    }
    void SingalApplicationClosed(const _bstr_t&) override {}
    void SignalPreparedToRelease() override {}
    void SignalScanResponse(const _bstr_t&, const _bstr_t&) override {}
    void SignalError(const _bstr_t&) override {}
    void SignalOnlineStateChanged(bool) override {}
    void SignalPreparedToReleaseCommunication() override {}
    void SignalProgress(const _bstr_t&, short, bool) override {}
    void SignalUploadFinished(const _bstr_t&, bool) override {}
    void SignalDownloadFinished(const _bstr_t&, bool) override {}
    void SignalPrint(unsigned long, bool) override {}
    bool SignalAuditTrailTransaction(bool) override { return false; }
    void SignalAuditTrailEvent(const _bstr_t&) override {}
    void SignalExplorerEvent1(const _bstr_t&, const _bstr_t&) override {}
    void SignalExplorerEvent2(const _bstr_t&, const _bstr_t&) override {}
    void SignalExplorerEvent3(const _bstr_t&, const _bstr_t&) override {}
};

// The device hooks: a tag, an optional bus-information step and a plain-function runner.
class DTMBaseCallback : public IDTMBaseCallback {
public:
    _bstr_t tag = L"TV-1";
    std::function<void(CDTMParameterDocumentImpl&)> busInformation;
    std::function<bool(unsigned long, const _bstr_t&, bool&)> executeFunction;
    std::function<void(CComPtr<IXMLDOMDocument2>, long)> modifyFunctions;

    void OnLanguageChanged(const _bstr_t&) override {}
    bool IsDeviceTypeSupported(CDeviceType&) override { return true; }
    _bstr_t GetVersionInfo() override { return L""; }
    void FillInformationDocument(CDTMInformationDocumentImpl&) override {}
    _bstr_t GetInformationTemplate() override { return L""; }
    void GetClassID(CLSID* classId) override { *classId = CLSID_NULL; }
    void GetLoggerConfiguration() override {}
    void InitializeDataSet(CDeviceType&) override {}
    _bstr_t GetTag() override { return tag; }
    bool OnSetCommunication() override { return true; }
    bool OnPrepareToReleaseCommunication(bool&) override { return true; }
    bool OnReleaseCommunication() override { return true; }
    bool OnPrepareToRelease() override { return true; }
    bool OnPrepareToDelete() override { return true; }
    bool OnExecuteFunction(unsigned long functionId, const _bstr_t& invokeId, _bstr_t&, bool& reportsItself) override
    {
        return executeFunction ? executeFunction(functionId, invokeId, reportsItself) : false;
    }
    void GetBusInformation(CDTMParameterDocumentImpl& document) override
    {
        if (busInformation)
            busInformation(document);
    }
    bool SetBusInformation(CDTMParameterDocumentImpl&) override { return false; }
    void OnLibraryNotification(long) override {}
    void ModifyFunctionsDocument(CComPtr<IXMLDOMDocument2> document, long phase) override
    {
        if (modifyFunctions)
            modifyFunctions(document, phase);
    }
    void GetItem(const _bstr_t&, _variant_t&) override {}
    bool SetItem(const _bstr_t&, const _variant_t&) override { return true; }
    void OnChildParameterChanged(const _bstr_t&) override {}
    _bstr_t GetDeviceIdentificationInformation(CDeviceType&, const _bstr_t&) override { return L""; }
};

// Records the user messages that reach the frame's user-dialog service.
class ContainerServices : public IContainerServices {
public:
    std::vector<std::wstring> userMessages;

    bool OpenActiveXRequest(const _bstr_t&) override { return false; }
    bool CloseActiveXRequest(const _bstr_t&, bool) override { return false; }
    bool LockDataSet() override { return true; }
    bool UnlockDataSet() override { return true; }
    CComPtr<IDtm> GetDTMForSystemTag(const _bstr_t&) override { return CComPtr<IDtm>(); }
    void ReleaseDTMForSystemTag(const _bstr_t&) override {}
    bool IsProtocolRequired(const _bstr_t&, const _bstr_t&) override { return false; }
    void GetLinkedDTMs(const _bstr_t&, const _bstr_t&, std::vector<_bstr_t>&) override {}
    _bstr_t UserDialog(const _bstr_t& userMessage) override
    {
        userMessages.emplace_back(userMessage.length() ? static_cast<const wchar_t*>(userMessage) : L"");
        return L"";
    }
    CComPtr<IFdtContainer> GetFdtContainer() override { return CComPtr<IFdtContainer>(); }
    void GetChildren(const _bstr_t&, std::vector<_bstr_t>&) override {}
    void DeleteChild(const _bstr_t&, const _bstr_t&) override {}
    _bstr_t CreateChild(const _bstr_t&, const _bstr_t&) override { return L""; }
};

// A COM object of one or more dispatch interfaces whose own methods the test needs; the
// IDispatch methods are not used by the DTM.
template <class... Interfaces>
class DispatchObject : public Interfaces... {
public:
    virtual ~DispatchObject() = default;

    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&m_references); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG count = InterlockedDecrement(&m_references);
        if (count == 0)
            delete this;
        return count;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch)
            *object = static_cast<IDispatch*>(static_cast<typename First<Interfaces...>::type*>(this));
        else
            Find<Interfaces...>(iid, object);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

private:
    template <class T, class...>
    struct First {
        using type = T;
    };
    template <class T, class... Rest>
    void Find(REFIID iid, void** object)
    {
        if (iid == __uuidof(T))
            *object = static_cast<T*>(this);
        else if constexpr (sizeof...(Rest) > 0)
            Find<Rest...>(iid, object);
    }

    LONG m_references = 1;
};

// A channel of the DTM: its path, and optionally its configuration (modes and protocols).
class Channel : public DispatchObject<IFdtChannel, IChannelConfiguration> {
public:
    Channel(const wchar_t* path, bool configurable, long modes, const wchar_t* protocols)
        : m_path(path), m_configurable(configurable), m_modes(modes), m_protocols(protocols)
    {
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!m_configurable && iid == __uuidof(IChannelConfiguration)) {
            if (object)
                *object = nullptr;
            return E_NOINTERFACE;
        }
        return DispatchObject::QueryInterface(iid, object);
    }

    HRESULT STDMETHODCALLTYPE GetChannelPath(BSTR* result) override { return Text(m_path, result); }
    HRESULT STDMETHODCALLTYPE GetChannelParameters(BSTR, BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetChannelParameters(BSTR, BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE SetParameterXML(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetParameterXML(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsChannelProtected(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelModes(long* modes) override
    {
        *modes = m_modes;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetChannelId(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetChannelId(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelTag(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetChannelTag(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSupportedProtocolsXML(BSTR* protocols) override { return Text(m_protocols, protocols); }
    HRESULT STDMETHODCALLTYPE AddSupportedProtocol(BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetChannelAddressInfo(BSTR, BSTR, BSTR, long, VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelProperty(BSTR, BSTR*) override { return E_NOTIMPL; }

private:
    static HRESULT Text(const std::wstring& text, BSTR* out)
    {
        *out = SysAllocString(text.c_str());
        return S_OK;
    }

    std::wstring m_path;
    bool m_configurable;
    long m_modes;
    std::wstring m_protocols;
};

// The outside channel dictionary: channels by 1-based position; a null entry answers no channel.
class ChannelDictionary : public DispatchObject<IChannelDictionary> {
public:
    std::vector<CComPtr<IFdtChannel>> channels;

    HRESULT STDMETHODCALLTYPE Item(VARIANT key, IFdtChannel** channel) override
    {
        *channel = nullptr;
        if (key.vt != VT_I4 || key.lVal < 1 || key.lVal > static_cast<long>(channels.size()))
            return E_INVALIDARG;
        return channels[key.lVal - 1].CopyTo(channel);
    }
    HRESULT STDMETHODCALLTYPE Count(long* count) override
    {
        *count = static_cast<long>(channels.size());
        return S_OK;
    }
};

class ChannelAdministration : public IChannelAdministration {
public:
    CComPtr<IChannelDictionary> dictionary;

    void RegisterChannel(const _bstr_t&, CComPtr<IFdtChannel>) override {}
    CComPtr<IFdtChannel> CreateChannel(unsigned long, CDTMBase*, IChannelRequestHandler*, IChannelHandler*,
                                       void*) override
    {
        return CComPtr<IFdtChannel>();
    }
    CComPtr<IChannelDictionary> GetChannelDictionary() override { return dictionary; }
    void ResetChannelDictionary() override {}
};

} // namespace standins
