#include "dtmbase/ProgressTickerImpl.h"

#include "foundation/AutoLock.h"
#include "foundation/BaseException.h"
#include "foundation/CatchConvention.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/GITApartmentCache.h"
#include "foundation/MessagePump.h"
#include "foundation/ScopedComApartment.h"
#include "foundation/ThreadStart.h"

#include <objbase.h>

#include <cwchar>
#include <initializer_list>

namespace {

const unsigned long NoTotalTime = 0xFFFFFFFF;
const short FullPercent = 100;

bool CallerIsSingleThreadedApartment()
{
    APTTYPE type = APTTYPE_CURRENT;
    APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
    return SUCCEEDED(CoGetApartmentType(&type, &qualifier)) && (type == APTTYPE_STA || type == APTTYPE_MAINSTA);
}

} // namespace

CProgressTicker* CreateProgressTicker()
{
    return new CProgressTickerImpl;
}

CProgressTickerImpl::CProgressTickerImpl()
    : m_sink(nullptr), m_callback(nullptr), m_totalMs(NoTotalTime), m_intervalMs(0), m_percentStep(0),
      m_title(L""), m_state(NotInitialized), m_idleEvent(EventReset::Manual, true), m_threadId(0), m_show(true)
{
}

CProgressTickerImpl::~CProgressTickerImpl()
{
    Terminate();
}

bool CProgressTickerImpl::Initialize(IDTMNotification* sink, IProgressTickerCallback* callback, bool show)
{
    m_sink = sink;
    m_callback = callback;
    m_show = show;
    if (!m_idleEvent)
        return false;
    if (GetState() != NotInitialized)
        return true;

    m_startEvent = CUniqueEvent(EventReset::Automatic);
    m_stopEvent = CUniqueEvent(EventReset::Automatic);
    m_terminateEvent = CUniqueEvent(EventReset::Manual);
    if (!m_startEvent || !m_stopEvent || !m_terminateEvent) {
        CloseEvents();
        return false;
    }
    if (!m_thread) {
        HANDLE thread = StartThreadOnObject(this, &CProgressTickerImpl::ThreadProc, &m_threadId);
        if (!thread) {
            CloseEvents();
            return false;
        }
        m_thread.Reset(thread);
    }
    SetState(Ready);
    return true;
}

void CProgressTickerImpl::Terminate()
{
    if (GetState() == NotInitialized)
        return;
    if (m_thread) {
        m_terminateEvent.Set();
        const HANDLE thread = m_thread.Get();
        WaitForHandleWithMessageLoop(&thread, INFINITE);
        m_thread.Reset();
        m_threadId = 0;
    }
    CloseEvents();
    SetState(NotInitialized);
}

bool CProgressTickerImpl::RunProgress(unsigned long intervalMs, short percentStep, const _bstr_t& title)
{
    ThrowIfNotInitialized();
    // A negative step would count away from 0 and never reach 100.
    if (percentStep > FullPercent || percentStep < 0) {
        wchar_t details[40];
        swprintf(details, 40, L"dwPercentStep=%d", static_cast<int>(percentStep));
        throw CBaseException(CODE_SITE(L"CProgressTickerImpl::RunProgress"), ErrorCode::InvalidArgument,
                             _bstr_t(details));
    }
    CAutoLock lock(&m_lock);
    if (GetState() == TimeBasedRun || GetState() == StepBasedRun)
        return false;
    m_percentStep = percentStep;
    m_intervalMs = intervalMs;
    SetTitle(title);
    return StartRun(StepBasedRun);
}

bool CProgressTickerImpl::RunProgress(unsigned long intervalMs, unsigned long totalMs, const _bstr_t& title)
{
    // Stored whatever follows: a run in progress picks the new values up at its next tick.
    m_totalMs = totalMs;
    m_intervalMs = intervalMs;
    SetTitle(title);
    ThrowIfNotInitialized();
    CAutoLock lock(&m_lock);
    if (GetState() == TimeBasedRun || GetState() == StepBasedRun || totalMs == NoTotalTime)
        return false;
    return StartRun(TimeBasedRun);
}

