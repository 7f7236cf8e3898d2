#include "OnlineSession.h"

#include <comdef.h>

#include "FrameDocuments.h"

namespace frame {

namespace {

std::wstring Hex(HRESULT hr)
{
    wchar_t text[16];
    swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

const wchar_t kControlProgId[] = L"Tav2UrxBasicDTMGUI.Tav2UrxDTMGUIView";

} // namespace

COnlineSession::COnlineSession(CTestFrame& frameApp, std::shared_ptr<IHartResponder> responder) : m_frame(frameApp)
{
    m_channelObject = CHartChannel::Create(&m_channel);
    if (m_channel)
        m_channel->SetResponder(std::move(responder));
}

COnlineSession::~COnlineSession()
{
    if (m_communicationSet)
        GoOffline();
    CloseControl();
    m_channel = nullptr;
    m_channelObject.Release();
}

std::wstring COnlineSession::OpenControl()
{
    if (!m_channel)
        return L"the frame's HART channel could not be created";
    m_control = CRecordingControl::Create(kControlProgId, false, &m_recording);
    if (!m_control)
        return L"the control could not be created";
    VARIANT_BOOL result = VARIANT_FALSE;
    const HRESULT hr = m_control->Init(_bstr_t(L"main-view"), _bstr_t(FunctionCallDocument(L"1").c_str()),
                                       m_frame.Dtm(), &result);
    if (hr != S_OK || result != VARIANT_TRUE || m_recording->RegistrationAccepted() != VARIANT_TRUE)
        return L"the DTM refused the control's registration";
    return L"";
}

std::wstring COnlineSession::GoOnline(DWORD timeoutMs)
{
    if (!m_recording)
        return L"no control is open for the DTM's reports";
    VARIANT_BOOL result = VARIANT_FALSE;
    const HRESULT hr = m_frame.Dtm()->SetCommunication(m_channelObject, &result);
    if (hr != S_OK || result != VARIANT_TRUE)
        return L"SetCommunication answered " + Hex(hr) + L" with " + std::to_wstring(result);
    m_communicationSet = true;
    const LONG identified = DeviceNotice::NoticeOf(DeviceOperation::kGoOnline);
    LONG report = 0;
    m_frame.PumpUntil(timeoutMs, [&] { return (report = ReportSince(0, DeviceOperation::kGoOnline)) != 0; });
    if (report == identified)
        return L"";
    if (report == 0)
        return L"the device was not identified in time";
    return L"going online failed with " + std::to_wstring(report);
}

std::wstring COnlineSession::Transfer(bool upload, DWORD timeoutMs, const std::function<void(short)>& progress,
                                     bool* ended)
{
    if (ended)
        *ended = false;
    CComPtr<IDtmOnlineParameter> online;
    online.QueryFrom(m_frame.Dtm());
    if (!online)
        return L"IDtmOnlineParameter";
    CFrameCallLog& log = m_frame.Container().Log();
    const wchar_t* finished = upload ? L"IDtmEvents::OnUploadFinished" : L"IDtmEvents::OnDownloadFinished";
    const size_t notices = log.CountOf(finished);
    const size_t reports = Updates().size();
    size_t shown = log.CountOf(L"IDtmEvents::OnProgress");
    VARIANT_BOOL accepted = VARIANT_FALSE;
    const _bstr_t invokeId(upload ? L"upload-1" : L"download-1");
    const HRESULT hr = upload ? online->UploadRequest(invokeId, _bstr_t(L""), &accepted)
                              : online->DownloadRequest(invokeId, _bstr_t(L""), &accepted);
    if (hr != S_OK || accepted != VARIANT_TRUE)
        return std::wstring(upload ? L"UploadRequest" : L"DownloadRequest") + L" answered " + Hex(hr);
    const bool done = m_frame.PumpUntil(timeoutMs, [&] {
        // The transfer's progress is what the log holds before its end: the DTM's threads do not
        // wait for their notices, so the next operation's may follow in the same dispatch.
        const std::vector<FrameCall> all = log.Calls();
        size_t progressSeen = 0;
        size_t ends = 0;
        for (const FrameCall& call : all) {
            if (call.method == finished && ++ends > notices)
                return true;
            if (call.method != L"IDtmEvents::OnProgress")
                continue;
            if (++progressSeen > shown && progress) {
                progress(static_cast<short>(_wtoi(call.args.size() > 2 ? call.args[2].c_str() : L"0")));
                shown = progressSeen;
            }
        }
        return false;
    });
    if (!done)
        return std::wstring(upload ? L"the upload" : L"the download") + L" did not finish in time";
    const std::vector<FrameCall> calls = log.CallsOf(finished);
    const FrameCall& notice = calls[notices];
    // The report to the controls follows the notice to the frame.
    const long operation = upload ? DeviceOperation::kUpload : DeviceOperation::kDownload;
    LONG report = 0;
    m_frame.PumpUntil(timeoutMs, [&] { return (report = ReportSince(reports, operation)) != 0; });
    if (ended)
        *ended = report != 0;
    if (notice.args.size() < 2 || notice.args[1] != L"-1" || report != DeviceNotice::NoticeOf(operation))
        return std::wstring(upload ? L"the upload" : L"the download") + L" failed (report " + std::to_wstring(report) +
               L")";
    return L"";
}

LONG COnlineSession::Operation(long number, DWORD timeoutMs)
{
    const size_t first = Updates().size();
    if (!SetItem(number, L"1"))
        return 0;
    LONG report = 0;
    m_frame.PumpUntil(timeoutMs, [&] { return (report = ReportSince(first, number)) != 0; });
    return report;
}

bool COnlineSession::WaitForReports(LONG code, size_t count, DWORD timeoutMs)
{
    const size_t target = ReportCount(code) + count;
    return m_frame.PumpUntil(timeoutMs, [&] { return ReportCount(code) >= target; });
}

std::wstring COnlineSession::GoOffline(DWORD timeoutMs)
{
    if (!m_communicationSet)
        return L"";
    m_communicationSet = false;
    IDtm* dtm = m_frame.Dtm();
    CFrameCallLog& log = m_frame.Container().Log();
    const wchar_t* notice = L"IDtmEvents::OnPreparedToReleaseCommunication";
    const size_t told = log.CountOf(notice);
    VARIANT_BOOL result = VARIANT_FALSE;
    HRESULT hr = dtm->PrepareToReleaseCommunication(&result);
    if (hr != S_OK || result != VARIANT_TRUE)
        return L"PrepareToReleaseCommunication answered " + Hex(hr) + L" with " + std::to_wstring(result);
    if (!m_frame.PumpUntil(timeoutMs, [&] { return log.CountOf(notice) > told; }))
        return L"the DTM did not tell OnPreparedToReleaseCommunication";
    hr = dtm->ReleaseCommunication(&result);
    if (hr != S_OK || result != VARIANT_TRUE)
        return L"ReleaseCommunication answered " + Hex(hr) + L" with " + std::to_wstring(result);
    return L"";
}

void COnlineSession::CloseControl()
{
    if (!m_control)
        return;
    VARIANT_BOOL released = VARIANT_FALSE;
    m_control->PrepareToRelease(&released);
    CTestFrame::PumpPending();
    m_control.Release();
}

bool COnlineSession::SetItem(long id, const std::wstring& value)
{
    CComPtr<IDTMBaseServices> services;
    services.QueryFrom(m_frame.Dtm());
    VARIANT_BOOL accepted = VARIANT_FALSE;
    return services &&
           services->SetItem(_bstr_t(std::to_wstring(id).c_str()), _variant_t(value.c_str()), &accepted) == S_OK &&
           accepted == VARIANT_TRUE;
}

std::wstring COnlineSession::Item(long id)
{
    CComPtr<IDTMBaseServices> services;
    services.QueryFrom(m_frame.Dtm());
    _variant_t value;
    if (!services || services->GetItem(_bstr_t(std::to_wstring(id).c_str()), &value) != S_OK ||
        V_VT(&value) != VT_BSTR)
        return L"";
    return std::wstring(V_BSTR(&value), SysStringLen(V_BSTR(&value)));
}

size_t COnlineSession::ReportCount(LONG code) const
{
    size_t count = 0;
    for (const ControlUpdate& update : Updates())
        count += update.code == code ? 1 : 0;
    return count;
}

std::vector<ControlUpdate> COnlineSession::Updates() const
{
    return m_recording ? m_recording->Updates() : std::vector<ControlUpdate>();
}

std::vector<std::wstring> COnlineSession::ErrorMessages() const
{
    std::vector<std::wstring> texts;
    for (const FrameCall& call : m_frame.Container().Log().CallsOf(L"IDtmEvents::OnErrorMessage"))
        texts.push_back(call.args.size() > 1 ? call.args[1] : L"");
    return texts;
}

LONG COnlineSession::ReportSince(size_t first, long operation) const
{
    const std::wstring number = std::to_wstring(operation);
    const std::vector<ControlUpdate> updates = Updates();
    for (size_t i = first; i < updates.size(); ++i) {
        const ControlUpdate& update = updates[i];
        if ((update.code == DeviceNotice::NoticeOf(operation) && update.text.empty()) ||
            (update.code < 0 && update.text == number))
            return update.code;
    }
    return 0;
}

} // namespace frame
