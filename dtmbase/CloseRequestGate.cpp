#include "dtmbase/CloseRequestGate.h"

#include "dtmbase/IContainerServices.h"
#include "dtmbase/MessagePump.h"
#include "foundation/AutoLock.h"

#include <new>

CCloseRequestGate::CCloseRequestGate(IContainerServices* services)
    : m_services(services), m_requests(0), m_idle(CreateEventW(nullptr, TRUE, TRUE, nullptr))
{
    if (!m_idle)
        throw std::bad_alloc();
    InitializeCriticalSection(&m_lock);
}

CCloseRequestGate::~CCloseRequestGate()
{
    CloseHandle(m_idle);
    DeleteCriticalSection(&m_lock);
}

void CCloseRequestGate::Enter()
{
    CAutoLock lock(&m_lock);
    if (m_requests++ == 0)
        ResetEvent(m_idle);
}

void CCloseRequestGate::Leave()
{
    CAutoLock lock(&m_lock);
    if (--m_requests == 0)
        SetEvent(m_idle);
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
        m_services = nullptr;
    }
    WaitForHandleWithMessageLoop(&m_idle, INFINITE);
}
