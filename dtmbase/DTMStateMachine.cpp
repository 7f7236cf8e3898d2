/*
 * Keeps one life-cycle state per object and answers from constant text tables which moves and
 * operations that state permits. SetState checks a move against Transitions under the lock, stores
 * it and then tells the state tracker, while VerifyCondition looks up the operation's row in
 * Conditions at the column of the current state. Both tables are indexed by the DtmState numbers,
 * so the position of a character in a row is part of the data. The const lookups take no lock and
 * give a snapshot only.
 */
#include "dtmbase/DTMStateMachine.h"

#include "foundation/AutoLock.h"
#include "foundation/BaseException.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/SourceLocation.h"

namespace {

// Indexed by DtmState value, so the order must follow that enumeration. If Count grows and no name
// is added, the last entry is a null pointer; a new state also needs a row and a column in
// Transitions and a character in each Conditions row.
const wchar_t* const StateNames[DtmState::Count] = {
    L"Up",           L"NewCreated", L"NewEnabled", L"ExistingCreated", L"Running",   L"Configured",
    L"GoingOffline", L"Online",     L"GoingOnline", L"Destroyed",      L"CommunicationSet", L"Zombie",
};

// Row: current state; column: new state. Columns in state order:
//                                      Up NC NE EC Ru Co GF On GN De CS Zo
const char* const Transitions[DtmState::Count] = {
    ".x.x........", //  0 Up               -> NewCreated, ExistingCreated
    "..x.........", //  1 NewCreated       -> NewEnabled
    "....x......x", //  2 NewEnabled       -> Running, Zombie
    "....x.......", //  3 ExistingCreated  -> Running
    ".....x......", //  4 Running          -> Configured
    ".........xxx", //  5 Configured       -> Destroyed, CommunicationSet, Zombie
    ".......x..x.", //  6 GoingOffline     -> Online, CommunicationSet
    "......x...x.", //  7 Online           -> GoingOffline, CommunicationSet
    ".......x..x.", //  8 GoingOnline      -> Online, CommunicationSet
    "...........x", //  9 Destroyed        -> Zombie
    ".....x..x...", // 10 CommunicationSet -> Configured, GoingOnline
    ".x.x........", // 11 Zombie           -> NewCreated, ExistingCreated
};

// The row's position is its DtmCondition number, which is not stored, so rows cannot be moved
// without renumbering the enumeration.
struct Condition {
    const wchar_t* name;
    const char* allowedIn; // one character per state, in state order: 'x' allowed, '.' refused
};

// Row 9, IDtm::PrepareToRelease, has 'x' at positions 2, 5 and 9, so it may run in NewEnabled,
// Configured and Destroyed and nowhere else.
const Condition Conditions[DtmCondition::Count] = {
    {L"IPersistXXX::InitNew", "x..........x"},                          // 0
    {L"IPersistXXX::Load", "x..........x"},                             // 1
    {L"IPersistXXX::Save", ".....xxxx.x."},                             // 2
    {L"IDtm::Environment", ".x.x........"},                             // 3
    {L"IDtm::InitNew", "..x........."},                                 // 4
    {L"IDtm::Config", "....x......."},                                  // 5
    {L"IDtm::SetCommunication", ".....x......"},                        // 6
    {L"IDtm::ReleaseCommunication", "..........x."},                    // 7
    {L"IDtm::PreparedToDelete", ".....x......"},                        // 8
    {L"IDtm::PrepareToRelease", "..x..x...x.."},                        // 9
    {L"IDtm::SetLanguage", "..x.xx....x."},                             // 10
    {L"IDtm::InvokeFunctionRequest", ".....xxxx.x."},                   // 11
    {L"IDtm::PrepareToReleaseCommunication", "......xxx.x."},           // 12
    {L"IDtm::PrivateDialogEnabled", ".....xxxx.x."},                    // 13
    {L"IDtm::GetFunctions", "....xxxxx.x."},                            // 14
    {L"IDtmActiveXInformation", "....xxxxx.x."},                        // 15
    {L"IDtmApplication", ".....xxxx.x."},                               // 16
    {L"IDtmChannel", "....xxxxx.x."},                                   // 17
    {L"IDtmDocumentation", ".....xxxx.x."},                             // 18
    {L"IDtmDiagnosis", ".....xxxx.x."},                                 // 19
    {L"IDtmInformation", "..x.xxxxx.x."},                               // 20
    {L"IDtmImportExport", ".....x......"},                              // 21
    {L"IDtmOnlineDiagnosis", ".......xx.x."},                           // 22
    {L"IDtmOnlineParameter", ".......xx.x."},                           // 23
    {L"IDtmParameter", ".....xxxx.x."},                                 // 24
    {L"IFdtCommunicationEvents", "......xxx.x."},                       // 25
    {L"IFdtEvents", "....xxxxx.x."},                                    // 26
    {L"IFdtChannel", "....xxxxx.x."},                                   // 27
    {L"IFdtChannelActiveXInformation", "....xxxxx.x."},                 // 28
    {L"IFdtChannelSubTopology::OnAddChild", "....xxxxx.x."},            // 29
    {L"IFdtChannelSubTopology::OnRemoveChild", "....xxxxx.x."},         // 30
    {L"IFdtChannelSubTopology::ScanRequest", ".......xx.x."},           // 31
    {L"IFdtChannelSubTopology::ValidateAddChild", "....xxxxx.x."},      // 32
    {L"IFdtChannelSubTopology::ValidateRemoveChild", "....xxxxx.x."},   // 33
    {L"IFdtCommunication::Abort", "......xxx.x."},                      // 34
    {L"IFdtCommunication::ConnectRequest", "......xxx.x."},             // 35
    {L"IFdtCommunication::DisconnectRequest", "......xxx.x."},          // 36
    {L"IFdtCommunication::TransactionRequest", "......xxx.x."},         // 37
    {L"IFdtCommunication::GetSupportedProtocols", ".....xxxx.x."},      // 38
    {L"IFdtCommunication::SequenceBegin", "......xxx.x."},              // 39
    {L"IFdtCommunication::SequenceStart", "......xxx.x."},              // 40
    {L"IFdtCommunication::SequenceEnd", "......xxx.x."},                // 41
    {L"IFdtFunctionBlockData", ".....xxxx.x."},                         // 42
    {L"IDtm2::Environment2", ".x.x........"},                           // 43
    {L"IDtm2::SetSystemGuiLabel", "..x.xxxxx.x."},                      // 44
    {L"IDtmInformation2", "..x.xxxxx.x."},                              // 45
    {L"IDtmHardwareIdentification", "......xxx.x."},                    // 46
    {L"IFdtCommunicationEvents2", "......xxx.x."},                      // 47
    {L"IFdtChannelSubTopology2::SetChildrenAddresses", "....xxxxx.x."}, // 48
    {L"IFdtChannelScan::ScanRequest", ".......xx.x."},                  // 49
    {L"IFdtChannelScan::CancelAction", ".......xx.x."},                 // 50
    {L"IDtmSingleInstanceDataAccess::GetItemList", ".....xxxx.x."},     // 51
    {L"IDtmSingleInstanceDataAccess::Read", ".....xxxx.x."},            // 52
    {L"IDtmSingleInstanceDataAccess::Write", ".....xxxx.x."},           // 53
    {L"IDtmSingleDeviceDataAccess::CancelRequest", "......xxx.x."},     // 54
    {L"IDtmSingleDeviceDataAccess::ItemListRequest", ".....xxxx.x."},   // 55
    {L"IDtmSingleDeviceDataAccess::ReadRequest", ".......xx.x."},       // 56
    {L"IDtmSingleDeviceDataAccess::WriteRequest", ".......xx.x."},      // 57
};

bool IsKnownState(unsigned long state)
{
    return state < DtmState::Count;
}

// Both range checks come before the table access, since a number from a caller could otherwise
// index past the table. From Running (4) to Configured (5) the cell is 'x'; from Running to Online
// (7) it is '.'.
bool IsTransitionSet(unsigned long from, unsigned long to)
{
    return IsKnownState(from) && IsKnownState(to) && Transitions[from][to] == 'x';
}

} // namespace

