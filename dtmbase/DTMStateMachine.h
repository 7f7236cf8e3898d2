#pragma once
// The one life-cycle state of a DTM instance: which moves are allowed and which FDT operations
// may run in the current state, both answered from constant tables.
#include "dtmbase/StateTracker.h"

#include <windows.h>
#include <comutil.h>

#include <atomic>

namespace DtmState {
enum : unsigned long {
    Up = 0,
    NewCreated = 1,
    NewEnabled = 2,
    ExistingCreated = 3,
    Running = 4,
    Configured = 5,
    GoingOffline = 6,
    Online = 7,
    GoingOnline = 8,
    Destroyed = 9,
    CommunicationSet = 10,
    Zombie = 11,
};
const unsigned long Count = 12;
} // namespace DtmState

const unsigned long DtmConditionCount = 58;

// The conditions of the frame's communication channel, by name.
namespace DtmCondition {
enum : unsigned long {
    CommunicationAbort = 34,
    ConnectRequest = 35,
    DisconnectRequest = 36,
    TransactionRequest = 37,
    GetSupportedProtocols = 38,
    SequenceBegin = 39,
    SequenceStart = 40,
    SequenceEnd = 41,
};
} // namespace DtmCondition

class CDTMStateMachine {
public:
    CDTMStateMachine();
    virtual ~CDTMStateMachine();
    CDTMStateMachine(const CDTMStateMachine&) = delete;
    CDTMStateMachine& operator=(const CDTMStateMachine&) = delete;

    unsigned long GetState();
    // Unless forced, a move the transition table does not allow raises 518 "<from> -> <to>".
    // A real change is stored under the lock; the observers are told after it is released.
    void SetState(unsigned long newState, bool force, const _bstr_t& reason);
    // The condition table's cell for the current state; false for a number outside the table.
    bool VerifyCondition(unsigned long condition) const;
    // The transition table's cell from the current state; false for a number outside the table.
    bool IsTransitionAllowed(unsigned long newState) const;

    CStateTracker* GetStateTracker() const { return m_tracker; }

    // GoingOffline, Online, GoingOnline and CommunicationSet.
    static bool IsOnlineState(unsigned long state);
    static _bstr_t GetStateName(unsigned long state);
    static _bstr_t GetConditionName(unsigned long condition);

private:
    // Read without the lock by the table lookups: one atomic word.
    std::atomic<unsigned long> m_state;
    CRITICAL_SECTION* m_lock;
    CStateTracker* m_tracker;
};
