/*
 * Counts the close requests in existence under a lock and mirrors the count in an event that
 * starts set, so CutOff returns at once when there are none.
 */
#include "dtmbase/CloseRequestGate.h"

#include "dtmbase/IContainerServices.h"
#include "foundation/AutoLock.h"
#include "foundation/MessagePump.h"

#include <new>

CCloseRequestGate::CCloseRequestGate(IContainerServices* services)
    : m_services(services), m_requests(0), m_idle(EventReset::Manual, true)
{
    if (!m_idle)
        throw std::bad_alloc();
}

CCloseRequestGate::~CCloseRequestGate() = default;

void CCloseRequestGate::Enter()
{
    CAutoLock lock(&m_lock);
    // Only the step from 0 to 1 resets the event; a second request finds it reset already.
    if (m_requests++ == 0)
        m_idle.Reset();
}

void CCloseRequestGate::Leave()
{
    CAutoLock lock(&m_lock);
    if (--m_requests == 0)
        m_idle.Set();
}

void CCloseRequestGate::Close(const _bstr_t& invokeId)
{
    IContainerServices* services = nullptr;
    {
        CAutoLock lock(&m_lock);
        services = m_services;
    }
    // Outside the lock: the frame may take its time. CutOff waits for this request to leave.
    if (services)
        services->CloseActiveXRequest(invokeId, false);
}

void CCloseRequestGate::CutOff()
{
    {
        CAutoLock lock(&m_lock);
        // Cleared before the wait: a later Close finds null, and one that already copied the
        // pointer is still counted.
        m_services = nullptr;
    }
    const HANDLE idle = m_idle.Get();
    WaitForHandleWithMessageLoop(&idle, INFINITE);
}
