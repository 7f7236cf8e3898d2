#include "communication/ResponseSynchronizer.h"

#include "foundation/AutoLock.h"
#include "foundation/MessagePump.h"

CResponseSynchronizer::CResponseSynchronizer()
    : m_abortEvent(EventReset::Manual), m_responseEvent(EventReset::Manual)
{
}

CResponseSynchronizer::~CResponseSynchronizer()
{
    m_earlyResponses.clear();
}

void CResponseSynchronizer::Enable(bool enable)
{
    CAutoLock lock(&m_lock);
    m_enabled = enable;
    if (enable)
        m_abortEvent.Reset();
    else
        m_abortEvent.Set();
}

bool CResponseSynchronizer::IsEnabled()
{
    CAutoLock lock(&m_lock);
    return m_enabled;
}

void CResponseSynchronizer::SetPumpMessages(bool pump)
{
    CAutoLock lock(&m_lock);
    m_pumpMessages = pump;
}

unsigned long CResponseSynchronizer::Wait(CPendingRequest* filter, DWORD timeout)
{
    bool pump = false;
    {
        CAutoLock lock(&m_lock);
        // Looking for an early answer and registering as waiter under one holding of the lock:
        // an answer is either found here or delivered to the registered waiter, never lost between.
        if (TakeEarlyResponse(filter))
            return WaitResult::Answered;
        if (!BeginWait(filter))
            return WaitResult::OtherWaiter;
        pump = m_pumpMessages;
    }
    // The abort event first: when both are set, the termination wins.
    const HANDLE events[2] = {m_abortEvent.Get(), m_responseEvent.Get()};
    const DWORD waited = pump ? WaitWithMessagePump(2, events, false, timeout)
                              : WaitForMultipleObjects(2, events, FALSE, timeout);
    CAutoLock lock(&m_lock);
    // Deliver unregisters the waiter it filled: an answer that came just as the time ran out counts.
    const bool delivered = m_waiter != filter;
    EndWait();
    if (!m_enabled)
        return WaitResult::Terminated;
    if (delivered)
        return WaitResult::Answered;
    return waited == WAIT_TIMEOUT ? WaitResult::TimedOut : WaitResult::Terminated;
}

bool CResponseSynchronizer::Deliver(CPendingRequest* record)
{
    std::unique_ptr<CPendingRequest> owned(record);
    if (!owned)
        return false;
    CAutoLock lock(&m_lock);
    if (!m_enabled)
        return false;
    if (m_waiter && owned->Matches(*m_waiter)) {
        *m_waiter = *owned;
        m_waiter = nullptr;
        m_responseEvent.Set();
        return true;
    }
    m_earlyResponses.push_back(std::move(owned));
    return true;
}

bool CResponseSynchronizer::TakeEarlyResponse(CPendingRequest* filter)
{
    for (auto it = m_earlyResponses.begin(); it != m_earlyResponses.end(); ++it) {
        if ((*it)->Matches(*filter)) {
            *filter = **it;
            m_earlyResponses.erase(it);
            return true;
        }
    }
    return false;
}

void CResponseSynchronizer::DropEarlyResponse(const _bstr_t& invokeId)
{
    CPendingRequest filter;
    filter.SetInvokeId(invokeId);
    CAutoLock lock(&m_lock);
    TakeEarlyResponse(&filter);
}

void CResponseSynchronizer::ClearEarlyResponses()
{
    CAutoLock lock(&m_lock);
    m_earlyResponses.clear();
}

size_t CResponseSynchronizer::EarlyResponseCount()
{
    CAutoLock lock(&m_lock);
    return m_earlyResponses.size();
}

bool CResponseSynchronizer::IsWaiting()
{
    CAutoLock lock(&m_lock);
    return m_waiter != nullptr;
}

bool CResponseSynchronizer::BeginWait(CPendingRequest* filter)
{
    if (m_waiter)
        return false;
    m_waiter = filter;
    m_responseEvent.Reset();
    return true;
}

void CResponseSynchronizer::EndWait()
{
    m_waiter = nullptr;
    m_responseEvent.Reset();
}
