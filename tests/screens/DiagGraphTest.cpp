// The diagnostics graph: what it asks the chart control to draw (the stand-in's call log), the
// range edits and the chart's range event, and saving the signature into a ".dgn" file.
#include <gtest/gtest.h>

#include <comdef.h>

#include <functional>
#include <string>
#include <utility>

#include "ChartCallLog.h"
#include "FileDialogAnswerer.h"
#include "TestSupport.h"
#include "WindowScreenshot.h"
#include "gui/framework/hosting/GuiModule.h"
#include "gui/screens/CDiagGraph.h"
#include "gui/screens/CVelkUrxDataFileSvr.h"
#include "gui/screens/ShowDiagGraph.h"
#include "ScreenFixture.h"
#include "SignatureFiles.h"
#include "platform/activex/AxHostWindow.h"
#include "tests/support/Texts.h"
#include "tests/support/WindowInput.h"

namespace {

using testsupport::ItemText;
using testsupport::SendClicked;

// The dialog answerer recognizes the graph by this exact title, double blank included. With
// another text the scripts would not run.
const wchar_t kTitle[] = L"Tav2 URX  - Diagnostic Graph";
// The numbers come in pairs, pressure first and then position: this curve starts at pressure 10,
// position 0, and has five points.
const wchar_t kFill[] = L"@10.00@0.00@20.00@25.00@30.00@50.00@40.00@75.00@50.00@100.00";
// Four points, running from high to low pressure. The different length shows when the two curves
// are mixed up.
const wchar_t kExhaust[] = L"@45.00@100.00@35.00@70.00@25.00@40.00@15.00@0.00";

using testgui::ChartLog;

// Calls the chart through IDispatch, as if its user had zoomed. The four values are the low and
// high x, then the low and high y.
void ChangeChartRange(HWND dialog, float a, float b, float c, float d)
{
    CComPtr<IUnknown> control;
    AxHostGetControl(GetDlgItem(dialog, IDC_DIAGGRAPH_CHART), control.put());
    CComPtr<IDispatch> chart;
    control->QueryInterface(IID_IDispatch, chart.put_void());
    VARIANT args[4];
    // IDispatch takes its arguments last one first, so the values are stored in reverse and a ends
    // up as the first argument.
    const float values[4] = {d, c, b, a};
    for (int i = 0; i < 4; ++i) {
        VariantInit(&args[i]);
        V_VT(&args[i]) = VT_R4;
        V_R4(&args[i]) = values[i];
    }
    DISPPARAMS params = {args, nullptr, 4, 0};
    chart->Invoke(102, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

// Setting the text does not move the focus, so the notification is sent by hand. SendMessageW
// returns after the dialog has handled it, and the chart's log can be read right away.
void LeaveEdit(HWND dialog, int id, const wchar_t* text)
{
    SetDlgItemTextW(dialog, id, text);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

class DiagGraph : public ::testing::Test {
protected:
    // The dialog holds the chart in a window of this class, so the class must exist before the
    // first graph opens.
    static void SetUpTestSuite() { RegisterAxHostWindowClass(GuiModule()); }

    // A PST graph of the two curves above, run with script acting in it.
    void Run(CDiagGraph& graph, std::function<void(HWND)> script)
    {
        // The script is registered first because Run does not return until the dialog is closed.
        // The click on Close after the script ends it, with the result 1.
        m_answerer.OnDialog(kTitle, [script](HWND dialog) {
            script(dialog);
            SendClicked(dialog, IDC_DIAGGRAPH_CLOSE);
        });
        EXPECT_EQ(1, graph.Run(GuiModule()));
    }
    static void Feed(CDiagGraph& graph)
    {
        EXPECT_EQ(5, graph.ParseCurve(true, kFill));
        EXPECT_EQ(4, graph.ParseCurve(false, kExhaust));
        // The first number is the sample interval in milliseconds: the time plot puts its samples
        // 0.5 s apart. With 6 as the second, the axis titles say psi.
        graph.SetTiming(500, 6);
        // The last two values, 4 and 5, agree with the points in the exhaust and the fill curve.
        // 1234 is the device number, saved as "0001234".
        graph.SetRecord(0, L"PT-101", {1234, 0, 12, 3, 40, 7, 2, 900, 1100, 80, 10, 5, 1, 6, 4, 5});
    }

    // Declared first, so it is destroyed last, after the answerer and after the graph a test
    // holds.
    testsupport::ComApartment m_apartment;
    testgui::CFileDialogAnswerer m_answerer;
};

TEST_F(DiagGraph, BothPlotsAreDrawnWithTheirCallsInOrder)
{
    CDiagGraph graph(nullptr);
    Feed(graph);
    std::wstring startup, time, back;
    Run(graph, [&](HWND dialog) {
        // Reading the log also empties it, so the later readings hold the calls made since this
        // one.
        startup = ChartLog(dialog);
        // The legend's squares are all of one size, shown or not.
        const auto size = [dialog](int item) {
            RECT rect = {};
            GetWindowRect(GetDlgItem(dialog, item), &rect);
            return std::make_pair(rect.right - rect.left, rect.bottom - rect.top);
        };
        EXPECT_EQ(std::make_pair(16L, 16L), size(IDC_DIAGGRAPH_RED));
        EXPECT_EQ(size(IDC_DIAGGRAPH_RED), size(IDC_DIAGGRAPH_DARKRED));
        EXPECT_EQ(size(IDC_DIAGGRAPH_RED), size(IDC_DIAGGRAPH_BLUE));
        EXPECT_TRUE(testgui::SaveWindowScreenshot(dialog, testsupport::BuildPath(L"screens-diaggraph-pst.png")));
        // The x axis shows pressure, and its range covers both curves: the fill runs from 10 to
        // 50, the exhaust from 15 to 45.
        EXPECT_EQ(L"10", ItemText(dialog, IDC_DIAGGRAPH_XLOW));
        EXPECT_EQ(L"50", ItemText(dialog, IDC_DIAGGRAPH_XHIGH));
        EXPECT_EQ(L"Save PST Signature to a File", ItemText(dialog, IDC_DIAGGRAPH_SAVE));
        EXPECT_EQ(L"Tav2Urx - PST GRAPH", ItemText(dialog, IDC_DIAGGRAPH_GROUP));
        // The button's state is set first, so the dialog finds the time plot selected when it
        // handles the click.
        CheckRadioButton(dialog, IDC_DIAGGRAPH_POSPRES, IDC_DIAGGRAPH_TIME, IDC_DIAGGRAPH_TIME);
        SendClicked(dialog, IDC_DIAGGRAPH_TIME);
        time = ChartLog(dialog);
        EXPECT_TRUE(testgui::SaveWindowScreenshot(dialog, testsupport::BuildPath(L"screens-diaggraph-time.png")));
        // The y edits show 0 and the largest position; the x edits 0 and the whole time.
        EXPECT_EQ(L"0", ItemText(dialog, IDC_DIAGGRAPH_XLOW));
        // Nine samples of 0.5 s make 4.5, although the last one is drawn at 4.
        EXPECT_EQ(L"4.5", ItemText(dialog, IDC_DIAGGRAPH_XHIGH));
        EXPECT_EQ(L"100", ItemText(dialog, IDC_DIAGGRAPH_YHIGH));
        EXPECT_EQ(L"Pressure", ItemText(dialog, IDC_DIAGGRAPH_LEGEND1));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_DIAGGRAPH_BLUE)));
        CheckRadioButton(dialog, IDC_DIAGGRAPH_POSPRES, IDC_DIAGGRAPH_TIME, IDC_DIAGGRAPH_POSPRES);
        SendClicked(dialog, IDC_DIAGGRAPH_POSPRES);
        back = ChartLog(dialog);
        EXPECT_EQ(L"10", ItemText(dialog, IDC_DIAGGRAPH_XLOW));
    });
    // The whole startup log is compared, so the order counts too: both series are emptied before
    // they are filled, and the range is set after the data. Series 0 is the fill and series 1 the
    // exhaust, with pressure as x and position as y.
    EXPECT_EQ(L"PlotColor(16777215)\nBackColor(12632256)\nSetAxisTitles(\"\", \"\")\nSetAxisExtent(0, 100, 0, 100)\n"
              L"SetSeriesColor(0, 128)\nSetSeriesColor(1, 255)\nGridlines(1)\nAxes(1)\nFrame(1)\n"
              L"SetSeriesData(0, 0, [])\nSetSeriesData(1, 0, [])\n"
              L"SetSeriesData(0, 5, [10 0; 20 25; 30 50; 40 75; 50 100])\n"
              L"SetSeriesData(1, 4, [45 100; 35 70; 25 40; 15 0])\n"
              L"SetVisibleRange(10, 50, 0, 100)\nSetSeriesColor(0, 128)\nSetSeriesColor(1, 255)\nSetTicks(1, 1)\n"
              L"Redraw()\nSetAxisTitles(\"Pressure - psi\", \"Position (%)\")\nSetSecondAxisTitle(\"\")\n"
              L"SetSecondAxisSeries(0)\n",
              startup);
    // Time plot: exhaust samples then fill samples, 0.5 s apart; the pressure axis up to its largest value.
    const std::wstring timePlot =
        L"SetSeriesData(0, 0, [])\nSetSeriesData(1, 0, [])\n"
        L"SetSeriesData(0, 9, [0 45; 0.5 35; 1 25; 1.5 15; 2 10; 2.5 20; 3 30; 3.5 40; 4 50])\n"
        L"SetSeriesData(1, 9, [0 100; 0.5 70; 1 40; 1.5 0; 2 0; 2.5 25; 3 50; 3.5 75; 4 100])\n"
        L"SetAxisExtent(0, 4.5, 0, 50)\nSetTicks(1, 1)\nSetSecondAxisRange(0, 120)\n"
        L"SetSeriesColor(0, 255)\nSetSeriesColor(1, 16744448)\nSetTicks(1, 1)\nRedraw()\n"
        L"SetAxisTitles(\"Time (sec)\", \"Pressure - psi\")\nSetSecondAxisTitle(\"Position (%)\")\n"
        L"SetSecondAxisSeries(170)\n";
    // Series 0 now holds the pressures and series 1 the positions of both curves. The four exhaust
    // samples take 0 to 1.5 s, so the first fill sample, pressure 10 and position 0, lands at 4 x
    // 0.5 = 2 s. A search is used because the click may log other calls around these.
    EXPECT_NE(std::wstring::npos, time.find(timePlot)) << time;
    EXPECT_NE(std::wstring::npos, back.find(L"SetVisibleRange(10, 50, 0, 100)")) << back;
}

TEST_F(DiagGraph, RangeEditsKeepTheMinimumSpanAndTheChartsRangeComesBack)
{
    CDiagGraph graph(nullptr);
    Feed(graph);
    Run(graph, [&](HWND dialog) {
        // Throws away the startup calls, so that the comparisons below can be exact.
        ChartLog(dialog);
        SetDlgItemTextW(dialog, IDC_DIAGGRAPH_XLOW, L"10");
        LeaveEdit(dialog, IDC_DIAGGRAPH_XHIGH, L" 10.05 ");
        // The span from 10 to 10.05 is under the minimum of 0.1, so the low end moves to 10.05 -
        // 0.1 = 9.95. The value just typed stays, and the blanks around it do no harm.
        EXPECT_EQ(L"9.95", ItemText(dialog, IDC_DIAGGRAPH_XLOW));
        SetDlgItemTextW(dialog, IDC_DIAGGRAPH_YLOW, L"60");
        LeaveEdit(dialog, IDC_DIAGGRAPH_YHIGH, L"20");
        // A low end above the high one is handled the same way: 20 - 0.1 = 19.9.
        EXPECT_EQ(L"19.9", ItemText(dialog, IDC_DIAGGRAPH_YLOW));
        EXPECT_EQ(L"SetVisibleRange(9.95, 10.05, 0, 100)\nSetVisibleRange(9.95, 10.05, 19.9, 20)\n",
                  ChartLog(dialog));
        // An edit that holds no number: the members stay, the chart is set with them.
        LeaveEdit(dialog, IDC_DIAGGRAPH_XLOW, L"abc");
        EXPECT_EQ(L"SetVisibleRange(9.95, 10.05, 19.9, 20)\n", ChartLog(dialog));
        // Puts a number back into the edit that holds "abc" before the chart changes the range.
        SetDlgItemTextW(dialog, IDC_DIAGGRAPH_XLOW, L"9.95");
        // A zoom in the chart reaches the edits.
        ChangeChartRange(dialog, 12.5f, 30, -1, 80);
        EXPECT_EQ(L"12.5", ItemText(dialog, IDC_DIAGGRAPH_XLOW));
        EXPECT_EQ(L"30", ItemText(dialog, IDC_DIAGGRAPH_XHIGH));
        EXPECT_EQ(L"-1", ItemText(dialog, IDC_DIAGGRAPH_YLOW));
        EXPECT_EQ(L"80", ItemText(dialog, IDC_DIAGGRAPH_YHIGH));
        // Drops what the range change logged, leaving the log empty for the check of the points
        // box.
        ChartLog(dialog);
        CheckDlgButton(dialog, IDC_DIAGGRAPH_POINTS, BST_CHECKED);
        SendClicked(dialog, IDC_DIAGGRAPH_POINTS);
        // The setting goes to four series, 0 to 3, though the graph draws two, and a single redraw
        // follows.
        EXPECT_EQ(L"ShowSeriesPoints(0, 1)\nShowSeriesPoints(1, 1)\nShowSeriesPoints(2, 1)\nShowSeriesPoints(3, 1)\n"
                  L"Redraw()\n",
                  ChartLog(dialog));
    });
}

TEST_F(DiagGraph, TheSignatureIsSavedThroughTheFileDialogAndReadsBack)
{
    const std::wstring folder = testsupport::MakeTempFolder(L"DiagGraph");
    const std::wstring path = folder + L"\\saved.dgn";
    // A file left from an earlier run would be appended to, and the count of two records below
    // would be wrong.
    DeleteFileW(path.c_str());
    m_answerer.SetPath(path);
    CDiagGraph graph(nullptr);
    Feed(graph);
    Run(graph, [&](HWND dialog) {
        SendClicked(dialog, IDC_DIAGGRAPH_SAVE);
        // The second save goes to the same path and must append, not replace: two records are
        // expected.
        SendClicked(dialog, IDC_DIAGGRAPH_SAVE);
    });
    EXPECT_EQ(2, m_answerer.FileDialogs());
    EXPECT_TRUE(m_answerer.Messages().empty());
    const std::vector<testgui::SignatureRecord> records = testgui::ReadSignatureFile(path);
    ASSERT_EQ(2u, records.size());
    const testgui::SignatureRecord& first = records[0];
    EXPECT_EQ(_bstr_t(L"PT-101  "), first.tag);
    EXPECT_EQ(_bstr_t(L"0001234"), first.deviceId);
    ASSERT_TRUE(first.read);
    EXPECT_EQ(4u, first.exhaustPressures.size());
    EXPECT_EQ(5u, first.fillPressures.size());
    // The texts are split at the commas, so a column after the first keeps the blank before its
    // number. A comparison as text has to include it.
    EXPECT_EQ(L" 45.0000", std::wstring(first.exhaustPressures[0]));
    EXPECT_EQ(L" 100.0000", std::wstring(first.fillPositions[4]));
}

TEST_F(DiagGraph, AFailedSaveIsReportedAndAnEmptyTagWritesNothing)
{
    const std::wstring folder = testsupport::MakeTempFolder(L"DiagGraph");
    // A file that is not ours, then a folder that does not exist, then an empty tag.
    const std::wstring foreign = folder + L"\\foreign.dgn";
    {
        HANDLE file = CreateFileW(foreign.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        // The eight bytes are "<xml/>" and its line end. The file is opened without sharing, so it
        // must be closed before the dialog can try to save into it.
        WriteFile(file, "<xml/>\r\n", 8, &written, nullptr);
        CloseHandle(file);
    }
    CDiagGraph graph(nullptr);
    Feed(graph);
    Run(graph, [&](HWND dialog) {
        m_answerer.SetPath(foreign);
        SendClicked(dialog, IDC_DIAGGRAPH_SAVE);
        // The path is changed between two clicks in one dialog, so a failed save must leave the
        // graph open and able to save again.
        m_answerer.SetPath(folder + L"\\missing folder\\x.dgn");
        SendClicked(dialog, IDC_DIAGGRAPH_SAVE);
    });
    // SetRecord is not called here, which leaves the tag empty. The curves are present, so the tag
    // alone is the reason for the refusal.
    CDiagGraph untagged(nullptr);
    untagged.ParseCurve(true, kFill);
    untagged.ParseCurve(false, kExhaust);
    Run(untagged, [&](HWND dialog) {
        m_answerer.SetPath(folder + L"\\untagged.dgn");
        SendClicked(dialog, IDC_DIAGGRAPH_SAVE);
    });
    // One message per failed save, in the order of the clicks. The second is the system's own
    // text, which depends on the Windows language, so it is only required not to be empty.
    ASSERT_EQ(3u, m_answerer.Messages().size());
    EXPECT_EQ(L"The selected file is incompatible with this version of Tav II URX DTM.", m_answerer.Messages()[0]);
    EXPECT_FALSE(m_answerer.Messages()[1].empty());
    EXPECT_EQ(L"The signature was not saved: the device tag is empty or longer than 128 characters.",
              m_answerer.Messages()[2]);
}

TEST_F(DiagGraph, CurveTextsPairOnlyCompletePairs)
{
    // A number without a partner is dropped: "@1@2@3" gives the point 1, 2 and ignores the 3.
    // Separators with nothing between them give no point, and one at the end does no harm.
    const struct {
        const wchar_t* fill;
        const wchar_t* exhaust;
        int fillPoints, exhaustPoints;
    } rows[] = {
        {L"@1@2@3", L"@4@5", 1, 1},
        {L"", L"@4@5@6@7", 0, 2},
        {L"@@@", L"@4@5@", 0, 1},
    };
    for (const auto& row : rows) {
        CDiagGraph graph(nullptr);
        EXPECT_EQ(row.fillPoints, graph.ParseCurve(true, row.fill)) << row.fill;
        EXPECT_EQ(row.exhaustPoints, graph.ParseCurve(false, row.exhaust)) << row.exhaust;
    }
    CDiagGraph graph(nullptr);
    // Text that is no number raises an exception instead of shortening the curve, which lets the
    // caller report it.
    EXPECT_THROW(graph.ParseCurve(true, L"@1@x"), std::exception);
}

TEST_F(DiagGraph, TheWrapperWithoutAChartReachesNothing)
{
    // A host whose control is not installed: the class text names nothing registered.
    CGraphCtrl chart;
    RECT rect = {0, 0, 100, 100};
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    // A plain window hosts no control, so attaching fails and the wrapper stays empty. The three
    // calls after it must then return without reaching for a chart, even with null data.
    EXPECT_FALSE(chart.Attach(parent));
    EXPECT_FALSE(chart.HasChart());
    chart.SetAxisExtent(0, 1, 0, 1);
    chart.SetSeriesData(0, 0, nullptr, nullptr);
    chart.Redraw();
    EXPECT_TRUE(chart.Create(parent, rect, L"", WS_CHILD | WS_VISIBLE));
    EXPECT_TRUE(chart.HasChart());
    // Destroying the parent also destroys the chart's window inside it, while the wrapper is still
    // in scope.
    DestroyWindow(parent);
}

} // namespace

namespace {

// The graph of the device's last test from its items, through the main control's controller.
class DeviceGraph : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterAxHostWindowClass(GuiModule());
        // The items are filled before Open, so the control starts with the device's data in place.
        auto& items = m_fixture.dtm->items;
        items[L"16037"] = kFill;
        items[L"16038"] = kExhaust;
        items[L"16039"] = L"480";
        items[L"4007"] = L"7";
        // Gives each of these items its own number, 40 to 53: item 16045 becomes "45". A test can
        // then spoil one of them and leave the others readable.
        for (int item = 16040; item <= 16053; ++item)
            items[std::to_wstring(item)] = std::to_wstring(item - 16000);
        // A failed assertion in SetUp keeps googletest from running the test's body.
        ASSERT_TRUE(m_fixture.Open());
    }
    // Shows the graph of that record type; what the graph showed, or empty when none came up.
    std::wstring Show(int recordType)
    {
        // Stays empty when no dialog opens, because the script that fills it does not run then.
        // The tests use that to tell that no graph was shown.
        std::wstring shown;
        m_answerer.OnDialog(kTitle, [&](HWND dialog) {
            shown = ItemText(dialog, IDC_DIAGGRAPH_GROUP) + L"|" + ItemText(dialog, IDC_DIAGGRAPH_XHIGH);
            m_log = ChartLog(dialog);
            SendClicked(dialog, IDC_DIAGGRAPH_CLOSE);
        });
        // Returns after the graph is closed, so the text and the log are complete by then.
        ShowDiagGraph(m_fixture.container.Window(), &m_fixture.Controller(), recordType);
        return shown;
    }

