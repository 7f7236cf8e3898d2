#pragma once
// The one life-cycle state of a DTM instance: which moves are allowed and which FDT operations
// may run in the current state, both answered from constant tables.
#include "dtmbase/StateTracker.h"
#include "foundation/CriticalSection.h"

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

// The FDT operations the condition table rules on, by their row in it.
namespace DtmCondition {
enum : unsigned long {
    PersistInitNew = 0,
    PersistLoad = 1,
    PersistSave = 2,
    Environment = 3,
    InitNew = 4,
    Config = 5,
    SetCommunication = 6,
    ReleaseCommunication = 7,
    PrepareToDelete = 8,
    PrepareToRelease = 9,
    SetLanguage = 10,
    InvokeFunctionRequest = 11,
    PrepareToReleaseCommunication = 12,
    PrivateDialogEnabled = 13,
    GetFunctions = 14,
    ActiveXInformation = 15,
    Application = 16,
    DtmChannel = 17,
    Documentation = 18,
    Diagnosis = 19,
    Information = 20,
    ImportExport = 21,
    OnlineDiagnosis = 22,
    OnlineParameter = 23,
    Parameter = 24,
    CommunicationEvents = 25,
    FdtEvents = 26,
    Channel = 27,
    ChannelActiveXInformation = 28,
    OnAddChild = 29,
    OnRemoveChild = 30,
    SubTopologyScanRequest = 31,
    ValidateAddChild = 32,
    ValidateRemoveChild = 33,
    CommunicationAbort = 34,
    ConnectRequest = 35,
    DisconnectRequest = 36,
    TransactionRequest = 37,
    GetSupportedProtocols = 38,
    SequenceBegin = 39,
    SequenceStart = 40,
    SequenceEnd = 41,
    FunctionBlockData = 42,
    Environment2 = 43,
    SetSystemGuiLabel = 44,
    Information2 = 45,
    HardwareIdentification = 46,
    CommunicationEvents2 = 47,
    SetChildrenAddresses = 48,
    ChannelScanRequest = 49,
    ChannelScanCancelAction = 50,
    GetItemList = 51,
    SingleInstanceRead = 52,
    SingleInstanceWrite = 53,
    CancelRequest = 54,
    ItemListRequest = 55,
    ReadRequest = 56,
    WriteRequest = 57,
};
const unsigned long Count = 58;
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
    CCriticalSection m_lock;
    CStateTracker* m_tracker;
};
