// The "URX Setup" page in the main control with the fake DTM: the schedule's arithmetic and its
// Apply (a planned time in the past, an interval below one day), the settings' Apply with invalid
// fields and crossed friction limits, the friction pair check, the PST triggers that only Setup
// mode allows, the pressure unit and the completions.
#include "ValveScreensTestSupport.h"

#include <ctime>

#include "DialogAnswerer.h"
#include "gui/screens/CUrxSetupDlg.h"

namespace {

using valvescreens::Click;
using valvescreens::Enabled;
using valvescreens::Leave;
using valvescreens::TypeAndLeave;

constexpr long kViewId = 6;

std::time_t Local(int year, int month, int day, int hour, int minute)
{
    std::tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_isdst = -1;
    return std::mktime(&fields);
}

SYSTEMTIME PickerTime(std::time_t t)
{
    const std::tm local = *std::localtime(&t);
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(local.tm_year + 1900);
    st.wMonth = static_cast<WORD>(local.tm_mon + 1);
    st.wDay = static_cast<WORD>(local.tm_mday);
    st.wHour = static_cast<WORD>(local.tm_hour);
    st.wMinute = static_cast<WORD>(local.tm_min);
    return st;
}

// Planned 2006-01-10 06:30 (9 days 6 h 30 min after the schedule's epoch), interval 7 days: the
// offset is 2 days at minute 390; where the device stands now depends on how far ahead the plan is.
TEST(PSTScheduleArithmetic, OffsetsOfThePlannedTime)
{
    const std::time_t planned = Local(2006, 1, 10, 6, 30);
    const struct {
        std::time_t now;
        long interval;
        long long day, minute, cycleDays, cycleMinutes;
    } rows[] = {
        {Local(2006, 1, 9, 12, 0), 7, 2, 390, 1, 720},  // 18 h 30 min ahead
        {Local(2006, 1, 8, 0, 0), 7, 2, 390, 0, 0},     // exactly the offset ahead
        {Local(2006, 1, 7, 0, 0), 7, 2, 390, 6, 0},     // further ahead than the offset: one cycle on
        {Local(2006, 1, 10, 6, 0), 1, 0, 390, 0, 360},  // daily
        {Local(2006, 1, 9, 12, 0), 365, 9, 390, 8, 720},
    };
    for (const auto& row : rows) {
        CPSTScheduleView::Plan offsets;
        ASSERT_TRUE(CPSTScheduleView::PlanSchedule(planned, row.now, row.interval, offsets));
        EXPECT_EQ(row.day, offsets.dayOffset) << row.interval;
        EXPECT_EQ(row.minute, offsets.minuteOfDay) << row.interval;
        EXPECT_EQ(row.cycleDays, offsets.cycleDays) << row.interval;
        EXPECT_EQ(row.cycleMinutes, offsets.cycleMinutes) << row.interval;
    }
    EXPECT_EQ(Local(2006, 1, 1, 0, 0), CPSTScheduleView::ScheduleEpoch());
}

class UrxSetup : public valvescreens::ViewFixture<CUrxSetupDlg> {
protected:
    void SetUp() override
    {
        SetFrictionLimitsValid(true);
        auto& items = m_main.dtm->items;
        const wchar_t* values[] = {L"10", L"20", L"60", L"1.5", L"5", L"2", L"8", L"3", L"1", L"1", L"0", L"1", L"7"};
        for (int i = 0; i < 13; ++i)
            items[std::to_wstring(16000 + i)] = values[i];
        items[L"16013"] = L"2";
        items[L"16014"] = L"90";
        items[L"16018"] = L"1";
        items[L"16020"] = L"0";
        items[L"16021"] = L"1";
        items[L"4003"] = L"6";
    }
    void TearDown() override { SetFrictionLimitsValid(true); }
    std::wstring OperationMarks() { return Marks({202, IDC_URXSETUP_APPLY_SCHEDULE, IDC_URXSETUP_APPLY_SETTINGS}); }
    std::wstring TriggerMarks()
    {
        return Marks({IDC_URXSETUP_TRIGGER_AI, IDC_URXSETUP_TRIGGER_BUTTONS, IDC_URXSETUP_TRIGGER_HART});
    }
    void Plan(std::time_t t)
    {
        SYSTEMTIME st = PickerTime(t);
        SendMessageW(Item(IDC_URXSETUP_PICKER), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    }
    long WrittenInt(const wchar_t* tag)
    {
        const auto writes = WritesOf(tag);
        return writes.empty() ? -99999 : std::stol(writes.back().text);
    }
};

TEST_F(UrxSetup, ShowsTheScheduleTriggersAndSettings)
{
    ASSERT_NO_FATAL_FAILURE(OpenView(kViewId));
    EXPECT_EQ(L"10", ItemText(IDC_URXSETUP_TRAVEL));
    EXPECT_EQ(L"2", ItemText(IDC_URXSETUP_FRICTION_LOW));
    EXPECT_EQ(L"7", ItemText(IDC_URXSETUP_INTERVAL));
    EXPECT_EQ(L"psi", ItemText(IDC_URXSETUP_DROOP_UNIT));
    EXPECT_EQ(CPSTScheduleView::FormatDateTime(std::time(nullptr) + 2 * 86400 + 90 * 60), _bstr_t(ItemText(IDC_URXSETUP_NEXT_PST).c_str()));
    const HWND view = m_view->GetHwnd();
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(view, IDC_URXSETUP_TRIGGER_AI));
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(view, IDC_URXSETUP_TRIGGER_BUTTONS));
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(view, IDC_URXSETUP_TRIGGER_HART));
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(view, IDC_URXSETUP_ENABLE_SCHEDULE));
    EXPECT_EQ(L"xxx", OperationMarks());
    EXPECT_EQ(L"xxx", TriggerMarks());
    EXPECT_EQ(1, m_view->GetRequiredModeMask());
    ASSERT_TRUE(Click(Item(IDC_URXSETUP_TRIGGER_BUTTONS)));
    EXPECT_EQ(L"1", WritesOf(L"16020").back().text);
    Screenshot(L"screens-urxsetup");
}