long CProgressTickerImpl::StopProgress(bool pumpMessages)
{
    m_stopEvent.Set();
    // A sink or callback that stops the run from the ticker's own thread cannot wait for it.
    if (GetCurrentThreadId() == m_threadId || !m_idleEvent)
        return m_state.load();
    // A tick may be on its way into the caller's apartment: there the wait keeps the messages
    // flowing, or the run could never end.
    const HANDLE idle = m_idleEvent.Get();
    if (pumpMessages || CallerIsSingleThreadedApartment())
        WaitForHandleWithMessageLoop(&idle, INFINITE);
    else
        m_idleEvent.Wait();
    return m_state.load();
}

long CProgressTickerImpl::GetState()
{
    CAutoLock lock(&m_lock);
    return m_state.load();
}

void CProgressTickerImpl::SetState(long state)
{
    CAutoLock lock(&m_lock);
    m_state.store(state);
    if (!m_idleEvent)
        return;
    if (state == Ready || state == NotInitialized)
        m_idleEvent.Set();
    else
        m_idleEvent.Reset();
}

void CProgressTickerImpl::ThrowIfNotInitialized()
{
    if (GetState() == NotInitialized)
        throw CBaseException(CODE_SITE(L"CProgressTickerImpl::RunProgress"), ErrorCode::NotInitialized, _bstr_t(L""));
}

// Under the lock, with no run on.
bool CProgressTickerImpl::StartRun(long state)
{
    SetState(state);
    if (!SetEvent(m_startEvent.Get())) {
        SetState(Ready);
        return false;
    }
    return true;
}

_bstr_t CProgressTickerImpl::GetTitle()
{
    CAutoLock lock(&m_lock);
    return m_title;
}

void CProgressTickerImpl::SetTitle(const _bstr_t& title)
{
    CAutoLock lock(&m_lock);
    m_title = title;
}

void CProgressTickerImpl::Signal(short percent, bool show)
{
    if (IDTMNotification* sink = m_sink.load())
        sink->SignalProgress(GetTitle(), percent, show);
}

void CProgressTickerImpl::RunSteps()
{
    HANDLE ends[2] = {m_terminateEvent.Get(), m_stopEvent.Get()};
    short percent = 0;
    for (;;) {
        if (WaitForMultipleObjects(2, ends, FALSE, m_intervalMs.load()) != WAIT_TIMEOUT)
            return;
        percent = static_cast<short>(percent + m_percentStep.load());
        if (percent > FullPercent)
            percent = FullPercent;
        Signal(percent, m_show);
        if (percent == FullPercent)
            percent = 0;
    }
}

void CProgressTickerImpl::RunTimed()
{
    HANDLE ends[2] = {m_terminateEvent.Get(), m_stopEvent.Get()};
    const DWORD start = GetTickCount();
    unsigned long elapsed = 0;
    for (;;) {
        const unsigned long total = m_totalMs.load();
        const unsigned long left = total > elapsed ? total - elapsed : 0;
        const unsigned long interval = m_intervalMs.load();
        if (WaitForMultipleObjects(2, ends, FALSE, interval < left ? interval : left) != WAIT_TIMEOUT)
            return;
        elapsed = GetTickCount() - start;
        if (elapsed >= m_totalMs.load())
            break;
        const double part = static_cast<double>(elapsed) / static_cast<double>(m_totalMs.load());
        Signal(static_cast<short>(part * 100.0 + 0.5), m_show);
    }
    if (IProgressTickerCallback* callback = m_callback.load())
        callback->OnProgressComplete();
}

void CProgressTickerImpl::CloseEvents()
{
    m_startEvent.Close();
    m_stopEvent.Close();
    m_terminateEvent.Close();
}

unsigned CProgressTickerImpl::ThreadProc()
{
    CScopedComApartment apartment(COINIT_APARTMENTTHREADED);
    HANDLE wakes[2] = {m_terminateEvent.Get(), m_startEvent.Get()};
    CGITApartmentCache cache;
    for (bool running = true; running;) {
        if (WaitForMultipleObjects(2, wakes, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
            // A failing sink or callback must not take the thread down with the run.
            CatchAndLog(CODE_SITE(L"CProgressTickerImpl::ThreadProc"), [&] {
                Signal(0, m_show);
                const long state = GetState();
                if (state == StepBasedRun)
                    RunSteps();
                else if (state == TimeBasedRun)
                    RunTimed();
                Signal(FullPercent, false);
            });
        } else {
            running = false;
        }
        SetState(Ready);
    }
    // The cache releases its pointers inside the apartment, which ends with this scope.
    cache.Close();
    return 0;
}
