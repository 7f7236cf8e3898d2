// The request dispatcher: every device request runs here on the worker thread, one at a time,
// and its result goes to the user interfaces and, for some results, to the frame.
#include "device/DTMCoreImpl.h"

#include "device/HartResponseCode.h"
#include "device/UndoAtEnd.h"
#include "dtmbase/UIManager.h"
#include "foundation/CatchConvention.h"

namespace {

// Operation numbers the dispatcher derives from the request codes.
const long kOperationUpload = 1;
const long kOperationDownload = 2;
const long kOperationPoll = 24;
const long kOperationGoOnline = 25;
const long kOperationGoOffline = 26;
const long kOperationRecover = 32;
const long kReportBase = 500;

// The messages the report adds for the frame.
struct ResultMessage {
    long result;
    const wchar_t* text;
};
const ResultMessage kResultMessages[] = {
    {-2, L"Device is busy, please wait a moment!"},
    {-5, L"Time out!"},
    {-6, L"Process Failed!"},
    {-9, L"Unknown Device!"},
};

} // namespace

// The device operations by number: the method and its argument.
const CDTMCoreImpl::Operation CDTMCoreImpl::kOperations[] = {
    {0, &CDTMCoreImpl::ChangeMode, 0},
    {3, &CDTMCoreImpl::RunValveTest, 8},
    {4, &CDTMCoreImpl::RunPartialStrokeTest, 5},
    {5, &CDTMCoreImpl::WriteIdentityTexts, 0},
    {6, &CDTMCoreImpl::RestoreDefaults, 0},
    {8, &CDTMCoreImpl::RunFindStops, 0},
    {9, &CDTMCoreImpl::StrokeValve, 0},
    {10, &CDTMCoreImpl::StrokeValve, 1},
    {11, &CDTMCoreImpl::SendStrokeState, 1},
    {12, &CDTMCoreImpl::RunAutotune, 0},
    {13, &CDTMCoreImpl::WritePidParameters, 0},
    {14, &CDTMCoreImpl::SetManualSetpoint, 3},
    {15, &CDTMCoreImpl::SetManualSetpoint, 2},
    {16, &CDTMCoreImpl::SetManualSetpoint, 1},
    {17, &CDTMCoreImpl::SetAnalogOutput, 1},
    {18, &CDTMCoreImpl::SetAnalogOutput, 0},
    {19, &CDTMCoreImpl::WritePstSchedule, 0},
    {20, &CDTMCoreImpl::ClearFaults, 0},
    {21, &CDTMCoreImpl::ClearFaults, 1},
    {kOperationPoll, &CDTMCoreImpl::PollWhenConnected, 0},
    {27, &CDTMCoreImpl::LoadPstData, 0},
    {28, &CDTMCoreImpl::ReadPidParameters, 0},
    {30, &CDTMCoreImpl::WritePstSettings, 0},
    {31, &CDTMCoreImpl::SendStrokeState, 2},
    {33, &CDTMCoreImpl::LoadUrxData, 0},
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
        return -1;
    CUndoAtEnd lock(GetTag(), [&] { UnlockDataSet(); });
    return RunValveTest(kind);
}

long CDTMCoreImpl::PollWhenConnected(long)
{
    return m_hart.IsConnected() ? PollLiveValues() : -1;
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
        return ReadDecimal(request.m_argument);
    case RequestUpload:
        return kOperationUpload;
    case RequestDownload:
        return kOperationDownload;
    case RequestGoOnline:
        return kOperationGoOnline;
    case RequestGoOffline:
        return kOperationGoOffline;
    case RequestRecover:
        return kOperationRecover;
    default:
        return -1;
    }
}

long CDTMCoreImpl::CheckDeviceBusy()
{
    if (!m_hart.IsConnected())
        return -1;
    const bool answered = m_hart.SendCmd(251);
    const uint8_t code = m_hart.lastResponseCode;
    if (answered && code == HartResponseCode::kBusy)
        return -2;
    // Without an answer the busy flag is the one of an earlier check: the device's state is
    // unknown, as after a lost command.
    if (!answered || HartResponseCode::IsError(code))
        throw CBaseException(SOURCE_LOCATION(L"CDTMCoreImpl::CheckDeviceBusy"), ErrorCode::Communication,
                             FormatText(L"251 (response code %u)", static_cast<unsigned>(code)));
    return m_hart.busyFlag != 0 ? -2 : 0;
}

void CDTMCoreImpl::ReportResult(long result, long operation)
{
    if (result == 0) {
        GetUIManager()->NotifyAll(kReportBase + operation, _bstr_t(L""));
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
    if (operation == kOperationRecover) {
        CatchAndLog(GetTag(), CODE_SITE(L"CDTMCoreImpl::ProcessRequest"), [&] { Recover(); });
        return;
    }
    CBaseException failure;
    bool pollGate = true;
    const bool done = CatchAndStore(failure, CODE_SITE(L"CDTMCoreImpl::ProcessRequest"), [&] {
        if (operation != kOperationPoll && operation != kOperationGoOnline && operation != kOperationGoOffline) {
            if (CheckDeviceBusy() == -2) {
                ReportResult(-2, operation);
                SignalTransferRefused(*request);
                pollGate = false;
                return;
            }
        }
        ResetEvent(m_pollEvent);
        ReportResult(RunOperation(*request, operation), operation);
    });
    if (!done) {
        // Whatever failed, the frame hears of it (a failed poll only through the recovery), the
        // control that started the operation hears of its end like of any other failure, and the
        // device is checked again.
        CatchAndLog(GetTag(), CODE_SITE(L"CDTMCoreImpl::ProcessRequest"), [&] {
            if (operation != kOperationPoll)
                SignalError(_bstr_t(L"Error: ") + failure.GetReason());
            SignalTransferRefused(*request);
            ReportResult(-1, operation);
            RequestRecovery();
        });
    }
    if (request->m_code == RequestGoOffline)
        SetEvent(m_offlineDone);
    if (pollGate)
        SetEvent(m_pollEvent);
}
