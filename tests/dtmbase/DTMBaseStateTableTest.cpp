// Every FDT method of the DTM object called in every one of the twelve DTM states: a refused
// state answers the method's failure value and logs the refusal by condition and state name, an
// allowed state does the work; no cell may crash. The allowed states come from the state
// machine's own table in the test data.
#include "DTMBaseTestSupport.h"

#include <array>
#include <fstream>
#include <functional>
#include <regex>

namespace {

using namespace dtmbasetest;

// A state's number doubles as its index into a row's cells, so valid numbers run from 0 to 11. The
// table reader and the test's parameter range both take their limit from here.
const int StateCount = 12;

// The condition table: for each condition, its name and whether each state allows it.
struct ConditionRow {
    // The text between the quotes in the table. The test searches the log for it when a state
    // refuses a call, so it must match the logged wording exactly.
    std::string name;
    // Starts as false throughout, so a row with fewer than twelve marks counts as refused in the
    // states left over.
    std::array<bool, StateCount> allowed{};
};

// Rows are stored in file order. The number in a row's first column is matched but not used, so a
// condition index is the row's zero-based position in the file. If the file can't be opened the
// result is empty, which the size check in the test reports.
std::vector<ConditionRow> LoadConditions()
{
    std::ifstream in(testsupport::TestDataPath(L"dtmbase\\StateConditions.txt").c_str());
    std::vector<ConditionRow> rows;
    // Accepts a number, a quoted name and the remaining cells, so headings, separators and prose
    // lines are passed over. Static, so the pattern is compiled once.
    static const std::regex row(R"(^\|\s*(\d+)\s*\|\s*\"([^\"]+)\"\s*\|(.*)$)");
    std::string line;
    while (std::getline(in, line)) {
        std::smatch match;
        if (!std::regex_search(line, match, row))
            continue;
        ConditionRow condition;
        condition.name = match[2];
        const std::string cells = match[3];
        int state = 0;
        // Only x and the dot fill a cell; bars and blanks are skipped and marks after the twelfth
        // are ignored. For the cells " x | . | x |" this sets allowed[0] to true, allowed[1] to
        // false and allowed[2] to true, and 3 to 11 stay false.
        for (char c : cells) {
            if ((c == 'x' || c == '.') && state < StateCount)
                condition.allowed[state++] = c == 'x';
        }
        rows.push_back(condition);
    }
    return rows;
}

// Reads the file on first use and keeps the rows for the rest of the run, so the twelve state
// tests share one copy.
const std::vector<ConditionRow>& Conditions()
{
    static const std::vector<ConditionRow> conditions = LoadConditions();
    return conditions;
}

// How a method answers: a VARIANT_BOOL, an HRESULT alone (E_FAIL when refused), a text (empty
// when refused), or, for the methods that no state refuses, only that the call succeeds.
enum class Answer { Flag, Hresult, Text, Unconditional };

// What one call produced, in a single shape for the different kinds of answer. The test reads only
// the fields that belong to the method's Answer.
struct Outcome {
    // Starts as a value that no branch of the test accepts, so a result that is never filled in
    // shows up as a failure.
    HRESULT hr = E_UNEXPECTED;
    VARIANT_BOOL flag = VARIANT_FALSE;
    std::wstring text;
};

class StateTable;

// One row of the method list. The name appears in failure traces and is also how the test finds
// the PrepareToRelease row.
struct MethodCase {
    const char* name;
    // Index into Conditions(). The value -1 may stand only beside Answer::Unconditional, because
    // the other answers use it as an index without checking.
    int condition;  // -1: none
    Answer answer;
    std::function<Outcome(StateTable&)> call;
};

// The parameter is the state number. The helpers are public because the lambdas in Methods call
// them from outside the class.
class StateTable : public DtmFixture, public ::testing::WithParamInterface<int> {
public:
    // A configured DTM with a saved data set, its functions read and its parameter document
    // taken, then moved by force into the state under test.
    void Prepare(unsigned long state)
    {
        // The functions, parameters and saved stream are all taken while the DTM is still
        // configured, since the state under test may refuse those very calls.
        MakeConfigured();
        OutText functions;
        ASSERT_EQ(S_OK, m_dtm->GetFunctions(B(OperationPhaseDocument()), &functions));
        OutText parameters;
        ASSERT_EQ(S_OK, As<IDtmParameter>()->GetParameters(B(L"/"), &parameters));
        // Kept so that the SetParameters case can hand back a document this same DTM produced.
        m_parameters = parameters.Str();
        m_saved = MemoryStream();
        ASSERT_EQ(S_OK, As<IPersistStreamInit>()->Save(m_saved, FALSE));
        // Save leaves the stream position behind the written data; without the rewind, Load would
        // start reading at the end.
        Rewind(m_saved);
        m_device->SetState(state, true, _bstr_t(L""));
        // A failed assertion here leaves only this helper, so the caller has to check
        // HasFatalFailure before going on.
        ASSERT_EQ(state, State());
    }

