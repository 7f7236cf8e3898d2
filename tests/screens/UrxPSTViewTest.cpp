// The "URX and PST" page through the main control with the fake DTM: the schedule's arithmetic
// and its Apply, the tests it starts and their completions, the graphs, a record of a ".dgn" file
// through the data picker and the order of the friction limits.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <comdef.h>

#include <ctime>
#include <string>

#include "FileDialogAnswerer.h"
#include "ScreenFixture.h"
#include "SignatureFiles.h"
#include "gui/framework/CUIController.h"
#include "gui/screens/CDiagGraph.h"
#include "gui/screens/CUrxPSTDlg.h"
#include "gui/screens/CVelkUrxDataFileSvr.h"
#include "gui/screens/resources/CDlgPickDataResource.h"
#include "platform/activex/AxHostWindow.h"
#include "tests/support/WindowInput.h"

namespace {

using testsupport::ItemText;
using testsupport::SendClicked;

// Runs the page inside the main control while the test plays both the device and the user. A test
// presses a button, checks the operation number written to the fake DTM and that the buttons went
// off, then calls Complete with a result code and checks the texts and the buttons. Dialogs open
// during a click or a completion, so their handlers must be given to m_answerer beforehand. Writes
// and messages pile up over a test, so the expected counts include those of earlier steps.
constexpr long kViewId = 1;
const wchar_t kGraphTitle[] = L"Tav2 URX  - Diagnostic Graph";
const wchar_t kSummaryTitle[] = L"Tav2 URX  - PST Summary";
const wchar_t kPickerTitle[] = L"Select data";

std::time_t Local(int year, int month, int day, int hour, int minute)
{
    std::tm time = {};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    // A negative value lets mktime decide itself whether daylight saving time applies on that
    // date; a fixed 0 would shift summer times by an hour in zones that have it.
    time.tm_isdst = -1;
    return std::mktime(&time);
}

// First row: the planned time is 9 days and 390 minutes after the epoch, and 9 % 7 leaves an
// offset of 2 days 390 minutes, or 54 h 30 min. The plan is 18 h 30 min ahead, so the device
// stands 36 hours into its cycle: 1 day and 720 minutes. In the third row the plan is 78 h 30 min
// ahead, which gives -24 hours, and one cycle of 7 days added makes 6 days.
TEST(UrxPSTSchedule, ThePlanCountsFromTheEpochAndReachesThePlannedTime)
{
    // Local times on both sides: the plan is the same in every time zone.
    const struct {
        std::time_t planned, now;
        long long interval;
        bool planned_ok;
        long long day, minute, cycleDays, cycleMinutes;
    } rows[] = {
        {Local(2006, 1, 10, 6, 30), Local(2006, 1, 9, 12, 0), 7, true, 2, 390, 1, 720},
        {Local(2006, 1, 10, 6, 30), Local(2006, 1, 8, 0, 0), 7, true, 2, 390, 0, 0},
        // Further ahead than the offset: one more cycle.
        {Local(2006, 1, 10, 6, 30), Local(2006, 1, 7, 0, 0), 7, true, 2, 390, 6, 0},
        {Local(2006, 1, 10, 6, 30), Local(2006, 1, 10, 6, 0), 1, true, 0, 390, 0, 360},
        // Before the epoch: the remainder keeps the dividend's sign.
        {Local(2005, 12, 29, 0, 0), Local(2005, 12, 28, 0, 0), 2, true, -1, 0, 0, 0},
        {Local(2006, 1, 10, 6, 30), Local(2006, 1, 9, 12, 0), 0, false, 0, 0, 0, 0},
        {Local(2006, 1, 10, 6, 30), Local(2006, 1, 9, 12, 0), -3, false, 0, 0, 0, 0},
    };
    EXPECT_EQ(Local(2006, 1, 1, 0, 0), CPSTScheduleView::ScheduleEpoch());
    for (const auto& row : rows) {
        CPSTScheduleView::Plan plan;
        ASSERT_EQ(row.planned_ok, CPSTScheduleView::PlanSchedule(row.planned, row.now, row.interval, plan))
            << row.interval;
        // A refused interval is judged by the return value alone; the zeros in those rows are not
        // compared.
        if (!row.planned_ok)
            continue;
        EXPECT_EQ(row.day, plan.dayOffset) << row.now;
        EXPECT_EQ(row.minute, plan.minuteOfDay) << row.now;
        EXPECT_EQ(row.cycleDays, plan.cycleDays) << row.now;
        EXPECT_EQ(row.cycleMinutes, plan.cycleMinutes) << row.now;
    }
}

class UrxPSTView : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterAxHostWindowClass(GuiModule());
        // The flag is kept outside the page, so a test that leaves the limits crossed would block
        // the settings in the next one. TearDown sets it again for the tests of other fixtures.
        SetFrictionLimitsValid(true);
        auto& items = m_fixture.dtm->items;
        items[L"4003"] = L"6";
        items[L"4007"] = L"6";
        // Zero keeps the page from asking questions or showing messages; tests that expect them
        // set this item to 1.
        items[L"20000"] = L"0";
        items[L"16012"] = L"7";
        items[L"16013"] = L"1";
        items[L"16014"] = L"30";
        // The position decides the item: entry i goes to 16000 + i, from 10 in 16000 to 1.5 in
        // 16008. Inserting a value shifts all those behind it.
        const wchar_t* settings[] = {L"10", L"5.0", L"60", L"1.00", L"5", L"1.0", L"5.0", L"2.0", L"1.5"};
        for (int i = 0; i < 9; ++i)
            items[std::to_wstring(16000 + i)] = settings[i];
        items[L"16022"] = L"0";
        for (int item = 16023; item <= 16029; ++item)
            items[std::to_wstring(item)] = L"1.5";
        items[L"16037"] = L"@1.00@0.00@2.00@50.00@3.00@100.00";
        items[L"16038"] = L"@3.50@100.00@2.50@50.00@1.50@0.00";
        items[L"16039"] = L"480";
        for (int item = 16040; item <= 16053; ++item)
            items[std::to_wstring(item)] = L"1";
        ASSERT_TRUE(m_fixture.Open());
        m_view = m_fixture.OpenViewAs<CUrxPSTDlg>(kViewId);
        ASSERT_NE(nullptr, m_view);
        m_window = m_view->GetHwnd();
    }
    void TearDown() override { SetFrictionLimitsValid(true); }
    // Plays the DTM's answer to an operation. A success is 500 plus the operation's number, such
    // as 504 for operation 4; a failure is a negative code whose value names the operation. The
    // pump then runs before the caller looks at the page.
    void Complete(long code, const wchar_t* value = L"")
    {
        m_fixture.dtm->SendUpdate(code, _variant_t(value));
        m_fixture.Pump();
    }
    // True only when all six buttons are enabled. A false result therefore proves that at least
    // one is off, not that all are.
    bool OperationsEnabled()
    {
        for (int item : {IDC_URXPST_PERFORM, IDC_URXPST_APPLY_SCHEDULE, IDC_URXPST_LOADPST, IDC_URXPST_APPLY_SETTINGS,
                         IDC_URXPST_LOADURX, IDC_URXPST_LOADFILE})
            if (!IsWindowEnabled(GetDlgItem(m_window, item)))
                return false;
        return true;
    }
    std::wstring LastWrite(const wchar_t* tag)
    {
        const auto writes = m_fixture.WritesOf(tag);
        // The placeholder makes a missing write show up as a failed comparison; back() on an empty
        // list would be undefined.
        return writes.empty() ? L"<none>" : writes.back().text;
    }

    testsupport::ComApartment m_apartment;
    testscreens::CMainControlFixture m_fixture;
    testgui::CFileDialogAnswerer m_answerer;
    CUrxPSTDlg* m_view = nullptr;
    HWND m_window = nullptr;
};

