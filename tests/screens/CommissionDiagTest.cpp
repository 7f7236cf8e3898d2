// The commissioning diagnostics page through the main control with the fake DTM: the tests it
// starts and their completions, the result text, the PST summary's grading, the graphs and a
// record of a ".dgn" file through the data picker.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <comdef.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "FileDialogAnswerer.h"
#include "ScreenFixture.h"
#include "WindowScreenshot.h"
#include "gui/screens/CCommissionDiagDlg.h"
#include "gui/screens/CDiagGraph.h"
#include "gui/screens/CVelkUrxDataFileSvr.h"
#include "gui/screens/PSTRoutines.h"
#include "gui/screens/resources/CDlgPickDataResource.h"
#include "gui/screens/resources/CPSTSummaryResource.h"
#include "platform/activex/AxHostWindow.h"
#include "tests/support/WindowInput.h"

namespace {

using testsupport::ItemText;
using testsupport::SendClicked;

// The titles below are the keys under which dialog handlers are registered, so they must match the
// captions exactly, double space included.
constexpr long kViewId = 18;
const wchar_t kGraphTitle[] = L"Tav2 URX  - Diagnostic Graph";
const wchar_t kSummaryTitle[] = L"Tav2 URX  - PST Summary";
const wchar_t kPickerTitle[] = L"Select data";

// Each test starts on an open diagnostics page backed by the fake DTM. Handlers for dialogs are
// registered with m_answerer first, then a click, a completion or a direct call opens the dialog
// and the handler reads and closes it.
class CommissionDiag : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window class that hosts the chart must exist before a dialog with a chart is
        // created, as Windows cannot create a control of an unregistered class.
        RegisterAxHostWindowClass(GuiModule());
        auto& items = m_fixture.dtm->items;
        items[L"4007"] = L"7";
        items[L"16022"] = L"0";
        // Entry i goes to item 16023 + i, in the order of the result text: i = 3 puts 0.7 into
        // 16026, which is shown as the break-away pressure.
        const wchar_t* results[] = {L"2.5", L"0.8", L"1.9", L"0.7", L"0.2", L"1.25", L"1.5"};
        for (int i = 0; i < 7; ++i)
            items[std::to_wstring(16023 + i)] = results[i];
        // The numbers here are the ones on which TheSummaryGradesAtItsLimits places its values:
        // friction 1 and 5, break-away 1 and droop 0.5.
        items[L"16005"] = L"1";
        items[L"16006"] = L"5";
        items[L"16007"] = L"1";
        items[L"16008"] = L"0.5";
        items[L"16037"] = L"@1.00@0.00@2.00@50.00@3.00@100.00";
        items[L"16038"] = L"@3.50@100.00@2.50@50.00@1.50@0.00";
        items[L"16039"] = L"480";
        for (int item = 16040; item <= 16053; ++item)
            items[std::to_wstring(item)] = L"1";
        // A fatal failure in SetUp makes the framework skip the test body, so the tests may use
        // m_view and m_window without checking them.
        ASSERT_TRUE(m_fixture.Open());
        m_view = m_fixture.OpenViewAs<CCommissionDiagDlg>(kViewId);
        ASSERT_NE(nullptr, m_view);
        m_window = m_view->GetHwnd();
    }
    // Sends the completion and runs the dialog it opens.
    void Complete(long code, const wchar_t* value = L"")
    {
        // A dialog opened by the completion runs before this method returns, so its handler must
        // already be registered.
        m_fixture.dtm->SendUpdate(code, _variant_t(value));
        m_fixture.Pump();
    }
    // Registers a handler and returns at once; the dialog comes later. The lambda copies the
    // pointers, so the title and the string behind seen must still exist when it runs. A null seen
    // just closes the dialog.
    void CloseWhenShown(const wchar_t* title, std::wstring* seen, int field)
    {
        m_answerer.OnDialog(title, [=](HWND dialog) {
            if (seen)
                *seen = ItemText(dialog, field);
            // Building a wstring makes this a comparison of characters, not of addresses. The
            // summary is closed by its OK button, a graph by its own close button.
            SendClicked(dialog, title == std::wstring(kSummaryTitle) ? IDOK : IDC_DIAGGRAPH_CLOSE);
        });
    }

    // Members are destroyed in reverse order, so the COM apartment comes first here to outlive the
    // control and the handlers that depend on it.
    testsupport::ComApartment m_apartment;
    testscreens::CMainControlFixture m_fixture;
    testgui::CFileDialogAnswerer m_answerer;
    CCommissionDiagDlg* m_view = nullptr;
    HWND m_window = nullptr;
};