    Outcome Flag(const std::function<HRESULT(VARIANT_BOOL*)>& call)
    {
        Outcome outcome;
        // A refusing method has to write VARIANT_FALSE itself; one that leaves the flag alone
        // fails the comparison for a refused state.
        outcome.flag = VARIANT_TRUE;  // must be overwritten
        outcome.hr = call(&outcome.flag);
        return outcome;
    }
    Outcome Text(const std::function<HRESULT(BSTR*)>& call)
    {
        Outcome outcome;
        OutText text;
        outcome.hr = call(&text);
        outcome.text = text.Str();
        return outcome;
    }
    // Leaves flag and text at their defaults, which the test doesn't read for Hresult and
    // Unconditional answers.
    static Outcome Hr(HRESULT hr)
    {
        Outcome outcome;
        outcome.hr = hr;
        return outcome;
    }

    // The frame's end of a cell's DTM, from whatever state the call left it in (moved by force
    // to one that allows PrepareToRelease when needed): PrepareToRelease, the release from the
    // message loop, and the frame's last reference, after which the object must be gone.
    void ReleaseCell(int livingBefore, int releaseCondition)
    {
        // Counted before pumping, so a notification still waiting in the message loop shows up as
        // an increase and PrepareToRelease isn't called a second time.
        const size_t notified = FrameCalls(L"IDtmEvents::OnPreparedToRelease");
        frame::CTestFrame::PumpPending();
        // The cell's own call may have started the release already.
        if (FrameCalls(L"IDtmEvents::OnPreparedToRelease") == notified) {
            // A refused PrepareToRelease would answer VARIANT_FALSE and fail the assertion below,
            // so the state is changed first where the table forbids the call.
            if (!Conditions()[releaseCondition].allowed[State()])
                m_device->SetState(DtmState::Configured, true, _bstr_t(L""));
            VARIANT_BOOL result = VARIANT_FALSE;
            ASSERT_EQ(S_OK, m_dtm->PrepareToRelease(&result));
            ASSERT_EQ(VARIANT_TRUE, result);
            // The frame's log keeps the notifications of earlier cells too, so the wait is for one
            // more than the count taken at the start.
            ASSERT_TRUE(PumpUntilFrameCall(L"IDtmEvents::OnPreparedToRelease", notified + 1));
        }
        m_dtm.Release();
        // This plain pointer refers to the object just released, so it must not be used until the
        // next Create sets it again.
        m_device = nullptr;
        frame::CTestFrame::PumpPending();
        EXPECT_EQ(livingBefore, testdtm::LiveDevices());
    }

