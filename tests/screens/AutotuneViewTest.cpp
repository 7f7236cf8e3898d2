// The pages "Autotune", "Calibration" and "View/Clear Faults" in the main control with the fake
// DTM: the autotune's state table, its aggressiveness check and its access rule; the fault lists
// for given flags and the two clear operations.
#include "ValveScreensTestSupport.h"

#include <algorithm>

#include "DialogAnswerer.h"
#include "gui/framework/controls/CDtmListControl.h"
#include "gui/screens/CAutotuneDlg.h"
#include "gui/screens/CCalibrationDlg.h"
#include "gui/screens/CClearFaultsDlg.h"

namespace {

using valvescreens::Click;
using valvescreens::Enabled;
using valvescreens::WindowText;
using valvescreens::TypeAndLeave;

class Autotune : public valvescreens::ViewFixture<CAutotuneDlg> {
protected:
    void SetUp() override { m_main.dtm->items[L"8008"] = L"0"; }
    std::wstring Status() { return ItemText(IDC_AUTOTUNE_STATUS); }
    // Apply Mode, Start, Continue, Cancel.
    std::wstring Buttons() { return Marks({202, IDC_AUTOTUNE_START, IDC_AUTOTUNE_CONTINUE, IDC_AUTOTUNE_CANCEL}); }
    void Press(int item)
    {
        if (item == 0)
            return;
        ASSERT_TRUE(Click(Item(item))) << item;
    }
};

// The page's states through the buttons and the DTM's answers: each row is what the user or the
// DTM does and what the page then shows.
TEST_F(Autotune, StateTable)
{
    ASSERT_NO_FATAL_FAILURE(OpenView(12));
    EXPECT_EQ(L"xx..", Buttons());
    struct Row {
        int click;          // a button, or 0
        long code;          // a notification after it, or 0
        const wchar_t* value;
        const wchar_t* status;
        const wchar_t* buttons;
        bool pending;
    };
    const wchar_t* prompted = L"Press Continue to run Autotune operation,\nelse press Cancel.";
    const wchar_t* running = L"Perform Autotune, please wait...";
    const Row rows[] = {
        {IDC_AUTOTUNE_START, 0, L"", prompted, L"x.xx", false},
        {IDC_AUTOTUNE_CANCEL, 0, L"", L"", L"xx..", false},
        {IDC_AUTOTUNE_START, 0, L"", prompted, L"x.xx", false},
        {IDC_AUTOTUNE_CONTINUE, 0, L"", running, L"...x", true},
        {0, 512, L"", L"Autotune completed.", L"xx..", false},
        {IDC_AUTOTUNE_START, 0, L"", prompted, L"x.xx", false},
        {IDC_AUTOTUNE_CONTINUE, 0, L"", running, L"...x", true},
        {IDC_AUTOTUNE_CANCEL, 0, L"", L"Autotune Canceling...", L"...x", true},
        {0, 523, L"", L"", L"xx..", false},
        {IDC_AUTOTUNE_START, 0, L"", prompted, L"x.xx", false},
        {IDC_AUTOTUNE_CONTINUE, 0, L"", running, L"...x", true},
        // A failure gives back the buttons saved when the operation started.
        {0, -6, L"12", L"Autotune canceled by device!", L"x.xx", false},
        {IDC_AUTOTUNE_CONTINUE, 0, L"", running, L"...x", true},
        {0, -2, L"12", L"Device is busy, please wait a moment!", L"x.xx", false},
        {IDC_AUTOTUNE_CONTINUE, 0, L"", running, L"...x", true},
        {0, -5, L"12", L"", L"x.xx", false},
        {IDC_AUTOTUNE_CONTINUE, 0, L"", running, L"...x", true},
        // Another operation's failure leaves the buttons and the pending autotune; its -6 the status line.
        {0, -6, L"8", running, L"...x", true},
        {0, -1, L"24", L"", L"...x", true},
        {0, 526, L"", L"", L"...x", true},
        // A 523 from elsewhere while running returns the page to ready.
        {0, 523, L"", L"", L"xx..", false},
        {IDC_AUTOTUNE_START, 0, L"", prompted, L"x.xx", false},
        {IDC_AUTOTUNE_CONTINUE, 0, L"", running, L"...x", true},
        {0, 523, L"", L"", L"xx..", false},
    };
    int index = 0;
    for (const Row& row : rows) {
        ASSERT_NO_FATAL_FAILURE(Press(row.click)) << "row " << index;
        if (row.code)
            Notify(row.code, row.value);
        EXPECT_EQ(row.status, Status()) << "row " << index;
        EXPECT_EQ(row.buttons, Buttons()) << "row " << index;
        EXPECT_EQ(row.pending, Controller().IsOperationPending()) << "row " << index;
        ++index;
    }
    const std::vector<std::wstring> written = Operations();
    EXPECT_EQ(7, std::count(written.begin(), written.end(), std::wstring(L"12")));
    EXPECT_EQ(1, std::count(written.begin(), written.end(), std::wstring(L"23")));
}

// -9, 0 and 9 start the autotune; 10, -10 and a word are refused with the aggressiveness message
// (a message box with private dialogs, else the status line).
TEST_F(Autotune, AggressivenessMustBeWithinItsRange)
{
    ASSERT_NO_FATAL_FAILURE(OpenView(12));
    struct Case {
        const wchar_t* typed;
        bool starts;
    };
    const Case cases[] = {{L"-9", true}, {L"0", true}, {L"9", true}, {L"10", false}, {L"-10", false}, {L"low", false}};
    for (const Case& c : cases) {
        TypeAndLeave(Item(IDC_AUTOTUNE_AGGRESSIVENESS), c.typed);
        ASSERT_TRUE(Click(Item(IDC_AUTOTUNE_START)) || Enabled(Item(IDC_AUTOTUNE_CONTINUE)));
        const size_t before = WriteCount(L"12");
        testgui::CDialogAnswerer answerer;
        ASSERT_TRUE(Click(Item(IDC_AUTOTUNE_CONTINUE)));
        const std::string label(c.typed, c.typed + wcslen(c.typed));
        EXPECT_EQ(c.starts ? before + 1 : before, WriteCount(L"12")) << label;
        if (c.starts) {
            EXPECT_TRUE(answerer.Answered().empty()) << label;
            // The typed value went to item 8008 before the click was handled.
            EXPECT_EQ(c.typed, WritesOf(L"8008").back().text) << label;
            Notify(512);
        } else {
            ASSERT_EQ(1u, answerer.Answered().size()) << label;
            EXPECT_EQ(L"Aggressiveness value must be within -9 and 9.", answerer.Answered()[0].text);
            EXPECT_TRUE(Enabled(Item(IDC_AUTOTUNE_CONTINUE))) << label;
        }
    }
    // A refused aggressiveness has no label: it never counts as an invalid input.
    EXPECT_EQ(0u, WriteCount(L"15001"));
    m_main.dtm->items[L"20000"] = L"0";
    testgui::CDialogAnswerer answerer;
    ASSERT_TRUE(Click(Item(IDC_AUTOTUNE_CONTINUE)));
    EXPECT_TRUE(answerer.Answered().empty());
    EXPECT_EQ(L"Aggressiveness value must be within -9 and 9.", Status());
}

// An observer may not run it: every button off; editing allowed again brings back the saved ones.
TEST_F(Autotune, WithoutEditRightsEveryOperationButtonIsOff)
{
    ASSERT_NO_FATAL_FAILURE(OpenView(12));
    ASSERT_TRUE(Click(Item(IDC_AUTOTUNE_START)));
    SetUserLevel(L"observer");
    EXPECT_EQ(L"....", Buttons());
    SetUserLevel(L"maintenance");
    EXPECT_EQ(L"x.xx", Buttons());
}

// Outside Setup mode only Apply Mode stays and the message line names the mode.
TEST_F(Autotune, OutsideSetupModeShowsTheModeRequirement)
{
    m_main.dtm->items[L"1000"] = L"1";
    ASSERT_NO_FATAL_FAILURE(OpenView(12));
    EXPECT_EQ(L"x...", Buttons());
    EXPECT_EQ(L"Please change to Setup mode to activate the method and parameters.", ItemText(313));
}

TEST(CalibrationView, ShowsOnlyTheHeader)
{
    testsupport::ComApartment com;
    testscreens::CMainControlFixture main;
    ASSERT_TRUE(main.Open());
    auto* view = main.OpenViewAs<CCalibrationDlg>(10);
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(L"PV-1", WindowText(GetDlgItem(view->GetHwnd(), 203)));
    EXPECT_EQ(kModeAny, view->GetRequiredModeMask());
    // Any mode: Apply Mode stays usable in Normal.
    main.dtm->items[L"1000"] = L"3";
    main.dtm->SendUpdate(524, _variant_t(L""));
    EXPECT_TRUE(Enabled(GetDlgItem(view->GetHwnd(), 202)));
}

class ClearFaults : public valvescreens::ViewFixture<CClearFaultsDlg> {
protected:
    void SetUp() override
    {
        m_main.dtm->items[L"12000"] = L"000000000000000000";
        m_main.dtm->items[L"12001"] = L"000000000000000000";
        m_main.dtm->items[L"12002"] = L"4";
        m_main.dtm->items[L"12003"] = L"3";
    }
    std::vector<std::wstring> Rows(int list, bool activeOnly)
    {
        std::vector<std::wstring> rows;
        HWND window = Item(list);
        const int count = static_cast<int>(SendMessageW(window, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            wchar_t text[128] = {};
            LVITEMW item = {};
            item.mask = LVIF_TEXT | LVIF_IMAGE;
            item.iItem = i;
            item.pszText = text;
            item.cchTextMax = 128;
            SendMessageW(window, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            if (!activeOnly || item.iImage == 1)
                rows.push_back(text);
        }
        return rows;
    }
};

// The 72 entries give 61 rows; the flags of a hexadecimal value mark theirs (active rows first).
TEST_F(ClearFaults, FaultListsShowTheFlagsOfTheItems)
{
    // Flags 1 and 3 (byte 0 = 0x05), 6 (undefined, no row), 49 (byte 6 bit 0) and 72 (byte 8 bit 7).
    m_main.dtm->items[L"12000"] = L"250000000000010080";
    m_main.dtm->items[L"12001"] = L"000200000000000000";
    ASSERT_NO_FATAL_FAILURE(OpenView(21));
    EXPECT_EQ(61u, Rows(IDC_CLEARFAULTS_CURRENT, false).size());
    EXPECT_EQ(61u, Rows(IDC_CLEARFAULTS_HISTORICAL, false).size());
    EXPECT_EQ((std::vector<std::wstring>{L"Reset:1", L"Actuator Error:1", L"URX Valve Tripped:1",
                                         L"Pneumatic Test Out Of Schedule:1"}),
              Rows(IDC_CLEARFAULTS_CURRENT, true));
    EXPECT_EQ(std::vector<std::wstring>{L"Find Stops Failed:1"}, Rows(IDC_CLEARFAULTS_HISTORICAL, true));
    for (const wchar_t* never : {L"Undefined:0", L"Marginal Power:0", L"Std Diagnostics Failed:0",
                                 L"Low PV Analog Input:0", L"Undefined:1"})
        for (const std::wstring& row : Rows(IDC_CLEARFAULTS_CURRENT, false))
            EXPECT_NE(never, row);
    EXPECT_NE(nullptr, m_view->GetImageList());
    EXPECT_EQ(2, ImageList_GetImageCount(m_view->GetImageList()));
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(m_view->GetHwnd(), IDC_CLEARFAULTS_PNEUMATICS_HIGH));
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(m_view->GetHwnd(), IDC_CLEARFAULTS_ELECTRONICS_LOW));
}

// Clear Current (20, 520) and Clear All (21, 521): buttons off while pending, both lists re-read.
TEST_F(ClearFaults, ClearButtonsRunTheirOperationsAndRereadTheLists)
{
    m_main.dtm->items[L"12000"] = L"010000000000000000";
    m_main.dtm->items[L"12001"] = L"010000000000000000";
    ASSERT_NO_FATAL_FAILURE(OpenView(21));
    struct Case {
        int button;
        const wchar_t* operation;
        long done;
        size_t currentAfter, historicalAfter;
    };
    const Case cases[] = {
        {IDC_CLEARFAULTS_CLEAR_CURRENT, L"20", 520, 0, 1},
        {IDC_CLEARFAULTS_CLEAR_ALL, L"21", 521, 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Click(Item(c.button)));
        EXPECT_EQ(c.operation, Operations().back());
        EXPECT_EQ(c.done, Controller().GetPendingOperationCode());
        for (int item : {202, IDC_CLEARFAULTS_CLEAR_CURRENT, IDC_CLEARFAULTS_CLEAR_ALL})
            EXPECT_FALSE(Enabled(Item(item))) << c.operation;
        m_main.dtm->items[L"12000"] = L"000000000000000000";
        if (c.done == 521)
            m_main.dtm->items[L"12001"] = L"000000000000000000";
        Notify(c.done);
        EXPECT_FALSE(Controller().IsOperationPending());
        EXPECT_EQ(c.currentAfter, Rows(IDC_CLEARFAULTS_CURRENT, true).size()) << c.operation;
        EXPECT_EQ(c.historicalAfter, Rows(IDC_CLEARFAULTS_HISTORICAL, true).size()) << c.operation;
        for (int item : {202, IDC_CLEARFAULTS_CLEAR_CURRENT, IDC_CLEARFAULTS_CLEAR_ALL})
            EXPECT_TRUE(Enabled(Item(item))) << c.operation;
    }
    // The poll re-reads both lists.
    m_main.dtm->items[L"12000"] = L"000000000000010000";
    Notify(524);
    EXPECT_EQ(std::vector<std::wstring>{L"URX Valve Tripped:1"}, Rows(IDC_CLEARFAULTS_CURRENT, true));
}

// Outside Setup and FailSafe only the fail-behaviour radios are off; the clear buttons stay.
TEST_F(ClearFaults, ModeRequirementGatesOnlyTheFailBehaviour)
{
    m_main.dtm->items[L"1000"] = L"3";
    ASSERT_NO_FATAL_FAILURE(OpenView(21));
    for (int radio : {IDC_CLEARFAULTS_PNEUMATICS_HIGH, IDC_CLEARFAULTS_PNEUMATICS_LOW,
                      IDC_CLEARFAULTS_ELECTRONICS_HIGH, IDC_CLEARFAULTS_ELECTRONICS_LOW})
        EXPECT_FALSE(Enabled(Item(radio))) << radio;
    EXPECT_TRUE(Enabled(Item(IDC_CLEARFAULTS_CLEAR_CURRENT)));
    EXPECT_TRUE(Enabled(Item(IDC_CLEARFAULTS_CLEAR_ALL)));
    m_main.dtm->items[L"1000"] = L"0";
    Notify(524);
    EXPECT_TRUE(Enabled(Item(IDC_CLEARFAULTS_PNEUMATICS_LOW)));
    ASSERT_TRUE(Click(Item(IDC_CLEARFAULTS_PNEUMATICS_LOW)));
    EXPECT_EQ(L"3", WritesOf(L"12002").back().text);
}

} // namespace
