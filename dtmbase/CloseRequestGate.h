#pragma once
// What the close-request threads reach the frame through. The user-interface manager and each
// request share it, so it outlives whichever goes first. At shutdown the manager cuts it off and
// waits until no request is left: a request under way still calls the container services, which
// the DTM deletes after the shutdown.
#include "foundation/CriticalSection.h"
#include "foundation/UniqueEvent.h"
#include <windows.h>
#include <comutil.h>

class IContainerServices;

class CCloseRequestGate {
public:
    // services is not owned; it must live until CutOff has returned. Raises std::bad_alloc when
    // the gate's event cannot be made.
    explicit CCloseRequestGate(IContainerServices* services);
    ~CCloseRequestGate();
    CCloseRequestGate(const CCloseRequestGate&) = delete;
    CCloseRequestGate& operator=(const CCloseRequestGate&) = delete;

    // A request exists from Enter to Leave.
    void Enter();
    void Leave();
    // Asks the frame to close the control, unless the gate is cut off; the answer is not used.
    void Close(const _bstr_t& invokeId);
    // From now on no request calls the services; returns once every request has left, keeping
    // the caller's messages flowing meanwhile (the frame's answer may need them).
    void CutOff();

private:
    CCriticalSection m_lock;
    IContainerServices* m_services;
    long m_requests;
    // Set while no request exists.
    CUniqueEvent m_idle;
};