    std::wstring m_parameters;
    CComPtr<IStream> m_saved;
};

// Every entry runs against a DTM of its own, so the order here has no effect. Methods may share a
// condition: GetParameters and SetParameters both use 24, GetActiveXGuid and GetActiveXProgId both
// use 15.
const MethodCase Methods[] = {
    // IDtm
    {"Environment", 3, Answer::Flag,
     [](StateTable& t) {
         return t.Flag([&](VARIANT_BOOL* r) { return t.m_dtm->Environment(B(L"SYS"), t.m_frame.ContainerInterface(), r); });
     }},
    {"InitNew", 4, Answer::Flag,
     [](StateTable& t) { return t.Flag([&](VARIANT_BOOL* r) { return t.m_dtm->InitNew(B(DeviceTypeDocument()), r); }); }},
    {"Config", 5, Answer::Flag,
     [](StateTable& t) {
         return t.Flag([&](VARIANT_BOOL* r) { return t.m_dtm->Config(B(UserInformation(L"operator")), r); });
     }},
    {"SetCommunication", 6, Answer::Flag,
     [](StateTable& t) {
         return t.Flag([&](VARIANT_BOOL* r) { return t.m_dtm->SetCommunication(FrameChannel::Create(), r); });
     }},
    {"ReleaseCommunication", 7, Answer::Flag,
     [](StateTable& t) { return t.Flag([&](VARIANT_BOOL* r) { return t.m_dtm->ReleaseCommunication(r); }); }},
    {"PrepareToDelete", 8, Answer::Flag,
     [](StateTable& t) { return t.Flag([&](VARIANT_BOOL* r) { return t.m_dtm->PrepareToDelete(r); }); }},
    {"PrepareToRelease", 9, Answer::Flag,
     [](StateTable& t) { return t.Flag([&](VARIANT_BOOL* r) { return t.m_dtm->PrepareToRelease(r); }); }},
    {"SetLanguage", 10, Answer::Flag,
     [](StateTable& t) { return t.Flag([&](VARIANT_BOOL* r) { return t.m_dtm->SetLanguage(1031, r); }); }},
    {"InvokeFunctionRequest", 11, Answer::Flag,
     [](StateTable& t) {
         return t.Flag([&](VARIANT_BOOL* r) {
             return t.m_dtm->InvokeFunctionRequest(B(L"{cell}"), B(FunctionCall(testdtm::kCommandFunction)), r);
         });
     }},
    {"PrepareToReleaseCommunication", 12, Answer::Flag,
     [](StateTable& t) { return t.Flag([&](VARIANT_BOOL* r) { return t.m_dtm->PrepareToReleaseCommunication(r); }); }},
    {"PrivateDialogEnabled", 13, Answer::Flag,
     [](StateTable& t) { return t.Flag([&](VARIANT_BOOL* r) { return t.m_dtm->PrivateDialogEnabled(VARIANT_TRUE, r); }); }},
    {"GetFunctions", 14, Answer::Text,
     [](StateTable& t) { return t.Text([&](BSTR* f) { return t.m_dtm->GetFunctions(B(OperationPhaseDocument()), f); }); }},
    // IDtm2
    {"Environment2", 43, Answer::Flag,
     [](StateTable& t) {
         return t.Flag([&](VARIANT_BOOL* r) {
             return t.As<IDtm2>()->Environment2(B(L"SYS"), t.m_frame.ContainerInterface(), B(L""), r);
         });
     }},
    {"SetSystemGuiLabel", 44, Answer::Flag,
     [](StateTable& t) { return t.Flag([&](VARIANT_BOOL* r) { return t.As<IDtm2>()->SetSystemGuiLabel(B(L"L"), r); }); }},
    // IPersistStreamInit
    {"GetClassID", -1, Answer::Unconditional,
     [](StateTable& t) {
         CLSID id = GUID_NULL;
         return StateTable::Hr(t.As<IPersistStreamInit>()->GetClassID(&id));
     }},
    {"IsDirty", -1, Answer::Unconditional,
     [](StateTable& t) {
         const HRESULT hr = t.As<IPersistStreamInit>()->IsDirty();
         // IsDirty answers S_OK for changed and S_FALSE for unchanged data. Both are successes, so
         // they are folded into S_OK while real errors pass through.
         return StateTable::Hr(hr == S_FALSE ? S_OK : hr);
     }},
    {"Load", 1, Answer::Hresult, [](StateTable& t) { return StateTable::Hr(t.As<IPersistStreamInit>()->Load(t.m_saved)); }},
    {"Save", 2, Answer::Hresult,
     [](StateTable& t) { return StateTable::Hr(t.As<IPersistStreamInit>()->Save(MemoryStream(), TRUE)); }},
    {"GetSizeMax", -1, Answer::Unconditional,
     [](StateTable& t) {
         ULARGE_INTEGER size = {};
         return StateTable::Hr(t.As<IPersistStreamInit>()->GetSizeMax(&size));
     }},
    {"InitNew (IPersistStreamInit)", 0, Answer::Hresult,
     [](StateTable& t) { return StateTable::Hr(t.As<IPersistStreamInit>()->InitNew()); }},
    // IDtmParameter
    {"GetParameters", 24, Answer::Text,
     [](StateTable& t) { return t.Text([&](BSTR* d) { return t.As<IDtmParameter>()->GetParameters(B(L"/"), d); }); }},
    {"SetParameters", 24, Answer::Flag,
     [](StateTable& t) {
         return t.Flag([&](VARIANT_BOOL* r) { return t.As<IDtmParameter>()->SetParameters(B(L"/"), B(t.m_parameters), r); });
     }},
    // IDtmInformation, IDtmInformation2
    {"GetInformation", 20, Answer::Text,
     [](StateTable& t) { return t.Text([&](BSTR* d) { return t.As<IDtmInformation>()->GetInformation(d); }); }},
    {"GetDeviceIdentificationInformation", 45, Answer::Text,
     [](StateTable& t) {
         return t.Text([&](BSTR* d) {
             return t.As<IDtmInformation2>()->GetDeviceIdentificationInformation(B(DeviceTypeDocument()), B(kHartProtocol), d);
         });
     }},
    // IDtmActiveXInformation
    {"GetActiveXGuid", 15, Answer::Text,
     [](StateTable& t) {
         return t.Text([&](BSTR* d) {
             return t.As<IDtmActiveXInformation>()->GetActiveXGuid(B(FunctionCall(testdtm::kViewFunction)), d);
         });
     }},
    {"GetActiveXProgId", 15, Answer::Text,
     [](StateTable& t) {
         return t.Text([&](BSTR* d) {
             return t.As<IDtmActiveXInformation>()->GetActiveXProgId(B(FunctionCall(testdtm::kViewFunction)), d);
         });
     }},
    // IFdtEvents
    {"OnChildParameterChanged", -1, Answer::Unconditional,
     [](StateTable& t) { return StateTable::Hr(t.As<IFdtEvents>()->OnChildParameterChanged(B(L"CHILD"))); }},
    {"OnParameterChanged", -1, Answer::Unconditional,
     [](StateTable& t) { return StateTable::Hr(t.As<IFdtEvents>()->OnParameterChanged(B(L"SYS"), B(L"<FDT/>"))); }},
    {"OnLockDataSet", -1, Answer::Unconditional,
     [](StateTable& t) { return StateTable::Hr(t.As<IFdtEvents>()->OnLockDataSet(B(L"SYS"), B(L"Ann"))); }},
    {"OnUnlockDataSet", -1, Answer::Unconditional,
     [](StateTable& t) {
         VARIANT_BOOL r = VARIANT_TRUE;
         const HRESULT hr = t.As<IFdtEvents>()->OnUnlockDataSet(B(L"SYS"), B(L"Ann"), &r);
         // This call answers with a flag as well as an HRESULT. A flag other than VARIANT_TRUE
         // becomes E_UNEXPECTED, so the plain S_OK check covers both.
         return StateTable::Hr(r == VARIANT_TRUE ? hr : E_UNEXPECTED);
     }},
    // IDTMBaseServices: the controls may call in any state
    {"GetDTMInfo", -1, Answer::Unconditional,
     [](StateTable& t) {
         OutText info;
         return StateTable::Hr(t.As<IDTMBaseServices>()->GetDTMInfo(&info));
     }},
    {"GetVersionInfo", -1, Answer::Unconditional,
     [](StateTable& t) {
         OutText info;
         return StateTable::Hr(t.As<IDTMBaseServices>()->GetVersionInfo(&info));
     }},
};

TEST_P(StateTable, EveryMethodAnswersByTheConditionTable)
{
    const int state = GetParam();
    const std::string stateName = static_cast<const char*>(CDTMStateMachine::GetStateName(state));
    // Guards the indexing below against a missing or shortened table; the highest condition that
    // Methods uses is 45.
    ASSERT_EQ(58u, Conditions().size());
    int releaseCondition = -1;
    for (const MethodCase& method : Methods)
        if (std::string(method.name) == "PrepareToRelease")
            releaseCondition = method.condition;
    // The index stays at -1 if no entry carries that name, and ReleaseCell would then index
    // outside the table.
    ASSERT_GE(releaseCondition, 0);
    for (const MethodCase& method : Methods) {
        SCOPED_TRACE(std::string(method.name) + " in " + stateName);
        // Taken before Prepare creates the cell's device, so ReleaseCell can expect exactly this
        // number again at the end.
        const int living = testdtm::LiveDevices();
        Prepare(state);
        if (HasFatalFailure())
            return;
        LogCapture log;
        const Outcome outcome = method.call(*this);
        // The refusal is read from the log separately from the returned value, so a method that
        // fails for some other reason isn't mistaken for a refused one.
        const bool rejected = log.Text().find("Operation rejected by the state machine") != std::string::npos;
        if (method.answer == Answer::Unconditional) {
            // No state refuses these.
            EXPECT_EQ(S_OK, outcome.hr) << log.Text();
            EXPECT_FALSE(rejected) << log.Text();
        } else {
            const ConditionRow& condition = Conditions()[method.condition];
            // For Environment in state 5 this reads Conditions()[3].allowed[5].
            const bool allowed = condition.allowed[state];
            if (method.answer == Answer::Flag) {
                // A refused flag method still returns S_OK; the refusal shows only in the flag.
                EXPECT_EQ(S_OK, outcome.hr);
                EXPECT_EQ(allowed ? VARIANT_TRUE : VARIANT_FALSE, outcome.flag) << log.Text();
            } else if (method.answer == Answer::Hresult) {
                EXPECT_EQ(allowed ? S_OK : E_FAIL, outcome.hr) << log.Text();
            } else {
                EXPECT_EQ(S_OK, outcome.hr);
                EXPECT_EQ(allowed, !outcome.text.empty()) << log.Text();
            }
            // Checks both directions: a refused call must log the rejection and an allowed call
            // must not.
            EXPECT_EQ(!allowed, rejected) << log.Text();
            if (!allowed) {
                // Condition "A" refused in state "B" must be logged as "A [State:B]".
                const std::string refusal = condition.name + " [State:" + stateName + "]";
                EXPECT_NE(std::string::npos, log.Text().find(refusal)) << log.Text();
            }
        }
        ReleaseCell(living, releaseCondition);
        if (HasFatalFailure())
            return;
    }
}

// The upper bound is excluded, giving states 0 to 11. Each state is a test of its own, so a fatal
// failure in one leaves the others to run.
INSTANTIATE_TEST_SUITE_P(AllStates, StateTable, ::testing::Range(0, StateCount));

} // namespace