// A plan two days ahead: the offsets of its time, where the device stands now, then operation 19
// pending with the buttons off until 519, which clears the schedule-changed item.
TEST_F(UrxSetup, ApplyScheduleSendsTheOffsetsAndWaitsForItsCompletion)
{
    ASSERT_NO_FATAL_FAILURE(OpenView(kViewId));
    const std::time_t planned = (std::time(nullptr) / 60 + 2 * 1440 + 7) * 60;
    Plan(planned);
    ASSERT_TRUE(Click(Item(IDC_URXSETUP_APPLY_SCHEDULE)));
    CPSTScheduleView::Plan expected;
    CPSTScheduleView::PlanSchedule(planned, std::time(nullptr), 7, expected);
    EXPECT_EQ(expected.dayOffset, WrittenInt(L"16015"));
    EXPECT_EQ(expected.minuteOfDay, WrittenInt(L"16016"));
    EXPECT_EQ(VT_INT, WritesOf(L"16016").back().type);
    const long long cycle = WrittenInt(L"16030") * 1440 + WrittenInt(L"16031");
    EXPECT_LE(std::llabs(cycle - (expected.cycleDays * 1440 + expected.cycleMinutes)), 1);
    EXPECT_EQ(std::vector<std::wstring>{L"19"}, Operations());
    EXPECT_TRUE(Controller().IsOperationPending());
    EXPECT_EQ(L"...", OperationMarks());
    Notify(519);
    EXPECT_EQ(L"0", WritesOf(L"16036").back().text);
    EXPECT_EQ(L"xxx", OperationMarks());
    EXPECT_FALSE(Controller().IsOperationPending());
}

