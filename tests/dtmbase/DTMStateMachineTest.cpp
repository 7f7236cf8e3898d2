// The state machine against its two tables, read from test data written out apart from the code,
// with observers on real threads.
#include "dtmbase/DTMStateMachine.h"
#include "foundation/BaseException.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <comdef.h>

#include <array>
#include <atomic>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::LogCapture;
using ::testing::HasSubstr;

// Checks a state machine against two text tables and checks how its tracker tells registered
// observers about moves. The loaders cut table rows into cells and fill arrays indexed by state or
// condition number; the table tests force a machine into a state and compare its answers with
// those arrays. Small observer classes record calls, probe the lock, throw or count, and are
// registered by raw pointer with the tracker of the machine under test. Each test builds its own
// machine, so no test depends on the state another one left behind.
const int StateCount = 12;
// Condition numbers run from 0 to 57, so 58 is the first number outside the table. A new condition
// needs this count, the data file and the out-of-range test changed together.
const int ConditionCount = 58;

// A file that cannot be opened gives an empty list, not an error. The callers notice through their
// row counts: 12 expected for the transitions, 58 for the conditions.
std::vector<std::string> ReadTableRows(const std::wstring& file)
{
    std::ifstream in(testsupport::TestDataPath(L"dtmbase\\" + file).c_str());
    std::vector<std::string> rows;
    std::string line;
    // Data rows start with "| " and a digit; headers, rulers and comments do not.
    static const std::regex dataRow(R"(^\|\s*\d)");
    while (std::getline(in, line))
        if (std::regex_search(line, dataRow))
            rows.push_back(line);
    return rows;
}