TEST_F(UrxPSTView, ItsTestsAndLoadsStartAndEndWithTheirCompletions)
{
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(m_window, IDC_URXPST_PST));
    EXPECT_TRUE(OperationsEnabled());
    EXPECT_EQ(L"psi", ItemText(m_window, IDC_URXPST_FRICTION_LOW_UNIT));
    m_fixture.Screenshot(L"screens-urxpst");

    SendClicked(m_window, IDC_URXPST_PERFORM);
    ASSERT_EQ(1u, m_fixture.WritesOf(L"4").size());
    EXPECT_EQ(VT_EMPTY, m_fixture.WritesOf(L"4")[0].type);
    EXPECT_EQ(L"Perform PST, please waiting...", ItemText(m_window, IDC_URXPST_RESULT));
    EXPECT_FALSE(OperationsEnabled());
    bool summary = false;
    // The summary opens while the completion is handled and has to be closed from in here, so the
    // handler is registered before Complete.
    m_answerer.OnDialog(kSummaryTitle, [&](HWND dialog) {
        summary = true;
        SendClicked(dialog, IDOK);
    });
    Complete(504);
    EXPECT_TRUE(summary);
    EXPECT_EQ(0u, ItemText(m_window, IDC_URXPST_RESULT).find(L"PST Passed = Passed\r\nFriction = 1.5 psi"));
    EXPECT_TRUE(OperationsEnabled());

    // Both negative codes end the test as canceled, and the value 3 or 4 names the running
    // operation: TBT or PST.
    const struct {
        bool tbt;
        long code;
        const wchar_t* value;
        const wchar_t* result;
    } rows[] = {
        {true, 503, L"", L"TBT Completed."},
        {true, -6, L"3", L"TBT Canceled."},
        {false, -2, L"4", L"PST Canceled."},
    };
    for (const auto& row : rows) {
        CheckRadioButton(m_window, IDC_URXPST_PST, IDC_URXPST_TBT, row.tbt ? IDC_URXPST_TBT : IDC_URXPST_PST);
        SendClicked(m_window, IDC_URXPST_PERFORM);
        EXPECT_EQ(row.tbt ? L"Perform TBT, please waiting..." : L"Perform PST, please waiting...",
                  ItemText(m_window, IDC_URXPST_RESULT));
        Complete(row.code, row.value);
        EXPECT_EQ(row.result, ItemText(m_window, IDC_URXPST_RESULT)) << row.code;
        EXPECT_TRUE(OperationsEnabled()) << row.code;
    }
    // Only the two TBT rows write item 3; the PST row writes item 4.
    EXPECT_EQ(2u, m_fixture.WritesOf(L"3").size());

    std::wstring group;
    // This handler serves both graphs below. Each one overwrites group, so group must be checked
    // before the next graph opens.
    m_answerer.OnDialog(kGraphTitle, [&](HWND graph) {
        group = ItemText(graph, IDC_DIAGGRAPH_GROUP);
        SendClicked(graph, IDC_DIAGGRAPH_CLOSE);
    });
    SendClicked(m_window, IDC_URXPST_LOADURX);
    EXPECT_EQ(1u, m_fixture.WritesOf(L"33").size());
    EXPECT_FALSE(OperationsEnabled());
    Complete(533);
    EXPECT_EQ(L"Tav2Urx - URX GRAPH", group);

    // The expected line rests on the difference of the two counters: 1000 - 400 = 600 seconds. The
    // items must be in place before the completion, when the page works out the time.
    m_fixture.dtm->items[L"16032"] = L"1000";
    m_fixture.dtm->items[L"16033"] = L"0";
    m_fixture.dtm->items[L"16034"] = L"400";
    SendClicked(m_window, IDC_URXPST_LOADPST);
    EXPECT_EQ(1u, m_fixture.WritesOf(L"27").size());
    // The text shows minutes only, and the minute may turn while the completion runs. The clock is
    // read on both sides, and a line made from either reading passes.
    const std::time_t before = std::time(nullptr);
    Complete(527);
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(L"Tav2Urx - PST GRAPH", group);
    // The stamp below the counter: the test ran 600 seconds before now.
    const std::wstring result = ItemText(m_window, IDC_URXPST_RESULT);
    auto line = [](std::time_t now) {
        const std::time_t then = now - 600;
        wchar_t text[64] = {};
        std::wcsftime(text, 64, L"Performed Time: %Y-%m-%d %H:%M\r\nPST Passed", std::localtime(&then));
        return std::wstring(text);
    };
    EXPECT_TRUE(result.find(line(before)) == 0 || result.find(line(after)) == 0) << result;
    EXPECT_TRUE(OperationsEnabled());
    // The box shows the whole result, its time and every value, without scrolling.
    HWND box = GetDlgItem(m_window, IDC_URXPST_RESULT);
    const LRESULT lines = SendMessageW(box, EM_GETLINECOUNT, 0, 0);
    EXPECT_EQ(9, lines);
    EXPECT_EQ(0, SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0));
    // The position of the last line's first character gives that line's top edge in the box;
    // adding the height of the text gives its bottom edge, which must not pass the client area.
    const LRESULT lastLine = SendMessageW(box, EM_LINEINDEX, lines - 1, 0);
    const LRESULT position = SendMessageW(box, EM_POSFROMCHAR, lastLine, 0);
    TEXTMETRICW metrics = {};
    HDC dc = GetDC(box);
    // A window's DC does not come with the control's own font, so that font is selected before
    // measuring; otherwise the height would belong to another font.
    HGDIOBJ font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(box, WM_GETFONT, 0, 0)));
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, font);
    ReleaseDC(box, dc);
    RECT client = {};
    GetClientRect(box, &client);
    // The vertical position sits in the high word as a signed 16-bit number; the cast keeps the
    // sign of a line above the visible area.
    EXPECT_LE(static_cast<short>(HIWORD(position)) + metrics.tmHeight, client.bottom) << result;
}