// Starting a test is a write to the item with the operation's number, and its completion arrives
// as that number plus 500: item 4 here is answered by 504.
TEST_F(CommissionDiag, APstRunsToItsResultTextAndSummary)
{
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(m_window, IDC_COMMDIAG_PST));
    m_fixture.Screenshot(L"screens-commissiondiag");
    SendClicked(m_window, IDC_COMMDIAG_PERFORM);
    // The count is asserted fatally because the next line indexes the first write. That write
    // carries an empty variant: the write itself is the command.
    ASSERT_EQ(1u, m_fixture.WritesOf(L"4").size());
    EXPECT_EQ(VT_EMPTY, m_fixture.WritesOf(L"4")[0].type);
    EXPECT_EQ(L"Perform PST, please waiting...", ItemText(m_window, IDC_COMMDIAG_RESULT));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(m_window, IDC_COMMDIAG_LOADFILE)));
    std::wstring grade;
    // Registered before the completion is sent, because the summary opens and closes inside
    // Complete. The reference to grade is valid for that whole time.
    m_answerer.OnDialog(kSummaryTitle, [&](HWND dialog) {
        grade = ItemText(dialog, IDC_PSTSUMMARY_PASSED) + L"|" + ItemText(dialog, IDC_PSTSUMMARY_FRICTION) + L"|" +
                ItemText(dialog, IDC_PSTSUMMARY_FRICTION_TEXT) + L"|" + ItemText(dialog, IDC_PSTSUMMARY_BREAKOUT_TEXT) +
                L"|" + ItemText(dialog, IDC_PSTSUMMARY_DROOP_TEXT) + L"|" + ItemText(dialog, IDC_PSTSUMMARY_FILL);
        EXPECT_TRUE(testgui::SaveWindowScreenshot(dialog, testsupport::BuildPath(L"screens-pstsummary.png")));
        SendClicked(dialog, IDOK);
    });
    Complete(504);
    EXPECT_EQ(L"PST Passed = Passed\r\nFriction = 2.5 bar\r\nLSpringRange = 0.8 bar\r\nUSpringRange = 1.9 bar\r\n"
              L"BreakAwayPressure = 0.7 bar\r\nDroop = 0.2 bar\r\nTime Exhaust = 1.25 bar/sec\r\nTime Fill = 1.5 bar/sec",
              ItemText(m_window, IDC_COMMDIAG_RESULT));
    // Friction 2.5 lies between 1 and 5, break-away 0.7 is below 1 and droop 0.2 is below 0.5, so
    // the three grades pass.
    EXPECT_EQ(L"Passed|2.5|Passed|Passed|Passed|1.5", grade);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(m_window, IDC_COMMDIAG_LOADFILE)));
}

TEST_F(CommissionDiag, TheResultTextCarriesThePressureUnitOnEveryValueAndRatesOnTheTimes)
{
    const struct {
        const wchar_t* unit;
        const wchar_t* word;
    } rows[] = {{L"6", L"psi"}, {L"7", L"bar"}, {L"12", L"kpa"}, {L"1", L"psi"}};
    // The text is built afresh from item 4007 on each turn, without reopening the page. Code 1
    // gives psi just as code 6 does.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.unit);
        m_fixture.dtm->items[L"4007"] = row.unit;
        const std::wstring u = row.word;
        EXPECT_EQ(L"PST Passed = Passed\r\nFriction = 2.5 " + u + L"\r\nLSpringRange = 0.8 " + u +
                      L"\r\nUSpringRange = 1.9 " + u + L"\r\nBreakAwayPressure = 0.7 " + u + L"\r\nDroop = 0.2 " + u +
                      L"\r\nTime Exhaust = 1.25 " + u + L"/sec\r\nTime Fill = 1.5 " + u + L"/sec",
                  static_cast<const wchar_t*>(BuildPSTResultText(&m_fixture.Controller())));
    }
}

// The limits themselves fail. Friction must lie strictly between 1 and 5, so 4.99 passes and 5
// does not; break-away must be below 1 and droop below 0.5, so 0.99 and 0.49 pass.
TEST_F(CommissionDiag, TheSummaryGradesAtItsLimits)
{
    const struct {
        const wchar_t* friction;
        const wchar_t* breakAway;
        const wchar_t* droop;
        const wchar_t* grades;
    } rows[] = {
        {L"1", L"1", L"0.5", L"Failed|Failed|Failed"},  // every value on its limit
        {L"5", L"0.99", L"0.49", L"Failed|Passed|Passed"},
        {L"4.99", L"2", L"0.6", L"Passed|Failed|Failed"},
    };
    for (const auto& row : rows) {
        m_fixture.dtm->items[L"16023"] = row.friction;
        m_fixture.dtm->items[L"16026"] = row.breakAway;
        m_fixture.dtm->items[L"16027"] = row.droop;
        std::wstring grades;
        m_answerer.OnDialog(kSummaryTitle, [&](HWND dialog) {
            grades = ItemText(dialog, IDC_PSTSUMMARY_FRICTION_TEXT) + L"|" + ItemText(dialog, IDC_PSTSUMMARY_BREAKOUT_TEXT) +
                     L"|" + ItemText(dialog, IDC_PSTSUMMARY_DROOP_TEXT);
            SendClicked(dialog, IDOK);
        });
        // The call returns after the handler has closed the summary, so grades is filled when it
        // is compared.
        ShowPSTSummary(&m_fixture.Controller());
        EXPECT_EQ(row.grades, grades) << row.friction;
    }
}

