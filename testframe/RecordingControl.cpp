#include "RecordingControl.h"

#include "FrameCallLog.h"
#include "ProcessMeter.h"

namespace frame {

CComPtr<IDtmActiveXControl> CRecordingControl::Create(const std::wstring& progId, bool lock, CRecordingControl** self)
{
    CComObject<CRecordingControl>* control = nullptr;
    if (FAILED(CComObject<CRecordingControl>::CreateInstance(&control)))
        return CComPtr<IDtmActiveXControl>();
    control->m_progId = progId;
    control->m_lock = lock;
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
    BSTR progId = SysAllocString(m_progId.c_str());
    BSTR id = SysAllocString(m_invokeId.c_str());
    const HRESULT hr = services->RegisterActiveXControl(progId, id, this, m_lock ? VARIANT_TRUE : VARIANT_FALSE,
                                                        &m_accepted);
    SysFreeString(progId);
    SysFreeString(id);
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
        BSTR id = SysAllocString(m_invokeId.c_str());
        VARIANT_BOOL done = VARIANT_FALSE;
        services->UnregisterActiveXControl(id, m_accepted, &done);
        SysFreeString(id);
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

std::vector<ControlUpdate> CRecordingControl::Updates() const
{
    std::lock_guard<std::mutex> guard(m_updatesLock);
    return m_updates;
}

} // namespace frame
