#pragma once
// Told by the state tracker of every move into a state it registered for.
#include <windows.h>
#include <comutil.h>

class IStateObserver {
public:
    virtual ~IStateObserver() = default;
    // Runs on the thread that moved the state, after the state machine's lock is released; it may
    // read the state or call back into the base. It may throw: the tracker logs and goes on.
    virtual void OnStateChanged(unsigned long previousState, unsigned long newState, const _bstr_t& reason) = 0;
};