// The tracker is told only about changes, so it has to be built with the same starting state.
CDTMStateMachine::CDTMStateMachine()
    : m_state(DtmState::Up), m_tracker(new CStateTracker(DtmState::Up))
{
}

CDTMStateMachine::~CDTMStateMachine()
{
    // The tracker is owned here and copying is deleted, so it is freed once. A pointer taken from
    // GetStateTracker must not be used after this.
    delete m_tracker;
}

unsigned long CDTMStateMachine::GetState()
{
    // Waits for a SetState that is between its check and its store. Another thread may change the
    // state as soon as the lock is released.
    CAutoLock lock(&m_lock);
    return m_state.load();
}

void CDTMStateMachine::SetState(unsigned long newState, bool force, const _bstr_t& reason)
{
    CAutoLock lock(&m_lock);
    // Read under the lock and used for the check as well as the error text, so no other SetState
    // can come between check and store. Up (0) to Running (4), for example, is refused with the
    // text "Up -> Running".
    const unsigned long current = m_state.load();
    if (!force && !IsTransitionSet(current, newState))
        throw CBaseException(CODE_SITE(L"CDTMBase::SetState"),
                             ErrorCode::InvalidStateTransition, GetStateName(current) + L" -> " + GetStateName(newState));
    // No diagonal cell of Transitions is set, so an unforced move to the current state has already
    // raised above. Only a forced one ends here, without a notification.
    if (newState == current)
        return;
    // A forced move stores even a number outside the table; from there the lookups refuse
    // everything and only another forced move leads out.
    m_state.store(newState);
    if (m_tracker) {
        // Observers may read the state or call back into the base: never tell them under the lock.
        lock.Unlock();
        // The state passed on is the one this call stored; by now another thread may have stored a
        // later one.
        m_tracker->Notify(newState, reason);
    }
}

bool CDTMStateMachine::VerifyCondition(unsigned long condition) const
{
    // One load into a local, so that the range check and the index use the same value even if
    // SetState runs meanwhile.
    const unsigned long state = m_state.load();
    return condition < DtmCondition::Count && IsKnownState(state) && Conditions[condition].allowedIn[state] == 'x';
}

bool CDTMStateMachine::IsTransitionAllowed(unsigned long newState) const
{
    // The answer can be out of date at once; SetState repeats the check under the lock, and that
    // check decides.
    return IsTransitionSet(m_state.load(), newState);
}

bool CDTMStateMachine::IsOnlineState(unsigned long state)
{
    // GoingOffline still counts, and so does CommunicationSet, from which GoingOnline is reached.
    // Configured does not.
    return state == DtmState::GoingOffline || state == DtmState::Online || state == DtmState::GoingOnline ||
           state == DtmState::CommunicationSet;
}

_bstr_t CDTMStateMachine::GetStateName(unsigned long state)
{
    // Accepts any number, which the error text in SetState relies on when newState is out of
    // range.
    return IsKnownState(state) ? StateNames[state] : L"?Unknown State?";
}

_bstr_t CDTMStateMachine::GetConditionName(unsigned long condition)
{
    return condition < DtmCondition::Count ? Conditions[condition].name : L"? Unknown Condition ?";
}