TEST_F(CommissionDiag, ATbtAndTheLoadsEndWithTheirCompletions)
{
    // This sets the check marks without a click on the radio button, so Perform has to find the
    // choice in the buttons' state.
    CheckRadioButton(m_window, IDC_COMMDIAG_PST, IDC_COMMDIAG_TBT, IDC_COMMDIAG_TBT);
    SendClicked(m_window, IDC_COMMDIAG_PERFORM);
    EXPECT_EQ(1u, m_fixture.WritesOf(L"3").size());
    EXPECT_EQ(L"Perform TBT, please waiting...", ItemText(m_window, IDC_COMMDIAG_RESULT));
    Complete(503);
    EXPECT_EQ(L"TBT Completed.", ItemText(m_window, IDC_COMMDIAG_RESULT));
    SendClicked(m_window, IDC_COMMDIAG_PERFORM);
    // A failure names its operation in the value, here 3. The test is started again first so that
    // there is a running operation to cancel.
    Complete(-6, L"3");
    EXPECT_EQ(L"TBT Canceled.", ItemText(m_window, IDC_COMMDIAG_RESULT));

    std::wstring group;
    CloseWhenShown(kGraphTitle, &group, IDC_DIAGGRAPH_GROUP);
    SendClicked(m_window, IDC_COMMDIAG_LOADURX);
    EXPECT_EQ(1u, m_fixture.WritesOf(L"33").size());
    Complete(533);
    EXPECT_EQ(L"Tav2Urx - URX GRAPH", group);

    m_fixture.dtm->items[L"16032"] = L"3600";
    m_fixture.dtm->items[L"16033"] = L"0";
    m_fixture.dtm->items[L"16034"] = L"3600";
    CloseWhenShown(kGraphTitle, &group, IDC_DIAGGRAPH_GROUP);
    SendClicked(m_window, IDC_COMMDIAG_LOADPST);
    EXPECT_EQ(1u, m_fixture.WritesOf(L"27").size());
    // The clock is read on both sides of the completion because the text shows minutes. If the
    // minute turns in between, say from 10:59 to 11:00, either 09:59 or 10:00 is accepted.
    const std::time_t before = std::time(nullptr);
    Complete(527);
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(L"Tav2Urx - PST GRAPH", group);
    // A stamp equal to the counter: the test ran the counter's seconds before now.
    const std::wstring result = ItemText(m_window, IDC_COMMDIAG_RESULT);
    auto line = [](std::time_t now) {
        const std::time_t then = now - 3600;
        wchar_t text[64] = {};
        std::wcsftime(text, 64, L"Performed Time: %Y-%m-%d %H:%M\r\nPST Passed = Passed", std::localtime(&then));
        return std::wstring(text);
    };
    // Position 0 means the time line must open the text, directly followed by the PST result; what
    // comes after is not compared.
    EXPECT_TRUE(result.find(line(before)) == 0 || result.find(line(after)) == 0) << result;
}

