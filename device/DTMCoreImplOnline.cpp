// Going online and offline: the communication hooks, the polling and shutdown threads, the
// online restart, identification and the mode read.
#include "device/DTMCoreImpl.h"

#include <memory>

#include "device/DataSetItem.h"
#include "device/DeviceOperation.h"
#include "device/HartResponseCode.h"
#include "device/DeviceIdentity.h"
#include "dtmbase/DTMStateMachine.h"
#include "foundation/MessagePump.h"
#include "dtmbase/PredicateAll.h"
#include "dtmbase/ProgressTicker.h"
#include "foundation/ThreadStart.h"
#include "dtmbase/UIManager.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/ScopedComApartment.h"

using namespace DataSetItem;
using namespace DeviceResult;

namespace {

const wchar_t kPollingFailed[] = L"Can't Inquire Dynamic Variable!";
const wchar_t kShutdownTitle[] = L"Shutdown ... Please wait...";
// How long the shutdown lets the queued requests talk to the frame before it ends their waits:
// a frame that never answers must not hold the release for ever.
const DWORD kShutdownGraceMs = 3000;

// An address inside the DTM library.
void ShutdownLibraryAnchor() {}

} // namespace

bool CDTMCoreImpl::OnSetCommunication()
{
    m_provider.Initialize(this, nullptr);
    m_hart.SetProvider(&m_provider);
    m_worker.Start(this, &CDTMCoreImpl::ProcessRequest);
    m_communicationStarted = true;
    QueueRequest(RequestGoOnline, _bstr_t(L""));
    m_pollStop = 0;
    StartPolling();
    return true;
}

void CDTMCoreImpl::StartPolling()
{
    // One polling thread at a time: one still running (after a failed identification) goes on.
    if (m_pollThread) {
        if (WaitForSingleObject(m_pollThread.Get(), 0) == WAIT_TIMEOUT)
            return;
        m_pollThread.Reset();
        m_pollThreadId = 0;
    }
    m_pollThread.Reset(StartMemberThread(this, &CDTMCoreImpl::PollThreadProc, &m_pollThreadId));
    if (!m_pollThread)
        SignalError(_bstr_t(kPollingFailed));
}

void CDTMCoreImpl::PollThreadProc()
{
    while (!m_pollStop) {
        if (m_hart.IsConnected() && m_worker.GetCount() == 0) {
            // The end of every request sets the event, so polls follow each other and any
            // request queued meanwhile runs first.
            m_pollEvent.Wait();
            if (!m_pollStop)
                QueueRequest(RequestOperation, _bstr_t(DeviceOperation::ItemKey(DeviceOperation::kPoll).c_str()));
        } else {
            // Offline or busy: look again soon, without spinning.
            Sleep(20);
        }
    }
}

bool CDTMCoreImpl::OnPrepareToReleaseCommunication(bool& signalsItself)
{
    m_pollEvent.Reset();
    signalsItself = true;
    m_pollStop = 1;
    m_communicationStarted = false;
    m_shutdownPollThread = std::move(m_pollThread);
    m_pollThreadId = 0;
    m_offlineDone.Reset();
    m_offlineQueued = QueueRequest(RequestGoOffline, _bstr_t(L""));
    JoinShutdown();
    m_shutdownThread.Reset(StartMemberThread(this, &CDTMCoreImpl::ShutdownThreadProc));
    // Without the thread the release is done here, on the frame's thread.
    if (!m_shutdownThread)
        Shutdown();
    return true;
}

void CDTMCoreImpl::JoinShutdown()
{
    if (!m_shutdownThread)
        return;
    // The shutdown tells the frame through its apartment: keep it dispatching meanwhile.
    const HANDLE shutdown = m_shutdownThread.Get();
    WaitWithMessagePump(1, &shutdown, false, INFINITE);
    m_shutdownThread.Reset();
}

void CDTMCoreImpl::Terminate()
{
    // A frame may go on to release the DTM before the shutdown has told it that the
    // communication is released (after a refused device it was told once already): the shutdown
    // still uses this object. A frame may also release the DTM without releasing its
    // communication at all.
    StopCommunication();
    CDTMBase::Terminate();
}

