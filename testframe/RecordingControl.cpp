#include "RecordingControl.h"

#include "FrameCallLog.h"
#include "ProcessMeter.h"
#include "platform/com/UniqueBstr.h"

namespace frame {

CComPtr<IDtmActiveXControl> CRecordingControl::Create(const std::wstring& progId, bool lock, CRecordingControl** self,
                                                      bool refuseUpdateMarshal)
{
    CComObject<CRecordingControl>* control = nullptr;
    if (FAILED(CComObject<CRecordingControl>::CreateInstance(&control)))
        return CComPtr<IDtmActiveXControl>();
    control->m_progId = progId;
    control->m_lock = lock;
    control->m_refuseUpdateMarshal = refuseUpdateMarshal;
    if (self)
        *self = control;
    return CComPtr<IDtmActiveXControl>(control);
}

HRESULT STDMETHODCALLTYPE CRecordingControl::Init(FdtUUIDString invokeId, FdtXmlDocument, IDtm* dtm,
                                                  VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    m_invokeId = Text(invokeId);
    m_dtm = dtm;
    CComPtr<IDTMBaseServices> services;
    if (!dtm || FAILED(services.QueryFrom(dtm)))
        return S_OK;
    const CUniqueBstr progId(SysAllocString(m_progId.c_str()));
    const CUniqueBstr id(SysAllocString(m_invokeId.c_str()));
    const HRESULT hr = services->RegisterActiveXControl(progId.Get(), id.Get(), this,
                                                        m_lock ? VARIANT_TRUE : VARIANT_FALSE, &m_accepted);
    *result = SUCCEEDED(hr) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CRecordingControl::PrepareToRelease(VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_TRUE;
    m_released = true;
    CComPtr<IDTMBaseServices> services;
    if (m_dtm && SUCCEEDED(services.QueryFrom(m_dtm))) {
        const CUniqueBstr id(SysAllocString(m_invokeId.c_str()));
        VARIANT_BOOL done = VARIANT_FALSE;
        services->UnregisterActiveXControl(id.Get(), m_accepted, &done);
    }
    m_dtm.Release();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CRecordingControl::Update(LONG code, VARIANT value)
{
    VARIANT text;
    VariantInit(&text);
    ControlUpdate update;
    update.timeMs = CProcessMeter::ClockMs();
    update.code = code;
    update.thread = GetCurrentThreadId();
    if (SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR)))
        update.text = Text(V_BSTR(&text));
    VariantClear(&text);
    std::lock_guard<std::mutex> guard(m_updatesLock);
    m_updates.push_back(std::move(update));
    return S_OK;
}

HRESULT CRecordingControl::QueryMarshal(void* self, REFIID, void** ppv, DWORD_PTR)
{
    auto* control = static_cast<CRecordingControl*>(self);
    if (!control->m_refuseUpdateMarshal)
        return E_NOINTERFACE;
    *ppv = static_cast<IMarshal*>(&control->m_marshalRefusal);
    control->m_marshalRefusal.AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CRecordingControl::CMarshalRefusal::QueryInterface(REFIID iid, void** ppv)
{
    return m_owner.GetUnknown()->QueryInterface(iid, ppv);
}

ULONG STDMETHODCALLTYPE CRecordingControl::CMarshalRefusal::AddRef() { return m_owner.GetUnknown()->AddRef(); }

ULONG STDMETHODCALLTYPE CRecordingControl::CMarshalRefusal::Release() { return m_owner.GetUnknown()->Release(); }

CComPtr<IMarshal> CRecordingControl::CMarshalRefusal::Standard(REFIID iid, DWORD context, void* contextData,
                                                               DWORD flags)
{
    CComPtr<IMarshal> standard;
    if (!IsEqualIID(iid, IID_IUpdateUI))
        CoGetStandardMarshal(iid, m_owner.GetUnknown(), context, contextData, flags, standard.put());
    return standard;
}

HRESULT STDMETHODCALLTYPE CRecordingControl::CMarshalRefusal::GetUnmarshalClass(REFIID iid, void* pv, DWORD context,
                                                                                void* contextData, DWORD flags,
                                                                                CLSID* clsid)
{
    CComPtr<IMarshal> standard = Standard(iid, context, contextData, flags);
    return standard ? standard->GetUnmarshalClass(iid, pv, context, contextData, flags, clsid) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRecordingControl::CMarshalRefusal::GetMarshalSizeMax(REFIID iid, void* pv, DWORD context,
                                                                                void* contextData, DWORD flags,
                                                                                DWORD* size)
{
    CComPtr<IMarshal> standard = Standard(iid, context, contextData, flags);
    return standard ? standard->GetMarshalSizeMax(iid, pv, context, contextData, flags, size) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRecordingControl::CMarshalRefusal::MarshalInterface(IStream* stream, REFIID iid, void* pv,
                                                                               DWORD context, void* contextData,
                                                                               DWORD flags)
{
    CComPtr<IMarshal> standard = Standard(iid, context, contextData, flags);
    return standard ? standard->MarshalInterface(stream, iid, pv, context, contextData, flags) : E_FAIL;
}

std::vector<ControlUpdate> CRecordingControl::Updates() const
{
    std::lock_guard<std::mutex> guard(m_updatesLock);
    return m_updates;
}

} // namespace frame