// Starts at index 1 to step over the leading bar and stores a cell when its closing bar is
// reached, so text after the last bar is dropped. "| 0 Up | (1) |" gives the two cells "0 Up" and
// "(1)".
std::vector<std::string> SplitCells(const std::string& row)
{
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < row.size(); ++i) {
        if (row[i] == '|') {
            const size_t first = cell.find_first_not_of(' ');
            const size_t last = cell.find_last_not_of(" \r");
            // A blank cell is kept as an empty string, because LoadConditions finds a state's
            // column by its position; dropping blanks would shift the later columns to the left.
            cells.push_back(first == std::string::npos ? std::string() : cell.substr(first, last - first + 1));
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    return cells;
}

using testsupport::Widen;

// Read as allowed[from][to]. The empty braces start all cells at false, so a move counts as
// allowed just when the file lists it.
struct TransitionTable {
    std::array<std::string, StateCount> names;
    std::array<std::array<bool, StateCount>, StateCount> allowed{};
};

// Fills the table from rows whose first cell is "number name" and whose second cell holds target
// numbers in parentheses. The row's own number picks the slot, so the order of rows does not
// matter. A malformed first cell throws and so fails the test that asked for the table.
TransitionTable LoadTransitions()
{
    TransitionTable table;
    const std::vector<std::string> rows = ReadTableRows(L"StateTransitions.txt");
    // This is an EXPECT because the ASSERT macros return without a value and cannot be used in a
    // function that returns one. With a row missing, loading goes on and that state keeps an empty
    // name and no allowed moves.
    EXPECT_EQ(static_cast<size_t>(StateCount), rows.size());
    static const std::regex stateHeading(R"(^(\d+) (\w+)$)");
    // Other text in the cell is ignored: a cell such as "A (3), B (7)" yields the targets 3 and 7.
    static const std::regex target(R"(\((\d+)\))");
    for (const std::string& row : rows) {
        const std::vector<std::string> cells = SplitCells(row);
        std::smatch heading;
        if (cells.size() < 2 || !std::regex_match(cells[0], heading, stateHeading))
            throw std::runtime_error("bad transition row: " + row);
        const int from = std::stoi(heading[1]);
        // at() throws for a state number of 12 or more, where plain indexing would write outside
        // the array.
        table.names.at(from) = heading[2];
        for (std::sregex_iterator it(cells[1].begin(), cells[1].end(), target), end; it != end; ++it)
            table.allowed.at(from).at(std::stoi((*it)[1])) = true;
    }
    return table;
}

// One row of the condition table; allowed is indexed by state number and starts out false.
struct ConditionRow {
    std::string name;
    std::array<bool, StateCount> allowed{};
};

// The position in the returned vector is the condition number. That holds because a row is
// accepted only if its number equals the count of rows read so far, so a gap, a duplicate or a
// swapped pair throws.
std::vector<ConditionRow> LoadConditions()
{
    std::vector<ConditionRow> conditions;
    for (const std::string& row : ReadTableRows(L"StateConditions.txt")) {
        const std::vector<std::string> cells = SplitCells(row);
        // A valid row has 14 cells: the number, the quoted name and one column for each of the 12
        // states.
        if (cells.size() != 2 + StateCount || std::stoi(cells[0]) != static_cast<int>(conditions.size()))
            throw std::runtime_error("bad condition row: " + row);
        ConditionRow condition;
        condition.name = cells[1].substr(1, cells[1].size() - 2); // without the quotes
        // Just a lone "x" means that the condition holds; a blank or any other mark reads as
        // false.
        for (int state = 0; state < StateCount; ++state)
            condition.allowed[state] = cells[2 + state] == "x";
        conditions.push_back(condition);
    }
    return conditions;
}

using testsupport::Text;

// Keeps a copy of each notification for later checks. The vector has no lock of its own, so this
// observer suits tests that move the machine from a single thread.
class RecordingObserver : public IStateObserver {
public:
    struct Call {
        unsigned long previous;
        unsigned long state;
        std::wstring reason;
        int order;
    };
    // Observers given the same counter draw their order numbers from it, which makes calls to
    // different observers comparable. Without a counter the order is 0 for each call.
    explicit RecordingObserver(std::atomic<int>* sequence = nullptr) : m_sequence(sequence) {}
    void OnStateChanged(unsigned long previous, unsigned long state, const _bstr_t& reason) override
    {
        // The old counter value is taken, so the first observer told gets 0 and the next one 1.
        // The reason is stored as a separate string because the reference need not outlive the
        // call.
        calls.push_back({previous, state, Text(reason), m_sequence ? (*m_sequence)++ : 0});
    }
    std::vector<Call> calls;

private:
    std::atomic<int>* m_sequence;
};

TEST(DTMStateMachine, StartsUpWithItsPersistConditionsOnly)
{
    CDTMStateMachine machine;
    EXPECT_EQ(0u, machine.GetState());
    EXPECT_EQ(L"Up", Text(CDTMStateMachine::GetStateName(machine.GetState())));
    EXPECT_TRUE(machine.VerifyCondition(0));
    EXPECT_TRUE(machine.VerifyCondition(1));
    EXPECT_FALSE(machine.VerifyCondition(3));
    ASSERT_NE(nullptr, machine.GetStateTracker());
}

// Covers all 144 pairs of states. A new machine is made for each pair because an accepted move
// changes the state the next pair would start from.
TEST(DTMStateMachine, EveryCellOfTheTransitionTable)
{
    const TransitionTable expected = LoadTransitions();
    for (int from = 0; from < StateCount; ++from) {
        EXPECT_EQ(Widen(expected.names[from]), Text(CDTMStateMachine::GetStateName(from)));
        for (int to = 0; to < StateCount; ++to) {
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            CDTMStateMachine machine;
            // Forcing reaches any starting state without needing an allowed path to it. For state
            // 0 this is a forced move to the current state, which changes nothing.
            machine.SetState(from, true, L"");
            ASSERT_EQ(static_cast<unsigned long>(from), machine.GetState());
            // The query and the unforced move below are held to the same cell, so the two cannot
            // drift apart unnoticed.
            EXPECT_EQ(expected.allowed[from][to], machine.IsTransitionAllowed(to));
            if (expected.allowed[from][to]) {
                EXPECT_NO_THROW(machine.SetState(to, false, L""));
                EXPECT_EQ(static_cast<unsigned long>(to), machine.GetState());
            } else {
                try {
                    machine.SetState(to, false, L"");
                    ADD_FAILURE() << "refused move accepted";
                } catch (const CBaseException& e) {
                    // Code 518 stands for a refused move, and the details name both states in the
                    // form "from -> to".
                    EXPECT_EQ(518, e.GetErrorCode());
                    EXPECT_EQ(Widen(expected.names[from] + " -> " + expected.names[to]), Text(e.GetDetails()));
                }
                // A refusal must leave the machine where it was.
                EXPECT_EQ(static_cast<unsigned long>(from), machine.GetState());
            }
        }
    }
}

// One machine is enough here, since asking about a condition is not expected to move it; it is
// forced through the 12 states in turn.
TEST(DTMStateMachine, EveryCellOfTheConditionTable)
{
    const std::vector<ConditionRow> expected = LoadConditions();
    // Must stop the test on a mismatch: the loops below index the rows up to 57 without a check of
    // their own.
    ASSERT_EQ(static_cast<size_t>(ConditionCount), expected.size());
    CDTMStateMachine machine;
    for (int state = 0; state < StateCount; ++state) {
        machine.SetState(state, true, L"");
        for (int condition = 0; condition < ConditionCount; ++condition) {
            SCOPED_TRACE(testing::Message() << "condition " << condition << " in state " << state);
            EXPECT_EQ(expected[condition].allowed[state], machine.VerifyCondition(condition));
        }
    }
    for (int condition = 0; condition < ConditionCount; ++condition)
        EXPECT_EQ(Widen(expected[condition].name), Text(CDTMStateMachine::GetConditionName(condition)));
}

// Uses the first number past each table. Name lookups answer with a placeholder text, the two
// queries answer false, and an unforced move throws and leaves the state at 0.
TEST(DTMStateMachine, NamesAndNumbersOutsideTheTables)
{
    EXPECT_EQ(L"?Unknown State?", Text(CDTMStateMachine::GetStateName(12)));
    EXPECT_EQ(L"? Unknown Condition ?", Text(CDTMStateMachine::GetConditionName(58)));
    CDTMStateMachine machine;
    EXPECT_FALSE(machine.VerifyCondition(58));
    EXPECT_FALSE(machine.IsTransitionAllowed(12));
    EXPECT_THROW(machine.SetState(12, false, L""), CBaseException);
    EXPECT_EQ(0u, machine.GetState());
}

TEST(DTMStateMachine, RefusedMoveCarriesCodeTextAndLocation)
{
    CDTMStateMachine machine;
    machine.SetState(DtmState::Configured, true, L"");
    try {
        machine.SetState(DtmState::Online, false, L"");
        // FAIL leaves the test at once, so the state check at the end runs only after a refusal.
        FAIL() << "Configured -> Online accepted";
    } catch (const CBaseException& e) {
        EXPECT_EQ(518, e.GetErrorCode());
        EXPECT_EQ(L"Configured -> Online", Text(e.GetDetails()));
        EXPECT_EQ(L"Invalid state transition", Text(e.GetDescription()));
        // Just two parts of the location are compared, which leaves the rest of that text free to
        // change.
        EXPECT_THAT(Text(e.GetLocation()), HasSubstr(L"CDTMBase::SetState"));
        EXPECT_THAT(Text(e.GetLocation()), HasSubstr(L"DTMStateMachine"));
    }
    EXPECT_EQ(DtmState::Configured, machine.GetState());
}

TEST(DTMStateMachine, MoveToTheCurrentState)
{
    CDTMStateMachine machine;
    RecordingObserver observer;
    machine.GetStateTracker()->Register(DtmState::Online, &observer);
    machine.SetState(DtmState::Online, true, L"");
    ASSERT_EQ(1u, observer.calls.size());
    // No diagonal entry: unforced it is refused, forced it does nothing and tells nobody.
    EXPECT_THROW(machine.SetState(DtmState::Online, false, L""), CBaseException);
    EXPECT_NO_THROW(machine.SetState(DtmState::Online, true, L""));
    EXPECT_EQ(1u, observer.calls.size());
    EXPECT_EQ(DtmState::Online, machine.GetState());
}

// Unforced, Configured to Online is refused, as the test of the refused move shows. Forced, the
// same pair goes through and is announced like an ordinary move, with its reason.
TEST(DTMStateMachine, ForcedMoveSkipsTheTableAndIsTold)
{
    CDTMStateMachine machine;
    RecordingObserver observer;
    machine.GetStateTracker()->Register(DtmState::Online, &observer);
    machine.SetState(DtmState::Configured, true, L"");
    machine.SetState(DtmState::Online, true, L"forced");
    ASSERT_EQ(1u, observer.calls.size());
    EXPECT_EQ(DtmState::Configured, observer.calls[0].previous);
    EXPECT_EQ(DtmState::Online, observer.calls[0].state);
    EXPECT_EQ(L"forced", observer.calls[0].reason);
}

TEST(DTMStateMachine, OnlinePredicate)
{
    // Runs up to 12, one past the last state, which must count as not online. States 9 and 11 lie
    // next to online ones but are not online themselves.
    for (unsigned long state = 0; state < 13; ++state) {
        const bool online = state == 6 || state == 7 || state == 8 || state == 10;
        EXPECT_EQ(online, CDTMStateMachine::IsOnlineState(state)) << state;
    }
}

TEST(StateTracker, ObserverIsToldOfItsStateOnlyWithPreviousStateAndReason)
{
    CDTMStateMachine machine;
    RecordingObserver observer;
    machine.GetStateTracker()->Register(DtmState::Online, &observer);
    // Entering GoingOnline comes before the observed state and must stay silent. The later move to
    // GoingOffline shows that leaving Online is not reported to this observer either.
    machine.SetState(DtmState::GoingOnline, true, L"");
    EXPECT_TRUE(observer.calls.empty());
    const _bstr_t reason(L"<CommunicationError/>");
    machine.SetState(DtmState::Online, false, reason);
    machine.SetState(DtmState::GoingOffline, false, L"");
    ASSERT_EQ(1u, observer.calls.size());
    EXPECT_EQ(DtmState::GoingOnline, observer.calls[0].previous);
    EXPECT_EQ(DtmState::Online, observer.calls[0].state);
    EXPECT_EQ(L"<CommunicationError/>", observer.calls[0].reason);
}

TEST(StateTracker, ObserversAreToldInRegistrationOrderAcrossStates)
{
    CDTMStateMachine machine;
    std::atomic<int> sequence{0};
    RecordingObserver first(&sequence), second(&sequence), third(&sequence), other(&sequence);
    CStateTracker* tracker = machine.GetStateTracker();
    const unsigned long a = tracker->Register(DtmState::NewCreated, &first);
    // Registered between two observers of NewCreated, to show that a registration for another
    // state is neither called nor disturbs their order.
    tracker->Register(DtmState::NewEnabled, &other);
    const unsigned long b = tracker->Register(DtmState::NewCreated, &second);
    const unsigned long c = tracker->Register(DtmState::NewCreated, &third);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    machine.SetState(DtmState::NewCreated, false, L"");
    ASSERT_EQ(1u, first.calls.size());
    ASSERT_EQ(1u, second.calls.size());
    ASSERT_EQ(1u, third.calls.size());
    EXPECT_TRUE(other.calls.empty());
    EXPECT_LT(first.calls[0].order, second.calls[0].order);
    EXPECT_LT(second.calls[0].order, third.calls[0].order);
}

// Registrations are not merged by pointer: two of them for one state mean two calls for one move.
TEST(StateTracker, SameObserverRegisteredTwiceIsToldTwice)
{
    CDTMStateMachine machine;
    RecordingObserver observer;
    machine.GetStateTracker()->Register(DtmState::NewCreated, &observer);
    machine.GetStateTracker()->Register(DtmState::NewCreated, &observer);
    machine.SetState(DtmState::NewCreated, false, L"");
    EXPECT_EQ(2u, observer.calls.size());
}

TEST(StateTracker, UnregisterAndClear)
{
    CDTMStateMachine machine;
    RecordingObserver gone, kept;
    CStateTracker* tracker = machine.GetStateTracker();
    const unsigned long id = tracker->Register(DtmState::NewCreated, &gone);
    tracker->Register(DtmState::NewCreated, &kept);
    // Removing the same number twice, or a number that was never given out, must pass without an
    // exception and leave the other registration alone.
    tracker->Unregister(id);
    tracker->Unregister(id);         // already gone
    tracker->Unregister(0xFFFFFFF0); // never registered
    machine.SetState(DtmState::NewCreated, false, L"");
    EXPECT_TRUE(gone.calls.empty());
    EXPECT_EQ(1u, kept.calls.size());
    tracker->Clear();
    // NewCreated cannot be entered from itself, so the machine goes round through NewEnabled and
    // Zombie to enter it again. The count stays at the 1 from before Clear.
    machine.SetState(DtmState::NewEnabled, false, L"");
    machine.SetState(DtmState::Zombie, false, L"");
    machine.SetState(DtmState::NewCreated, false, L"");
    EXPECT_EQ(1u, kept.calls.size());
}

TEST(StateTracker, LastStateFollowsEveryNotification)
{
    CDTMStateMachine machine;
    RecordingObserver observer;
    machine.GetStateTracker()->Register(DtmState::Running, &observer);
    machine.SetState(DtmState::ExistingCreated, false, L"");
    machine.SetState(DtmState::Running, false, L"");
    ASSERT_EQ(1u, observer.calls.size());
    // The previous state is the one last notified, also when nobody listened to it.
    EXPECT_EQ(DtmState::ExistingCreated, observer.calls[0].previous);
}

// Reads the state from another thread: it finishes only when the state machine's lock is free.
class LockProbingObserver : public IStateObserver {
public:
    explicit LockProbingObserver(CDTMStateMachine& machine) : m_machine(machine) {}
    void OnStateChanged(unsigned long, unsigned long, const _bstr_t&) override
    {
        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // The read runs on a second thread because a lock that lets its owner enter again would
        // not hold up a read made on this one.
        std::thread reader([&] {
            stateSeen = m_machine.GetState();
            SetEvent(done);
        });
        // The wait ends after 10 seconds, so a lock still held shows up as false and not as a test
        // that hangs.
        lockWasFree = WaitForSingleObject(done, 10000) == WAIT_OBJECT_0;
        reader.join(); // a held lock would be released once this observer returns
        // Comes after the join because the reader uses this handle through a reference.
        CloseHandle(done);
    }
    bool lockWasFree = false;
    // Not a state number, so an observer that never ran cannot pass for one that saw the right
    // state.
    unsigned long stateSeen = 0xFFFFFFFF;

private:
    CDTMStateMachine& m_machine;
};

// The state has to be stored before observers are called, and the lock given up by then; otherwise
// an observer waiting for another thread that uses the machine would block.
TEST(StateTracker, ObserversRunAfterTheLockIsReleasedAndSeeTheNewState)
{
    CDTMStateMachine machine;
    LockProbingObserver observer(machine);
    machine.GetStateTracker()->Register(DtmState::NewCreated, &observer);
    machine.SetState(DtmState::NewCreated, false, L"");
    EXPECT_TRUE(observer.lockWasFree);
    EXPECT_EQ(DtmState::NewCreated, observer.stateSeen);
}

// Throws one of four kinds: the project's own exception, a COM error, a standard exception, or a
// plain int that just a catch-all handler can take.
class ThrowingObserver : public IStateObserver {
public:
    enum Kind { Base, Com, Standard, Other };
    explicit ThrowingObserver(Kind kind) : m_kind(kind) {}
    void OnStateChanged(unsigned long, unsigned long, const _bstr_t&) override
    {
        switch (m_kind) {
        case Base:
            throw CBaseException(L"ObserverThrowingBase", static_cast<unsigned short>(531), L"observer details");
        case Com:
            throw _com_error(E_ACCESSDENIED);
        case Standard:
            throw std::runtime_error("observer failed");
        case Other:
            throw 42;
        }
    }

private:
    Kind m_kind;
};

TEST(StateTracker, ThrowingObserversAreLoggedAndSkipped)
{
    LogCapture::Path();
    LogCapture log;
    CDTMStateMachine machine;
    std::atomic<int> sequence{0};
    RecordingObserver before(&sequence), after(&sequence);
    ThrowingObserver base(ThrowingObserver::Base), com(ThrowingObserver::Com),
        standard(ThrowingObserver::Standard), other(ThrowingObserver::Other);
    CStateTracker* tracker = machine.GetStateTracker();
    // The four throwing observers stand between two recording ones, so a call to the last one
    // proves that the loop went on after each exception.
    tracker->Register(DtmState::NewCreated, &before);
    tracker->Register(DtmState::NewCreated, &base);
    tracker->Register(DtmState::NewCreated, &com);
    tracker->Register(DtmState::NewCreated, &standard);
    tracker->Register(DtmState::NewCreated, &other);
    tracker->Register(DtmState::NewCreated, &after);

    EXPECT_NO_THROW(machine.SetState(DtmState::NewCreated, false, L""));
    EXPECT_EQ(DtmState::NewCreated, machine.GetState());
    ASSERT_EQ(1u, before.calls.size());
    ASSERT_EQ(1u, after.calls.size());

    const std::string text = log.Text();
    // One level 1 entry for each throwing observer; the texts below tell the four kinds apart.
    EXPECT_EQ(4u, LogCapture::Count(text, "Level: 1"));
    EXPECT_THAT(text, HasSubstr("ObserverThrowingBase"));
    EXPECT_THAT(text, HasSubstr("observer details"));
    EXPECT_THAT(text, HasSubstr("COM exception"));
    EXPECT_THAT(text, HasSubstr("C++ Exception"));
    EXPECT_THAT(text, HasSubstr("observer failed"));
    EXPECT_THAT(text, HasSubstr("Unhandled Exception"));
    EXPECT_THAT(text, HasSubstr("StateTracker"));
}

// NewCreated -> NewEnabled -> Zombie -> NewCreated is a cycle with no other move among its three
// states, so the successful moves of racing threads must form exactly that path.
TEST(DTMStateMachine, ConcurrentMovesKeepAConsistentState)
{
    CDTMStateMachine machine;
    // Starting in Zombie means that the first successful move can only be the one to NewCreated,
    // which fixes the phase for the arithmetic at the end.
    machine.SetState(DtmState::Zombie, true, L"");
    std::atomic<int> notified{0};
    // The count is atomic because observers run outside the machine's lock, so two threads can be
    // in this method at the same time.
    class CountingObserver : public IStateObserver {
    public:
        explicit CountingObserver(std::atomic<int>& count) : m_count(count) {}
        void OnStateChanged(unsigned long, unsigned long, const _bstr_t&) override { ++m_count; }

    private:
        std::atomic<int>& m_count;
    } counter(notified);
    for (unsigned long state : {DtmState::NewCreated, DtmState::NewEnabled, DtmState::Zombie})
        machine.GetStateTracker()->Register(state, &counter);

    const unsigned long cycle[3] = {DtmState::NewCreated, DtmState::NewEnabled, DtmState::Zombie};
    const int threadCount = 6, attempts = 3000;
    std::array<std::atomic<int>, 3> moved{};
    std::atomic<int> refused{0}, unexpected{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < attempts; ++i) {
                // Threads begin at different points of the cycle: thread 0 tries 0, 1, 2 while
                // thread 1 tries 1, 2, 0. That mixes accepted and refused moves.
                const int target = (i + t) % 3;
                try {
                    machine.SetState(cycle[target], false, L"");
                    ++moved[target];
                } catch (const CBaseException& e) {
                    if (e.GetErrorCode() == 518)
                        ++refused;
                    else
                        ++unexpected;
                } catch (...) {
                    // An exception that left the thread function would end the whole process, so
                    // it is counted here and checked after the join.
                    ++unexpected;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    // Read after all threads are joined, so the three counts are final and belong together.
    const int n0 = moved[0], n1 = moved[1], n2 = moved[2];
    EXPECT_EQ(0, unexpected.load());
    EXPECT_EQ(threadCount * attempts, n0 + n1 + n2 + refused.load());
    // From Zombie the path runs NewCreated, NewEnabled, Zombie, NewCreated, ...
    EXPECT_GE(n0, n1);
    // Along one path the counts can differ by at most one. Seven moves, for example, give 3, 2 and
    // 2.
    EXPECT_GE(n1, n2);
    EXPECT_GE(n2, n0 - 1);
    const int total = n0 + n1 + n2;
    // The last move decides the state: after 7 moves the index is 6 % 3 = 0, NewCreated; after 6
    // moves it is 5 % 3 = 2, Zombie.
    EXPECT_EQ(total == 0 ? DtmState::Zombie : cycle[(total - 1) % 3], machine.GetState());
    EXPECT_EQ(total, notified.load());
    // Without at least one move, the checks above would hold with nothing tested.
    EXPECT_GT(total, 0);
}

} // namespace
