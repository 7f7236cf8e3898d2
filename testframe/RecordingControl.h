#pragma once
// A DTM user-interface control of the frame's tests: it lives in the frame's STA, registers with
// the DTM as the real controls do, and records what the DTM tells it.
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "Fdt100.h"
#include "YorlanSatellite01.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/DispatchImpl.h"

namespace frame {

struct ControlUpdate {
    LONG code = 0;
    std::wstring text;
    DWORD thread = 0;
    double timeMs = 0; // CProcessMeter::ClockMs() when it arrived
};

class CRecordingControl
    : public CComObjectRootEx<CComMultiThreadModel>,
      public IDispatchImpl<IDtmActiveXControl, &IID_IDtmActiveXControl, &LIBID_Fdt100, 1, 20100>,
      public IDispatchImpl<IUpdateUI, &IID_IUpdateUI, &LIBID_YORLANSATELLITE_01Lib, 1, 0> {
public:
    BEGIN_COM_MAP(CRecordingControl)
        COM_INTERFACE_ENTRY(IDtmActiveXControl)
        COM_INTERFACE_ENTRY2(IDispatch, IDtmActiveXControl)
        COM_INTERFACE_ENTRY(IUpdateUI)
        COM_INTERFACE_ENTRY_FUNC(IID_IMarshal, 0, &CRecordingControl::QueryMarshal)
    END_COM_MAP()

    // A new control that registers under progId in Init (with a data-set lock when lock is true).
    // With refuseUpdateMarshal its IUpdateUI cannot be marshalled (so the global interface table
    // refuses it); its other interfaces marshal as usual.
    static CComPtr<IDtmActiveXControl> Create(const std::wstring& progId, bool lock = true,
                                              CRecordingControl** self = nullptr, bool refuseUpdateMarshal = false);

    // IDtmActiveXControl
    HRESULT STDMETHODCALLTYPE Init(FdtUUIDString invokeId, FdtXmlDocument functionCall, IDtm* dtm,
                                   VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE PrepareToRelease(VARIANT_BOOL* result) override;
    // IUpdateUI
    HRESULT STDMETHODCALLTYPE Update(LONG code, VARIANT value) override;

    std::vector<ControlUpdate> Updates() const;
    std::wstring InvokeId() const { return m_invokeId; }
    VARIANT_BOOL RegistrationAccepted() const { return m_accepted; }
    bool Released() const { return m_released; }

private:
    // The marshaller that refuses IUpdateUI, answered only with refuseUpdateMarshal.
    class CMarshalRefusal : public IMarshal {
    public:
        explicit CMarshalRefusal(CRecordingControl& owner) : m_owner(owner) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override;
        ULONG STDMETHODCALLTYPE AddRef() override;
        ULONG STDMETHODCALLTYPE Release() override;
        HRESULT STDMETHODCALLTYPE GetUnmarshalClass(REFIID iid, void* pv, DWORD context, void* contextData,
                                                    DWORD flags, CLSID* clsid) override;
        HRESULT STDMETHODCALLTYPE GetMarshalSizeMax(REFIID iid, void* pv, DWORD context, void* contextData,
                                                    DWORD flags, DWORD* size) override;
        HRESULT STDMETHODCALLTYPE MarshalInterface(IStream* stream, REFIID iid, void* pv, DWORD context,
                                                   void* contextData, DWORD flags) override;
        HRESULT STDMETHODCALLTYPE UnmarshalInterface(IStream*, REFIID, void**) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE ReleaseMarshalData(IStream*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE DisconnectObject(DWORD) override { return E_NOTIMPL; }

    private:
        // The standard marshaller of the control for iid, or null for IUpdateUI.
        CComPtr<IMarshal> Standard(REFIID iid, DWORD context, void* contextData, DWORD flags);
        CRecordingControl& m_owner;
    };

    static HRESULT QueryMarshal(void* self, REFIID iid, void** ppv, DWORD_PTR data);

    CMarshalRefusal m_marshalRefusal{*this};
    bool m_refuseUpdateMarshal = false;
    std::wstring m_progId;
    bool m_lock = true;
    std::wstring m_invokeId;
    CComPtr<IDtm> m_dtm;
    VARIANT_BOOL m_accepted = VARIANT_FALSE;
    bool m_released = false;
    mutable std::mutex m_updatesLock;
    std::vector<ControlUpdate> m_updates;
};

} // namespace frame