TEST_F(CommissionDiag, ARecordIsPickedFromAFileAndAnotherFileMustBeOursToReplaceIt)
{
    const std::wstring folder = testsupport::MakeTempFolder(L"CommissionDiag");
    const std::wstring ours = folder + L"\\ours.dgn", foreign = folder + L"\\foreign.dgn";
    // A file left by an earlier run is removed, so the two records written below are the ones the
    // picker should count.
    DeleteFileW(ours.c_str());
    {
        CVelkUrxDataFileSvr server;
        server.SetFilePath(ours.c_str());
        server.OpenFile(CVelkUrxDataFileSvr::OpenMode::Save);
        server.WriteFileId();
        CVelkUrxDataFileSvr::RecordValues values = {77, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 500, 12, 3, 3};
        server.WriteRecord(0, L"FIRST", values, {100, 50, 0}, {3.5f, 2.5f, 1.5f}, {0, 50, 100}, {1, 2, 3});
        values[0] = 78;
        // This record differs from the first in its leading argument, its first value and its
        // curves, the second pair of which is empty. Its highest x is 3 against 3.5 in the first
        // record, which later proves which one was drawn.
        server.WriteRecord(1, L"SECOND", values, {90, 10}, {3, 1}, {}, {});
    }
    {
        HANDLE file = CreateFileW(foreign.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        // The 9 bytes are seven letters plus carriage return and line feed, without the
        // terminating null. They stand where a file of ours has its identification.
        WriteFile(file, "foreign\r\n", 9, &written, nullptr);
        CloseHandle(file);
    }
    m_answerer.SetPath(ours);
    int rows = 0, widths[4] = {};
    std::vector<std::wstring> stamps;
    // This handler runs while the picker is open, and the same answerer serves the file dialog and
    // the message box that its Open button brings up.
    m_answerer.OnDialog(kPickerTitle, [&](HWND picker) {
        HWND list = GetDlgItem(picker, IDC_PICKDATA_LIST);
        rows = ListView_GetItemCount(list);
        for (int c = 0; c < 4; ++c)
            widths[c] = ListView_GetColumnWidth(list, c);
        for (int row = 0; row < rows; ++row) {
            wchar_t cell[64] = {};
            ListView_GetItemText(list, row, 2, cell, 64);
            stamps.push_back(cell);
        }
        EXPECT_TRUE(testgui::SaveWindowScreenshot(picker, testsupport::BuildPath(L"screens-pickdata.png")));
        // Another file that is not ours: the list and its file stay.
        m_answerer.SetPath(foreign);
        SendClicked(picker, IDC_PICKDATA_OPEN);
        EXPECT_EQ(2, ListView_GetItemCount(list));
        // Rows count from zero, so index 1 selects the second record. It can still be chosen
        // because the refused file left the list as it was.
        ListView_SetItemState(list, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        SendClicked(picker, IDOK);
    });
    std::wstring group, xHigh;
    m_answerer.OnDialog(kGraphTitle, [&](HWND graph) {
        group = ItemText(graph, IDC_DIAGGRAPH_GROUP);
        xHigh = ItemText(graph, IDC_DIAGGRAPH_XHIGH);
        SendClicked(graph, IDC_DIAGGRAPH_CLOSE);
    });
    // This one click runs the whole chain of file dialog, picker and graph, so every handler had
    // to be registered before it.
    SendClicked(m_window, IDC_COMMDIAG_LOADFILE);
    EXPECT_EQ(2, rows);
    // The list shows each time stamp without the carriage return its line keeps.
    ASSERT_EQ(2u, stamps.size());
    for (const std::wstring& stamp : stamps) {
        // A carriage return left at the end would make the length 20.
        EXPECT_EQ(19u, stamp.size()) << stamp;
        EXPECT_EQ(std::wstring::npos, stamp.find_first_of(L"\r\n"));
    }
    RECT client = {};
    // With no message the comparison uses an empty text and fails, instead of indexing an empty
    // list.
    EXPECT_EQ(L"The selected file is incompatible with this version of Tav II URX DTM.",
              m_answerer.Messages().empty() ? L"" : m_answerer.Messages()[0]);
    // The second record of the first file, a URX event with its exhaust curve alone.
    EXPECT_EQ(L"Tav2Urx - URX GRAPH", group);
    EXPECT_EQ(L"3", xHigh);
    (void)client;
    EXPECT_GT(widths[2], widths[1]);
    // The columns are compared with each other, not with fixed pixel widths: if the second is 100
    // wide, the first is 84 and the third 116.
    EXPECT_EQ(widths[1] + 16, widths[2]);
    EXPECT_EQ(widths[1] - 16, widths[0]);
}

} // namespace

TEST_F(CommissionDiag, TheHeaderCaptionsAreThoseOfTheCommonHeader)
{
    std::vector<std::wstring> captions;
    // The walk visits the page's direct children; windows nested inside a child are not collected.
    for (HWND child = GetWindow(m_window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t text[64] = {};
        GetWindowTextW(child, text, 64);
        captions.push_back(text);
    }
    for (const wchar_t* caption : {L"Tag", L"Device ID", L"Active Mode", L"Descriptor", L"Final Asmbly Nbr"})
        EXPECT_NE(captions.end(), std::find(captions.begin(), captions.end(), caption)) << caption;
    // The comparison is case-sensitive, so "Tag" has to be present while "tag" must not be.
    for (const wchar_t* caption : {L"tag", L"ActiveMode"})
        EXPECT_EQ(captions.end(), std::find(captions.begin(), captions.end(), caption)) << caption;
}