// A plan that time has overtaken (the picker allows nothing earlier than when the page was shown):
// No keeps everything and gives the buttons back; Yes plans now plus a second.
TEST_F(UrxSetup, APastPlanIsSentOnlyAsNowWhenTheUserSaysYes)
{
    ASSERT_NO_FATAL_FAILURE(OpenView(kViewId));
    SendMessageW(Item(IDC_URXSETUP_PICKER), DTM_SETRANGE, 0, 0);
    Plan(std::time(nullptr) - 3600);
    {
        testgui::CDialogAnswerer answerer(IDNO);
        ASSERT_TRUE(Click(Item(IDC_URXSETUP_APPLY_SCHEDULE)));
        ASSERT_EQ(1u, answerer.Answered().size());
        EXPECT_EQ(L"The selected next PST time has been past. \r\nDo you want set the Next PST to CURRENT?",
                  answerer.Answered()[0].text);
    }
    EXPECT_TRUE(Operations().empty());
    EXPECT_EQ(L"xxx", OperationMarks());
    {
        testgui::CDialogAnswerer answerer(IDYES);
        ASSERT_TRUE(Click(Item(IDC_URXSETUP_APPLY_SCHEDULE)));
    }
    EXPECT_EQ(std::vector<std::wstring>{L"19"}, Operations());
    SYSTEMTIME shown = {};
    SendMessageW(Item(IDC_URXSETUP_PICKER), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shown));
    const SYSTEMTIME now = PickerTime(std::time(nullptr));
    EXPECT_EQ(now.wDay, shown.wDay);
    EXPECT_EQ(now.wHour, shown.wHour);
}

// The schedule divides by the interval: one below a day is refused with a message and nothing sent.
TEST_F(UrxSetup, AnIntervalBelowOneDayIsRefused)
{
    m_main.dtm->items[L"16012"] = L"0";
    ASSERT_NO_FATAL_FAILURE(OpenView(kViewId));
    Plan(std::time(nullptr) + 86400);
    testgui::CDialogAnswerer answerer;
    ASSERT_TRUE(Click(Item(IDC_URXSETUP_APPLY_SCHEDULE)));
    ASSERT_EQ(1u, answerer.Answered().size());
    EXPECT_EQ(L"The PST interval must be at least 1 day.", answerer.Answered()[0].text);
    EXPECT_TRUE(WritesOf(L"16015").empty());
    EXPECT_TRUE(Operations().empty());
    EXPECT_EQ(L"xxx", OperationMarks());
}

TEST_F(UrxSetup, ScheduleEditsMarkTheScheduleChanged)
{
    ASSERT_NO_FATAL_FAILURE(OpenView(kViewId));
    Leave(Item(IDC_URXSETUP_INTERVAL));
    EXPECT_TRUE(WritesOf(L"16036").empty());
    TypeAndLeave(Item(IDC_URXSETUP_INTERVAL), L"9");
    EXPECT_EQ(L"1", WritesOf(L"16036").back().text);
    NMDATETIMECHANGE change = {};
    change.nmhdr.hwndFrom = Item(IDC_URXSETUP_PICKER);
    change.nmhdr.idFrom = IDC_URXSETUP_PICKER;
    change.nmhdr.code = DTN_DATETIMECHANGE;
    change.dwFlags = GDT_NONE;
    SendMessageW(m_view->GetHwnd(), WM_NOTIFY, IDC_URXSETUP_PICKER, reinterpret_cast<LPARAM>(&change));
    EXPECT_EQ(1u, WritesOf(L"16036").size());
    change.dwFlags = GDT_VALID;
    SendMessageW(m_view->GetHwnd(), WM_NOTIFY, IDC_URXSETUP_PICKER, reinterpret_cast<LPARAM>(&change));
    EXPECT_EQ(2u, WritesOf(L"16036").size());
    m_view->ResetValidation();
    EXPECT_EQ(L"0", WritesOf(L"16036").back().text);
}