    // Declared before the fixture that holds the control, so COM is still available while that
    // fixture is destroyed.
    testsupport::ComApartment m_apartment;
    testscreens::CMainControlFixture m_fixture;
    testgui::CFileDialogAnswerer m_answerer;
    std::wstring m_log;
};

TEST_F(DeviceGraph, TheLastPstAndUrxEventAreShownFromTheItems)
{
    // 50 is the largest pressure, from the fill curve. Without that curve the URX graph below ends
    // at the exhaust's 45.
    EXPECT_EQ(L"Tav2Urx - PST GRAPH|50", Show(0));
    EXPECT_NE(std::wstring::npos, m_log.find(L"SetAxisTitles(\"Pressure - bar\", \"Position (%)\")")) << m_log;
    // A URX event needs only the exhaust curve: with the fill curve empty the ranges start at
    // their initial values, widened by the exhaust points.
    m_fixture.dtm->items[L"16037"] = L"";
    EXPECT_EQ(L"Tav2Urx - URX GRAPH|45", Show(1));
    EXPECT_NE(std::wstring::npos, m_log.find(L"SetVisibleRange(15, 45, 0, 100)")) << m_log;
    EXPECT_TRUE(m_answerer.Messages().empty());
}

TEST_F(DeviceGraph, MissingOrUnreadableDataIsSaidAndShowsNoGraph)
{
    // The graph column separates two kinds of trouble. Missing or unreadable curves stop the
    // graph, while a record value that cannot be read, as in the last row, is reported and the
    // graph still opens.
    const struct {
        const wchar_t* item;
        const wchar_t* value;
        int recordType;
        const wchar_t* message;
        bool graph;
    } rows[] = {
        {L"16038", L"", 0, L"No PST data available!", false},
        {L"16037", L"", 0, L"No PST data available!", false},
        {L"16038", L"", 1, L"No URX data available!", false},
        {L"16038", L"@1@x", 0, L"The curves of the device cannot be read.", false},
        {L"1003", L"not a number", 0, L"The curves of the device cannot be read.", false},
        {L"16045", L"droop", 0, L"Failed when getting PST data!", true},
    };
    size_t count = 0;
    for (const auto& row : rows) {
        // A copy, put back at the end of the pass, so that each row runs with one changed item.
        const std::wstring before = m_fixture.dtm->items[row.item];
        m_fixture.dtm->items[row.item] = row.value;
        const bool shown = !Show(row.recordType).empty();
        EXPECT_EQ(row.graph, shown) << row.item;
        // Exactly one more message per row. This has to stop the test on a mismatch, because the
        // next line takes the last message of the list.
        ASSERT_EQ(++count, m_answerer.Messages().size()) << row.item;
        EXPECT_EQ(row.message, m_answerer.Messages().back()) << row.item;
        m_fixture.dtm->items[row.item] = before;
    }
    // Without private dialogs nothing is said.
    m_fixture.dtm->items[L"20000"] = L"0";
    m_fixture.dtm->items[L"16038"] = L"";
    EXPECT_TRUE(Show(0).empty());
    // The count is the one from the rows above: the missing exhaust curve, reported there, adds no
    // message here.
    EXPECT_EQ(count, m_answerer.Messages().size());
}

} // namespace
