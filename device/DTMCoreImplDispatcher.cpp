// The request dispatcher: every device request runs here on the worker thread, one at a time,
// and its result goes to the user interfaces and, for some results, to the frame.
#include "device/DTMCoreImpl.h"
#include "foundation/Conversions.h"

#include "device/DeviceOperation.h"
#include "device/HartResponseCode.h"
#include "device/UndoAtEnd.h"
#include "dtmbase/UIManager.h"
#include "foundation/CatchConvention.h"

namespace {

using namespace DeviceOperation;
using namespace DeviceResult;

// The messages the report adds for the frame.
struct ResultMessage {
    long result;
    const wchar_t* text;
};
const ResultMessage kResultMessages[] = {
    {kBusy, L"Device is busy, please wait a moment!"},
    {kTimeOut, L"Time out!"},
    {kProcessFailed, L"Process Failed!"},
    {kUnknownDevice, L"Unknown Device!"},
};

} // namespace

// The device operations by number: the method and its argument.
const CDTMCoreImpl::Operation CDTMCoreImpl::kOperations[] = {
    {kChangeMode, &CDTMCoreImpl::ChangeMode, 0},
    {kValveTest, &CDTMCoreImpl::RunValveTest, 8},
    {kPartialStrokeTest, &CDTMCoreImpl::RunPartialStrokeTest, 5},
    {kWriteIdentityTexts, &CDTMCoreImpl::WriteIdentityTexts, 0},
    {kRestoreDefaults, &CDTMCoreImpl::RestoreDefaults, 0},
    {kFindStops, &CDTMCoreImpl::RunFindStops, 0},
    {kMoveLow, &CDTMCoreImpl::StrokeValve, 0},
    {kMoveHigh, &CDTMCoreImpl::StrokeValve, 1},
    {kRecordLow, &CDTMCoreImpl::SendStrokeState, 1},
    {kAutotune, &CDTMCoreImpl::RunAutotune, 0},
    {kWritePidParameters, &CDTMCoreImpl::WritePidParameters, 0},
    {kSetpointFullOpen, &CDTMCoreImpl::SetManualSetpoint, 3},
    {kSetpointFullClose, &CDTMCoreImpl::SetManualSetpoint, 2},
    {kSetpointPosition, &CDTMCoreImpl::SetManualSetpoint, 1},
    {kAnalogOutputFixed, &CDTMCoreImpl::SetAnalogOutput, 1},
    {kAnalogOutputLoop, &CDTMCoreImpl::SetAnalogOutput, 0},
    {kWritePstSchedule, &CDTMCoreImpl::WritePstSchedule, 0},
    {kClearCurrentFaults, &CDTMCoreImpl::ClearFaults, 0},
    {kClearAllFaults, &CDTMCoreImpl::ClearFaults, 1},
    {kPoll, &CDTMCoreImpl::PollWhenConnected, 0},
    {kLoadPstData, &CDTMCoreImpl::LoadPstData, 0},
    {kReadPidParameters, &CDTMCoreImpl::ReadPidParameters, 0},
    {kWritePstSettings, &CDTMCoreImpl::WritePstSettings, 0},
    {kRecordHigh, &CDTMCoreImpl::SendStrokeState, 2},
    {kLoadUrxData, &CDTMCoreImpl::LoadUrxData, 0},
};

void CDTMCoreImpl::SignalTransferRefused(const CommandRequest& request)
{
    // The frame waits for the end of its upload or download, whatever stopped it.
    if (request.m_code == RequestUpload)
        SignalUploadFinished(request.m_argument, false);
    else if (request.m_code == RequestDownload)
        SignalDownloadFinished(request.m_argument, false);
}

long CDTMCoreImpl::RunPartialStrokeTest(long kind)
{
    // The test's results and curves go into the data set: nobody else may change it meanwhile.
    if (!LockDataSet())
        return kFailed;
    CUndoAtEnd lock(GetTag(), [&] { UnlockDataSet(); });
    return RunValveTest(kind);
}

long CDTMCoreImpl::PollWhenConnected(long)
{
    return m_hart.IsConnected() ? PollLiveValues() : kFailed;
}

long CDTMCoreImpl::ChangeMode(long) { return ChangeDeviceMode(); }