// Low 10 and high 10 psi cross once; high 12 orders them again; a second look changes nothing.
// While crossed the settings are not sent.
TEST_F(UrxSetup, FrictionLimitsCrossedBlockTheSettings)
{
    ASSERT_NO_FATAL_FAILURE(OpenView(kViewId));
    TypeAndLeave(Item(IDC_URXSETUP_FRICTION_LOW), L"10");
    TypeAndLeave(Item(IDC_URXSETUP_FRICTION_HIGH), L"10");
    ASSERT_EQ(1u, WriteCount(L"15001"));
    EXPECT_EQ(L"1", WritesOf(L"15001")[0].text);
    EXPECT_FALSE(AreFrictionLimitsValid());
    {
        testgui::CDialogAnswerer answerer;
        ASSERT_TRUE(Click(Item(IDC_URXSETUP_APPLY_SETTINGS)));
        ASSERT_EQ(1u, answerer.Answered().size());
        EXPECT_EQ(L"Friction Low Limit must be less than Friction High Limit.", answerer.Answered()[0].text);
    }
    EXPECT_TRUE(Operations().empty());
    TypeAndLeave(Item(IDC_URXSETUP_FRICTION_HIGH), L"12");
    ASSERT_EQ(2u, WriteCount(L"15001"));
    EXPECT_EQ(L"-1", WritesOf(L"15001")[1].text);
    Leave(Item(IDC_URXSETUP_FRICTION_HIGH));
    EXPECT_EQ(2u, WriteCount(L"15001"));
    ASSERT_TRUE(Click(Item(IDC_URXSETUP_APPLY_SETTINGS)));
    EXPECT_EQ(std::vector<std::wstring>{L"30"}, Operations());
    EXPECT_EQ(L"...", OperationMarks());
    Notify(530);
    EXPECT_EQ(L"xxx", OperationMarks());
}

// An invalid field shows its message and sends nothing; a failed write leaves no text of its own.
TEST_F(UrxSetup, InvalidSettingsAndAFailedWrite)
{
    ASSERT_NO_FATAL_FAILURE(OpenView(kViewId));
    TypeAndLeave(Item(IDC_URXSETUP_TRAVEL), L"40");
    {
        testgui::CDialogAnswerer answerer;
        ASSERT_TRUE(Click(Item(IDC_URXSETUP_APPLY_SETTINGS)));
        ASSERT_EQ(1u, answerer.Answered().size());
    }
    EXPECT_TRUE(Operations().empty());
    TypeAndLeave(Item(IDC_URXSETUP_TRAVEL), L"20");
    ASSERT_TRUE(Click(Item(IDC_URXSETUP_APPLY_SETTINGS)));
    EXPECT_EQ(L"...", OperationMarks());
    Notify(-7, L"30");
    EXPECT_EQ(L"xxx", OperationMarks());
    EXPECT_FALSE(IsWindowVisible(Item(313)));
}

// Outside Setup mode only the triggers are off, with no mode message; 500 gives the buttons back.
TEST_F(UrxSetup, OnlyTheTriggersNeedSetupMode)
{
    ASSERT_NO_FATAL_FAILURE(OpenView(kViewId));
    m_main.dtm->items[L"1000"] = L"1";
    Notify(524);
    EXPECT_EQ(L"...", TriggerMarks());
    EXPECT_EQ(L"xxx", OperationMarks());
    EXPECT_TRUE(Enabled(Item(IDC_URXSETUP_TRAVEL)));
    EXPECT_FALSE(IsWindowVisible(Item(313)));
    m_main.dtm->items[L"1000"] = L"0";
    Notify(524);
    EXPECT_EQ(L"xxx", TriggerMarks());
    m_view->ApplyOperationControlsState(0, true);
    Notify(500);
    EXPECT_EQ(L"xxx", OperationMarks());
}

// psi to bar relabels the five pressure fields; a refused 40.0 psi follows as 2.758 bar.
TEST_F(UrxSetup, PressureFieldsFollowTheDevicesUnit)
{
    ASSERT_NO_FATAL_FAILURE(OpenView(kViewId));
    TypeAndLeave(Item(IDC_URXSETUP_FRICTION_LOW), L"40.0");
    m_main.dtm->items[L"4003"] = L"7";
    Notify(502);
    EXPECT_EQ(7, m_view->GetPressureUnit());
    for (int unit : {IDC_URXSETUP_MIN_PRESSURE_UNIT, IDC_URXSETUP_FRICTION_LOW_UNIT, IDC_URXSETUP_FRICTION_HIGH_UNIT,
                     IDC_URXSETUP_BREAKOUT_UNIT, IDC_URXSETUP_DROOP_UNIT})
        EXPECT_EQ(L"bar", ItemText(unit)) << unit;
    EXPECT_EQ(L"2.758", ItemText(IDC_URXSETUP_FRICTION_LOW));
    m_main.dtm->items[L"4003"] = L"bar";
    Notify(502);
    EXPECT_EQ(7, m_view->GetPressureUnit());
}

} // namespace