bool CDTMCoreImpl::OnReleaseCommunication()
{
    StopCommunication();
    return true;
}

void CDTMCoreImpl::StopCommunication()
{
    JoinShutdown();
    // After a prepared release the shutdown has done all this already; each step is then empty.
    m_pollStop = 1;
    m_communicationStarted = false;
    // What waits in the queue was asked for on a communication that is gone.
    m_worker.RemoveItems(Threading::CPredicateAll<CommandRequest>());
    // Frees a request waiting for the frame now, so that the worker can be joined; the worker may
    // still tell the frame's apartment of its end, hence the pumping wait.
    m_provider.Terminate();
    m_worker.Stop(true);
    // The frame's channel is gone: its callbacks have nothing more to reach.
    m_provider.StopThread();
    // Wakes a polling thread that waits for a poll event no request will set any more.
    m_pollEvent.Set();
    for (CUniqueHandle* thread : {&m_pollThread, &m_shutdownPollThread}) {
        if (!*thread)
            continue;
        WaitForSingleObject(thread->Get(), INFINITE);
        thread->Reset();
    }
    m_pollThreadId = 0;
}

void CDTMCoreImpl::ShutdownThreadProc()
{
    // The frame may release the DTM and unload its library as soon as it is told that the
    // communication is released; the thread's last instructions must outlive that.
    HMODULE library = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&ShutdownLibraryAnchor),
                       &library);
    Shutdown();
    if (library)
        FreeLibraryAndExitThread(library, 0);
}

void CDTMCoreImpl::Shutdown()
{
    const CScopedComApartment apartment(COINIT_APARTMENTTHREADED);
    std::unique_ptr<CProgressTicker> ticker(CreateProgressTicker());
    if (ticker && ticker->Initialize(this, nullptr, true))
        ticker->RunProgress(500, static_cast<short>(10), _bstr_t(kShutdownTitle));

    // The requests still queued (the go-offline request last) run while the frame answers; when it
    // does not, the provider's waits end first, so that the worker can be joined.
    bool terminated = false;
    if (!m_offlineQueued || !m_offlineDone.Wait(kShutdownGraceMs)) {
        m_provider.Terminate();
        terminated = true;
    }
    m_worker.Stop(false);
    // Wakes a polling thread that waits for a poll event no request will set any more.
    m_pollEvent.Set();
    if (m_shutdownPollThread) {
        WaitForSingleObject(m_shutdownPollThread.Get(), INFINITE);
        m_shutdownPollThread.Reset();
    }
    if (ticker) {
        ticker->StopProgress(true);
        ticker->Terminate();
    }
    if (!terminated)
        m_provider.Terminate();
    // A connection the frame never completed leaves the DTM on its way online or offline; the
    // frame can release the communication only from CommunicationSet.
    CatchAndLog(GetTag(), CODE_SITE(L"CDTMCoreImpl::Shutdown"), [&] {
        const unsigned long state = GetState();
        if (state == DtmState::GoingOnline || state == DtmState::Online || state == DtmState::GoingOffline)
            SetState(DtmState::CommunicationSet, false, _bstr_t(L""));
    });
    SignalPreparedToReleaseCommunication();
    ticker.reset();
}

void CDTMCoreImpl::RestartOnline()
{
    TakePollingAddress();
    // Without the frame's channel there is nothing to restart; an identified device takes the new
    // address at its next connect. The frame's thread asks the device class's own flags, never
    // the provider, whose lock its callbacks may hold while they call into this thread.
    if (!m_communicationStarted || m_identified)
        return;
    m_worker.Start(this, &CDTMCoreImpl::ProcessRequest);
    m_pollStop = 0;
    StartPolling();
    QueueRequest(RequestGoOnline, _bstr_t(L""));
}

void CDTMCoreImpl::GoOffline()
{
    if (m_hart.IsConnected())
        m_hart.Disconnect();
    if (!m_hart.IsConnected()) {
        m_identified = false;
        SignalOnlineStateChanged(false);
    }
}

