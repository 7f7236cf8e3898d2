#pragma once
// Stand-ins of the DTM base's framework interfaces for the document, filter and function tests:
// only what those classes read, set directly by the tests.
#include "dtmbase/IChannelAdministration.h"
#include "tests/support/FrameworkStandIns.h"

#include <functional>

#include <string>
#include <utility>
#include <vector>

namespace standins {

class DTMStatus : public testsupport::NullDTMStatus {
public:
    unsigned long state = 0;
    unsigned long dataSetState = 0;
    unsigned long fdtVersion = 0;
    bool modifiedInDevice = false;
    _bstr_t tag = L"TV-1";

    void SetState(unsigned long newState, bool, const _bstr_t&) override { state = newState; }
    void SetDataSetState(unsigned long value) override { dataSetState = value; }
    unsigned long GetState() override { return state; }
    unsigned long GetDataSetState() override { return dataSetState; }
    _bstr_t GetTag() override { return tag; }
    _bstr_t GetSystemTag() override { return L"system-tag"; }
    unsigned long GetFdtVersion() override { return fdtVersion; }
    void SetIsModifiedInDevice(bool modified) override { modifiedInDevice = modified; }
    bool IsModifiedInDevice() override { return modifiedInDevice; }
    _bstr_t GetLanguage() override { return L"1033"; }
};

// Records the notifications the function registry sends.
class DTMNotification : public testsupport::NullDTMNotification {
public:
    std::vector<std::pair<std::wstring, bool>> finished;

    void SignalFunctionFinished(const _bstr_t& invokeId, bool success) override
    {
        finished.emplace_back(static_cast<const wchar_t*>(invokeId) ? static_cast<const wchar_t*>(invokeId) : L"",
                              success);
    }
};

// The device hooks: a tag, an optional bus-information step and a plain-function runner.
class DTMBaseCallback : public testsupport::NullDTMBaseCallback {
public:
    _bstr_t tag = L"TV-1";
    std::function<void(CDTMParameterDocumentImpl&)> busInformation;
    std::function<bool(unsigned long, const _bstr_t&, bool&)> executeFunction;
    std::function<void(CComPtr<IXMLDOMDocument2>, long)> modifyFunctions;

    bool IsDeviceTypeSupported(CDeviceType&) override { return true; }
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
    void ModifyFunctionsDocument(CComPtr<IXMLDOMDocument2> document, long phase) override
    {
        if (modifyFunctions)
            modifyFunctions(document, phase);
    }
    bool SetItem(const _bstr_t&, const _variant_t&) override { return true; }
};

// Records the user messages that reach the frame's user-dialog service.
class ContainerServices : public testsupport::NullContainerServices {
public:
    std::vector<std::wstring> userMessages;

    bool LockDataSet() override { return true; }
    bool UnlockDataSet() override { return true; }
    _bstr_t UserDialog(const _bstr_t& userMessage) override
    {
        userMessages.emplace_back(userMessage.length() ? static_cast<const wchar_t*>(userMessage) : L"");
        return L"";
    }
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
    CComPtr<IFdtChannel> CreateChannel(unsigned long, IChannelOwner*, IChannelRequestHandler*, IChannelHandler*,
                                       void*) override
    {
        return CComPtr<IFdtChannel>();
    }
    CComPtr<IChannelDictionary> GetChannelDictionary() override { return dictionary; }
    void ResetChannelDictionary() override {}
};

} // namespace standins