bool CDTMCoreImpl::QueueRequest(long code, const _bstr_t& argument)
{
    CommandRequest* request = new CommandRequest(code, argument);
    // Refused while no worker runs: the request is dropped.
    if (m_worker.Enqueue(request))
        return true;
    delete request;
    return false;
}

void CDTMCoreImpl::RequestRecovery() { QueueRequest(RequestRecover, _bstr_t(L"")); }

long CDTMCoreImpl::OperationOf(const CommandRequest& request)
{
    switch (request.m_code) {
    case RequestOperation:
        return CConversions::leading_long(request.m_argument);
    case RequestUpload:
        return kUpload;
    case RequestDownload:
        return kDownload;
    case RequestGoOnline:
        return kGoOnline;
    case RequestGoOffline:
        return kGoOffline;
    case RequestRecover:
        return kRecover;
    default:
        return -1;
    }
}

long CDTMCoreImpl::CheckDeviceBusy()
{
    if (!m_hart.IsConnected())
        return kFailed;
    const bool answered = m_hart.SendCmd(251);
    const uint8_t code = m_hart.lastResponseCode;
    if (answered && code == HartResponseCode::kBusy)
        return kBusy;
    // Without an answer the busy flag is the one of an earlier check: the device's state is
    // unknown, as after a lost command.
    if (!answered || HartResponseCode::IsError(code))
        throw CBaseException(CODE_SITE(L"CDTMCoreImpl::CheckDeviceBusy"), ErrorCode::Communication,
                             FormatText(L"251 (response code %u)", static_cast<unsigned>(code)));
    return m_hart.busyFlag != 0 ? kBusy : kDone;
}

void CDTMCoreImpl::ReportResult(long result, long operation)
{
    if (result == kDone) {
        GetUIManager()->NotifyAll(DeviceNotice::NoticeOf(operation), _bstr_t(L""));
        return;
    }
    GetUIManager()->NotifyAll(result, FormatText(L"%d", operation));
    for (const ResultMessage& message : kResultMessages) {
        if (message.result == result)
            SignalError(_bstr_t(message.text));
    }
}

long CDTMCoreImpl::RunOperation(const CommandRequest& request, long operation)
{
    switch (request.m_code) {
    case RequestUpload:
        return RunUpload(request.m_argument);
    case RequestDownload:
        return RunDownload(request.m_argument);
    case RequestGoOnline:
        return GoOnline();
    case RequestGoOffline:
        GoOffline();
        return 0;
    case RequestOperation:
        break;
    default:
        return 0;
    }
    for (const Operation& entry : kOperations) {
        if (entry.number == operation)
            return (this->*entry.method)(entry.argument);
    }
    // Any other number runs nothing and counts as done.
    return 0;
}

void CDTMCoreImpl::ProcessRequest(CommandRequest* request)
{
    if (!request)
        return;
    const long operation = OperationOf(*request);
    if (operation == kRecover) {
        CatchAndLog(GetTag(), CODE_SITE(L"CDTMCoreImpl::ProcessRequest"), [&] { Recover(); });
        return;
    }
    CBaseException failure;
    bool pollGate = true;
    const bool done = CatchAndStore(failure, CODE_SITE(L"CDTMCoreImpl::ProcessRequest"), [&] {
        if (operation != kPoll && operation != kGoOnline && operation != kGoOffline) {
            if (CheckDeviceBusy() == kBusy) {
                ReportResult(kBusy, operation);
                SignalTransferRefused(*request);
                pollGate = false;
                return;
            }
        }
        m_pollEvent.Reset();
        ReportResult(RunOperation(*request, operation), operation);
    });
    if (!done) {
        // Whatever failed, the frame hears of it (a failed poll only through the recovery), the
        // control that started the operation hears of its end like of any other failure, and the
        // device is checked again.
        CatchAndLog(GetTag(), CODE_SITE(L"CDTMCoreImpl::ProcessRequest"), [&] {
            if (operation != kPoll)
                SignalError(_bstr_t(L"Error: ") + failure.GetReason());
            SignalTransferRefused(*request);
            ReportResult(kFailed, operation);
            RequestRecovery();
        });
    }
    if (request->m_code == RequestGoOffline)
        m_offlineDone.Set();
    if (pollGate)
        m_pollEvent.Set();
}