// The page waits for its own PST: a failure of another operation (a poll behind it in the DTM's
// queue, a refused cancel) does not give its operation buttons back; the failure of its own does.
TEST_F(UrxPSTView, OnlyTheFailureOfItsOwnOperationGivesTheButtonsBack)
{
    // The value, not the code alone, tells whose failure it is: 24 and 23 are other operations, 4
    // is the PST that the page started.
    const struct {
        long code;
        const wchar_t* value;
        bool ends;
    } rows[] = {{-1, L"24", false}, {-1, L"23", false}, {-6, L"4", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        CheckRadioButton(m_window, IDC_URXPST_PST, IDC_URXPST_TBT, IDC_URXPST_PST);
        SendClicked(m_window, IDC_URXPST_PERFORM);
        ASSERT_TRUE(m_fixture.Controller().IsOperationPending());
        Complete(row.code, row.value);
        EXPECT_EQ(!row.ends, m_fixture.Controller().IsOperationPending());
        EXPECT_EQ(row.ends, OperationsEnabled());
        EXPECT_EQ(row.ends ? L"PST Canceled." : L"Perform PST, please waiting...", ItemText(m_window, IDC_URXPST_RESULT));
        // Ends the PST that is still pending, so that the next row starts with its buttons
        // enabled.
        if (!row.ends)
            Complete(-6, L"4");
    }
}

TEST_F(UrxPSTView, ARecordOfAFileIsPickedIntoTheGraph)
{
    const std::wstring folder = testsupport::MakeTempFolder(L"UrxPSTView");
    const std::wstring file = folder + L"\\signatures.dgn";
    // A file left by an earlier run would add records, and the picker is expected to list exactly
    // one.
    DeleteFileW(file.c_str());
    {
        // The block ends the writer's life before the page opens the same file. The id is written
        // ahead of the record because a reader checks it before it lists anything.
        CVelkUrxDataFileSvr server;
        server.SetFilePath(file.c_str());
        server.OpenFile(CVelkUrxDataFileSvr::OpenMode::Save);
        server.WriteFileId();
        CVelkUrxDataFileSvr::RecordValues values = {77, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 500, 12, 3, 3};
        server.WriteRecord(0, L"PSTRUN", values, {100, 50, 0}, {3.5f, 2.5f, 1.5f}, {0, 50, 100}, {1, 2, 3});
    }
    m_answerer.SetPath(file);
    int rows = 0;
    // Row 0 is the only record. The script stores the row count through the reference, so rows
    // must live until the click below has returned.
    m_answerer.OnDialog(kPickerTitle, testgui::PickSignatureRow(0, rows));
    std::wstring group;
    m_answerer.OnDialog(kGraphTitle, [&](HWND graph) {
        group = ItemText(graph, IDC_DIAGGRAPH_GROUP);
        SendClicked(graph, IDC_DIAGGRAPH_CLOSE);
    });
    // This one click runs the whole chain before it returns: the file dialog, the picker and the
    // graph, each answered by what was set up above.
    SendClicked(m_window, IDC_URXPST_LOADFILE);
    EXPECT_EQ(1, rows);
    EXPECT_EQ(L"Tav2Urx - PST GRAPH", group);
    EXPECT_TRUE(m_answerer.Messages().empty());
}

TEST_F(UrxPSTView, TheScheduleIsAppliedOnlyWithAnIntervalOfADayOrMore)
{
    // A planned time in the past, no dialogs: now plus a second, without a question.
    SYSTEMTIME past = {2020, 1, 0, 1, 0, 0, 0, 0};
    DateTime_SetSystemtime(GetDlgItem(m_window, IDC_URXPST_PICKER), GDT_VALID, &past);
    const std::time_t before = std::time(nullptr);
    SendClicked(m_window, IDC_URXPST_APPLY_SCHEDULE);
    ASSERT_EQ(1u, m_fixture.WritesOf(L"19").size());
    EXPECT_FALSE(OperationsEnabled());
    SYSTEMTIME shown = {};
    DateTime_GetSystemtime(GetDlgItem(m_window, IDC_URXPST_PICKER), &shown);
    EXPECT_GE(shown.wYear, 2026);
    // Planned a second from now: the device stands a second before its offset.
    for (const wchar_t* tag : {L"16015", L"16016", L"16030", L"16031"})
        ASSERT_EQ(1u, m_fixture.WritesOf(tag).size()) << tag;
    EXPECT_EQ(VT_INT, m_fixture.WritesOf(L"16015")[0].type);
    CPSTScheduleView::Plan plan;
    // The expected plan uses the clock read before the click and the interval 7 from item 16012.
    CPSTScheduleView::PlanSchedule(before + 1, before, 7, plan);
    EXPECT_EQ(std::to_wstring(plan.dayOffset), LastWrite(L"16015"));
    const long long minute = std::stoll(LastWrite(L"16016"));
    // The minute may turn between the two clock readings, so the next one passes as well; the
    // modulo lets 1439 be followed by 0.
    EXPECT_TRUE(minute == plan.minuteOfDay || minute == (plan.minuteOfDay + 1) % 1440) << minute;
    // The device's place in its cycle comes from the clock read again after those writes: a second
    // before the planned time, or later when the clock ticked on meanwhile (a loaded machine).
    const std::time_t planned = CPSTScheduleView::FromSystemTime(shown);
    bool placed = false;
    // Tries the clock readings from one second before the planned time (ahead = 1) to ten seconds
    // after it (ahead = -10) and stops at the first whose days and minutes both match the writes.
    for (int ahead = 1; ahead >= -10 && !placed; --ahead) {
        CPSTScheduleView::Plan cycle;
        CPSTScheduleView::PlanSchedule(planned, planned - ahead, 7, cycle);
        placed = std::to_wstring(cycle.cycleDays) == LastWrite(L"16030") &&
                 std::to_wstring(cycle.cycleMinutes) == LastWrite(L"16031");
    }
    EXPECT_TRUE(placed) << LastWrite(L"16030") << L" days " << LastWrite(L"16031") << L" minutes";
    Complete(519);
    EXPECT_EQ(L"0", LastWrite(L"16036"));
    EXPECT_TRUE(OperationsEnabled());

    // The device's interval below a day: nothing is sent, the buttons come back, a message with dialogs.
    const struct {
        const wchar_t* interval;
        const wchar_t* dialogs;
        size_t messages;
    } rows[] = {{L"0", L"0", 0}, {L"-2", L"1", 1}, {L"0", L"1", 2}};
    for (const auto& row : rows) {
        m_fixture.dtm->items[L"16012"] = row.interval;
        m_fixture.dtm->items[L"20000"] = row.dialogs;
        SendClicked(m_window, IDC_URXPST_APPLY_SCHEDULE);
        EXPECT_EQ(1u, m_fixture.WritesOf(L"19").size()) << row.interval;
        EXPECT_EQ(1u, m_fixture.WritesOf(L"16015").size()) << row.interval;
        EXPECT_TRUE(OperationsEnabled()) << row.interval;
        EXPECT_EQ(row.messages, m_answerer.Messages().size()) << row.interval;
    }
    EXPECT_EQ(L"The PST interval must be at least 1 day.", m_answerer.Messages().back());
}

// With dialogs a plan in the past asks first: No sends nothing and gives the buttons back, Yes
// plans now plus a second and shows it.
TEST_F(UrxPSTView, APastPlanIsSentAsNowOnlyWhenTheUserSaysYes)
{
    m_fixture.dtm->items[L"20000"] = L"1";
    // The picker offers nothing before the page was shown; time has overtaken a plan without it.
    SendMessageW(GetDlgItem(m_window, IDC_URXPST_PICKER), DTM_SETRANGE, 0, 0);
    const struct {
        int answer;
        size_t sent;
    } rows[] = {{IDNO, 0}, {IDYES, 1}};
    for (const auto& row : rows) {
        SYSTEMTIME past = {2020, 1, 0, 1, 0, 0, 0, 0};
        DateTime_SetSystemtime(GetDlgItem(m_window, IDC_URXPST_PICKER), GDT_VALID, &past);
        m_answerer.SetMessageAnswer(row.answer);
        const size_t asked = m_answerer.Messages().size();
        const std::time_t before = std::time(nullptr);
        SendClicked(m_window, IDC_URXPST_APPLY_SCHEDULE);
        const std::time_t after = std::time(nullptr);
        ASSERT_EQ(asked + 1, m_answerer.Messages().size()) << row.answer;
        EXPECT_EQ(L"The selected next PST time has been past. \r\nDo you want set the Next PST to CURRENT?",
                  m_answerer.Messages().back());
        EXPECT_EQ(row.sent, m_fixture.WritesOf(L"19").size()) << row.answer;
        for (const wchar_t* tag : {L"16015", L"16016", L"16030", L"16031"})
            EXPECT_EQ(row.sent, m_fixture.WritesOf(tag).size()) << tag << " " << row.answer;
        EXPECT_EQ(row.sent == 0, OperationsEnabled()) << row.answer;
        SYSTEMTIME shown = {};
        DateTime_GetSystemtime(GetDlgItem(m_window, IDC_URXPST_PICKER), &shown);
        const std::time_t planned = CPSTScheduleView::FromSystemTime(shown);
        if (row.sent) {
            // The page reads the clock somewhere between before and after and adds one second, so
            // the planned time must lie between the two readings, each plus one.
            EXPECT_GE(planned, before + 1);
            EXPECT_LE(planned, after + 1);
            Complete(519);
            EXPECT_TRUE(OperationsEnabled());
        } else {
            // After No the picker still shows the time the user chose.
            EXPECT_EQ(2020, shown.wYear);
        }
    }
}

TEST_F(UrxPSTView, CrossedFrictionLimitsCountOnceAndBlockTheSettings)
{
    const struct {
        const wchar_t* low;
        const wchar_t* high;
        size_t writes;
        const wchar_t* last;
        bool valid;
    } rows[] = {
        {L"10", L"10", 1, L"1", false},
        {L"10", L"9", 1, L"1", false},
        {L"10", L"12", 2, L"-1", true},
        {L"10", L"12", 2, L"-1", true},
    };
    for (const auto& row : rows) {
        SetDlgItemTextW(m_window, IDC_URXPST_FRICTION_LOW, row.low);
        SetDlgItemTextW(m_window, IDC_URXPST_FRICTION_HIGH, row.high);
        // The check is called directly once both fields are filled, so each row is one look at a
        // finished pair.
        m_view->CheckFrictionOrder();
        EXPECT_EQ(row.writes, m_fixture.WritesOf(L"15001").size()) << row.high;
        EXPECT_EQ(row.last, LastWrite(L"15001")) << row.high;
        EXPECT_EQ(row.valid, AreFrictionLimitsValid()) << row.high;
        if (row.valid)
            continue;
        // While the limits are crossed, operation 30 must not start; the same call after the loop,
        // with 10 and 12, sends it once.
        m_view->ApplySettings();
        EXPECT_TRUE(m_fixture.WritesOf(L"30").empty());
    }
    m_view->ApplySettings();
    EXPECT_EQ(1u, m_fixture.WritesOf(L"30").size());
    EXPECT_FALSE(OperationsEnabled());
    Complete(530);
    EXPECT_TRUE(OperationsEnabled());
}

TEST_F(UrxPSTView, TheSettingsFollowTheDevicePressureUnit)
{
    // SetUp opened the page with unit 6, psi. The new unit takes effect with completion 502, which
    // relabels the five pressure fields.
    m_fixture.dtm->items[L"4003"] = L"7";
    Complete(502);
    EXPECT_EQ(7, m_view->GetPressureUnit());
    for (int unit : {IDC_URXPST_MINPRESSURE_UNIT, IDC_URXPST_FRICTION_LOW_UNIT, IDC_URXPST_FRICTION_HIGH_UNIT,
                     IDC_URXPST_BREAKOUT_UNIT, IDC_URXPST_DROOP_UNIT})
        EXPECT_EQ(L"bar", ItemText(m_window, unit)) << unit;
}

} // namespace
