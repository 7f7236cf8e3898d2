#pragma once
// A device class of the tests, derived from CDTMBase with hooks a test can script, behind a COM
// class that forwards to the base the way the DTM's own COM class does.
#include <windows.h>

#include <atomic>
#include <functional>

#include "Fdt100.h"
#include "dtmbase/DTMBase.h"
#include "foundation/BaseException.h"
#include "foundation/Logger.h"
#include "platform/com/ComObject.h"
#include "platform/com/DispatchImpl.h"

namespace testdtm {

// How the scripted device hooks behave.
struct Script {
    bool failLoggerConfiguration = false;
    bool refuseRelease = false;
    std::wstring tag = L"TEST_TAG";
};

inline std::atomic<int>& LiveDevices()
{
    static std::atomic<int> count{0};
    return count;
}

class CTestDevice : public CDTMBase {
public:
    explicit CTestDevice(const Script& script) : m_script(script) { ++LiveDevices(); }
    ~CTestDevice() override { --LiveDevices(); }

    void GetLoggerConfiguration() override
    {
        if (m_script.failLoggerConfiguration)
            throw CBaseException(_bstr_t(L"CTestDevice::GetLoggerConfiguration"), static_cast<unsigned short>(513),
                                 _bstr_t(L"scripted"));
        // The process's first configuration wins: every test DTM of a test program logs to one file.
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        const std::wstring file = std::wstring(temp) + L"tav2urx-testdtm-" + std::to_wstring(GetCurrentProcessId()) +
                                  L".log";
        GetLogger()->Configure(_bstr_t((L"<Configuration outFile='" + file + L"' logLevel='5' truncate='1'/>").c_str()));
    }
    _bstr_t GetTag() override { return _bstr_t(m_script.tag.c_str()); }
    bool OnPrepareToRelease() override { return !m_script.refuseRelease; }

private:
    Script m_script;
};

// The COM face: IDtm only, each method forwarded in one line as the DTM's own class does.
class CTestDtm : public CComObjectRootEx<CComSingleThreadModel>,
                 public IDispatchImpl<IDtm, &IID_IDtm, &LIBID_Fdt100, 1, 20100>,
                 public IPersistStreamInit {
public:
    BEGIN_COM_MAP(CTestDtm)
        COM_INTERFACE_ENTRY(IDtm)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(IPersistStreamInit)
    END_COM_MAP()

    // The script the next created object follows (creation happens on the frame's thread).
    static Script& NextScript()
    {
        static Script script;
        return script;
    }

    CTestDtm() : m_device(NextScript()) {}

    HRESULT FinalConstruct()
    {
        CComPtr<IDtm> self;
        QueryInterface(IID_IDtm, self.put_void());
        return m_device.Initialize(GetModuleHandleW(nullptr), self) ? S_OK : E_FAIL;
    }

    CTestDevice& Device() { return m_device; }

    HRESULT STDMETHODCALLTYPE Environment(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result) override
    {
        return m_device._Environment(systemTag, container, result);
    }
    HRESULT STDMETHODCALLTYPE PrepareToRelease(VARIANT_BOOL* result) override
    {
        return m_device._PrepareToRelease(result);
    }
    HRESULT STDMETHODCALLTYPE InitNew() override { return m_device._PersistInitNew(); }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Load(IStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(IStream*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitNew(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Config(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetCommunication(IFdtCommunication*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PrepareToReleaseCommunication(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReleaseCommunication(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PrepareToDelete(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetLanguage(LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFunctions(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InvokeFunctionRequest(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PrivateDialogEnabled(VARIANT_BOOL, VARIANT_BOOL*) override { return E_NOTIMPL; }

private:
    CTestDevice m_device;
};

// Creates a test DTM the way a frame's CoCreateInstance does (through the class's creator), and
// starts it as a new instance, as a frame does with IPersistStreamInit::InitNew.
inline HRESULT CreateTestDtm(const Script& script, IDtm** dtm)
{
    CTestDtm::NextScript() = script;
    HRESULT hr = CComCreator<CComObject<CTestDtm>>::CreateInstance(nullptr, IID_IDtm, reinterpret_cast<void**>(dtm));
    if (FAILED(hr))
        return hr;
    CComPtr<IPersistStreamInit> persist;
    hr = (*dtm)->QueryInterface(IID_IPersistStreamInit, persist.put_void());
    return SUCCEEDED(hr) ? persist->InitNew() : hr;
}

} // namespace testdtm
