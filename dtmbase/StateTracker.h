#pragma once
// Tells registered observers of state changes. Registration and removal happen on the frame's
// thread while no state change runs, so the map needs no lock; notifications only read it.
#include "dtmbase/IStateObserver.h"

#include <atomic>
#include <map>
#include <memory>

class CStateTracker {
public:
    explicit CStateTracker(unsigned long initialState);
    virtual ~CStateTracker();
    CStateTracker(const CStateTracker&) = delete;
    CStateTracker& operator=(const CStateTracker&) = delete;

    // The observer is not owned and must unregister before it dies.
    unsigned long Register(unsigned long state, IStateObserver* observer);
    // An unknown id does nothing.
    void Unregister(unsigned long id);
    void Clear();
    // Calls, in registration order, every observer registered for newState with
    // (last state, newState, reason); a throwing observer is logged and skipped.
    void Notify(unsigned long newState, const _bstr_t& reason);

private:
    struct Registration {
        unsigned long state;
        IStateObserver* observer;
    };

    // Written by whichever thread notifies; atomic so that two notifications do not tear it.
    std::atomic<unsigned long> m_lastState;
    std::map<unsigned long, std::unique_ptr<Registration>> m_registrations;
};