void CDTMCoreImpl::Recover()
{
    if (!m_hart.IsConnected()) {
        m_identified = false;
        SignalOnlineStateChanged(false);
        return;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Any answer counts: the device is still there.
        CBaseException ignored;
        if (CatchAndStore(ignored, CODE_SITE(L"CDTMCoreImpl::Recover"), [&] { m_hart.SendCmd(249); }))
            return;
    }
    GoOffline();
}

long CDTMCoreImpl::GoOnline()
{
    CBaseException failure;
    long result = kFailed;
    const bool done = CatchAndStore(failure, CODE_SITE(L"CDTMCoreImpl::GoOnline"), [&] {
        m_pollEvent.Reset();
        TakePollingAddress();
        m_provider.GetResponseSynchronizer().SetPumpMessages(true);
        if (!m_hart.IsConnected())
            m_hart.Connect(_bstr_t(L""), static_cast<unsigned char>(m_busAddress.GetSlaveAddress()), _bstr_t(L""));
        if (!m_hart.IsConnected()) {
            SignalOnlineStateChanged(false);
            result = kFailed;
            return;
        }
        // Only an answered command 0 names the device: after a restart the variables may still
        // hold the codes of the device identified before.
        const bool answered = m_hart.SendCmd(0) && !HartResponseCode::IsError(m_hart.lastResponseCode);
        if (!answered) {
            GoOffline();
            result = kFailed;
            return;
        }
        if (m_hart.manufacturerCode != DeviceIdentity::kManufacturerCode ||
            m_hart.deviceTypeCode != DeviceIdentity::kDeviceTypeCode) {
            GoOffline();
            SignalOnlineStateChanged(false);
            SignalPreparedToReleaseCommunication();
            result = kUnknownDevice;
            return;
        }
        m_identified = true;
        SignalOnlineStateChanged(true);
        m_hart.SendCmd(200);
        SetValue(kActuatorType, _bstr_t((m_hart.deviceInfo[1] & 0x02) ? L"1" : L"0"));
        m_hart.SendCmd(13);
        StoreTagAndDescriptor();
        m_hart.SendCmd(0);
        SetValue(kDeviceId, FormatText(L"%u", m_hart.deviceId));
        m_hart.SendCmd(16);
        SetValue(kFinalAssemblyNumber, FormatText(L"%u", m_hart.finalAssemblyNumber));
        SetValue(kEditedFinalAssemblyNumber, FormatText(L"%u", m_hart.finalAssemblyNumber));
        m_pollEvent.Set();
        result = 0;
    });
    if (done)
        return result;
    if (failure.GetErrorCode() != ErrorCode::NotInitialized)
        SignalError(FailureText(failure));
    SignalOnlineStateChanged(false);
    m_pollEvent.Set();
    return kFailed;
}

void CDTMCoreImpl::StoreTagAndDescriptor()
{
    // The device's texts, and the edited copies that a download writes back.
    const _bstr_t tag = HartText(m_hart.tag, sizeof m_hart.tag);
    const _bstr_t descriptor = HartText(m_hart.descriptor, sizeof m_hart.descriptor);
    SetValue(kTag, tag);
    SetValue(kEditedTag, tag);
    SetValue(kDescriptor, descriptor);
    SetValue(kEditedDescriptor, descriptor);
}

long CDTMCoreImpl::ReadDeviceMode()
{
    CBaseException failure;
    bool read = false;
    const bool done = CatchAndStore(failure, CODE_SITE(L"CDTMCoreImpl::ReadDeviceMode"), [&] {
        // A mode the device did not send is no mode: the variables still hold an older one, or
        // the one a mode change asked for.
        if (!m_hart.SendCmd(249))
            return;
        if (TellIfRefused(249))
            return;
        read = true;
        SetValue(kOperatingMode, FormatText(L"%u", m_hart.deviceMode));
        GetUIManager()->NotifyAll(kOperatingMode, _bstr_t(L""));
        SetValue(kModeStatus, FormatText(L"%u", m_hart.deviceModeAux));
        GetUIManager()->NotifyAll(kModeStatus, _bstr_t(L""));
    });
    if (!done) {
        SignalError(FailureText(failure));
        return -1;
    }
    return read ? static_cast<long>(m_hart.deviceMode) : -1;
}
