// A PST end to end with the real DTM online and the simulated positioner: started from the
// commissioning diagnostics page it reaches the device, its curves reach the graph's chart, and
// the signature saved from the graph into a ".dgn" file reads back, by hand and through the page's
// data picker, with the device's own points. It reads the screen for its picture, so it runs alone.
#include <gtest/gtest.h>

#include <windows.h>
#include <comdef.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "ChartCallLog.h"
#include "FileDialogAnswerer.h"
#include "FrameDocuments.h"
#include "OnlineDtm.h"
#include "OnlineSession.h"
#include "ScreenFixture.h"
#include "SignatureFiles.h"
#include "TestFrame.h"
#include "TestSupport.h"
#include "WindowScreenshot.h"
#include "gui/framework/hosting/GuiModule.h"
#include "gui/screens/CCommissionDiagDlg.h"
#include "gui/screens/CDiagGraph.h"
#include "gui/screens/resources/CPSTSummaryResource.h"
#include "tests/support/Texts.h"
#include "platform/activex/AxHostWindow.h"
#include "simulator/SimulatedDevice.h"
#include "tests/support/WindowInput.h"

namespace {

using testsupport::SendClicked;

const wchar_t kGraphTitle[] = L"Tav2 URX  - Diagnostic Graph";
const wchar_t kSummaryTitle[] = L"Tav2 URX  - PST Summary";
const wchar_t kPickerTitle[] = L"Select data";
// The device starts its valve tests by this command, a PST with this kind.
constexpr uint8_t kValveTestCommand = 190;
constexpr uint8_t kPstKind = 5;

struct Point {
    float pressure;
    float position;
};
using Curve = std::vector<Point>;
// Fill and exhaust, in the order of the chart's series.
using Signature = std::array<Curve, 2>;

// The signature as the device's data block holds it: a header of 20 samples (the first phase's
// pair count in the ninth, all pairs in the eleventh), then position and pressure pairs. The
// first phase is the exhaust stroke. Positions count 163.84 a percent; the simulated device
// reports psi, 0.005 psi a count.
Signature DeviceSignature(const sim::DeviceImage& image)
{
    const std::vector<int16_t>& data = image.pstData;
    const int firstPhase = data.at(8), pairs = data.at(10);
    Signature signature;
    for (int pair = 0; pair < pairs; ++pair) {
        const float position = data.at(20 + 2 * pair) / 163.84f, pressure = data.at(21 + 2 * pair) * 0.005f;
        signature[pair < firstPhase ? 1 : 0].push_back({pressure, position});
    }
    return signature;
}

// The points of each series' last non-empty SetSeriesData call: "SetSeriesData(s, n, [x y; x y])".
Signature ChartSignature(const std::wstring& log)
{
    Signature signature;
    const std::wstring call = L"SetSeriesData(";
    for (size_t at = log.find(call); at != std::wstring::npos; at = log.find(call, at + 1)) {
        long series = -1, count = 0;
        if (swscanf(log.c_str() + at, L"SetSeriesData(%ld, %ld", &series, &count) != 2 || series < 0 ||
            series > 1 || count <= 0)
            continue;
        Curve curve;
        const wchar_t* text = log.c_str() + log.find(L'[', at) + 1;
        for (long i = 0; i < count; ++i) {
            Point point = {};
            int used = 0;
            if (swscanf(text, L" %f %f%n", &point.pressure, &point.position, &used) != 2)
                break;
            curve.push_back(point);
            text += used;
            if (*text == L';')
                ++text;
        }
        signature[series] = curve;
    }
    return signature;
}

Curve FileCurve(const CSampleColumn& pressures, const CSampleColumn& positions)
{
    Curve curve;
    for (size_t i = 0; i < std::min(pressures.size(), positions.size()); ++i)
        curve.push_back({static_cast<float>(_wtof(std::wstring(pressures[i]).c_str())),
                         static_cast<float>(_wtof(std::wstring(positions[i]).c_str()))});
    return curve;
}

// The curves travel as texts of two decimals: a point may move by half a hundredth.
void ExpectSignature(const Signature& expected, const Signature& actual, const char* where)
{
    for (size_t series = 0; series < 2; ++series) {
        ASSERT_EQ(expected[series].size(), actual[series].size()) << where << " series " << series;
        for (size_t i = 0; i < expected[series].size(); ++i) {
            EXPECT_NEAR(expected[series][i].pressure, actual[series][i].pressure, 0.006) << where << " " << series << ":" << i;
            EXPECT_NEAR(expected[series][i].position, actual[series][i].position, 0.006) << where << " " << series << ":" << i;
        }
    }
}

class PstWithDevice : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterAxHostWindowClass(GuiModule()); }
    void SetUp() override
    {
        ASSERT_EQ(L"", frame::ConfigureDtm(m_frame, L"PST-E2E"));
        m_device = std::make_shared<sim::CSimulatedDevice>();
        frame::PreparePositioner(*m_device);
        m_device->Edit([](sim::DeviceImage& d) {
            // A signature of two strokes apart: the fill needs 2 psi more than the exhaust for a
            // position. Each stroke is a straight line, which the DTM's smoothing keeps as it is.
            const int firstPhase = d.pstData.at(8), pairs = d.pstData.at(10);
            d.pstData.resize(20);
            for (int pair = 0; pair < pairs; ++pair) {
                const bool exhaust = pair < firstPhase;
                const int step = exhaust ? pair : pairs - 1 - pair;
                d.pstData.push_back(static_cast<int16_t>(16384 - step * 82));
                d.pstData.push_back(static_cast<int16_t>((exhaust ? 6000 : 6400) - step * 60));
            }
            d.mode = sim::kModeSetup;
        });
        m_session = std::make_unique<frame::COnlineSession>(m_frame, m_device);
        ASSERT_EQ(L"", m_session->OpenControl());
        ASSERT_EQ(L"", m_session->GoOnline());
        ASSERT_TRUE(m_main.OpenWith(m_frame.Dtm(), L"screens", frame::FunctionCallDocument(L"1").c_str()));
    }
    void TearDown() override
    {
        m_main.Close();
        m_session.reset();
        if (m_frame.Dtm())
            frame::ReleaseDtm(m_frame);
    }
    bool PumpUntil(const std::function<bool()>& done) { return m_frame.PumpUntil(60000, done); }

    testsupport::ComApartment m_com;
    frame::CTestFrame m_frame;
    std::shared_ptr<sim::CSimulatedDevice> m_device;
    std::unique_ptr<frame::COnlineSession> m_session;
    testscreens::CMainControlFixture m_main;
    testgui::CFileDialogAnswerer m_answerer;
};

TEST_F(PstWithDevice, APstFromItsPageReachesTheGraphAndItsSavedSignatureReadsBackThroughThePicker)
{
    auto* page = m_main.OpenViewAs<CCommissionDiagDlg>(18);
    ASSERT_NE(nullptr, page);
    HWND view = page->GetHwnd();
    ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(GetDlgItem(view, IDC_COMMDIAG_PERFORM)) != FALSE; }));
    bool summary = false;
    m_answerer.OnDialog(kSummaryTitle, [&](HWND dialog) {
        summary = true;
        SendClicked(dialog, IDOK);
    });
    m_device->ClearRecord();
    const std::time_t started = std::time(nullptr);
    SendClicked(view, IDC_COMMDIAG_PERFORM);
    ASSERT_TRUE(PumpUntil([&] { return summary; }));
    const std::time_t ended = std::time(nullptr);
    const std::vector<uint8_t> sent = m_device->ReceivedCommandNumbers();
    EXPECT_EQ(1, std::count(sent.begin(), sent.end(), kValveTestCommand));
    EXPECT_EQ(kPstKind, m_device->Image().valveTestKind);
    const Signature device = DeviceSignature(m_device->Image());
    ASSERT_FALSE(device[0].empty());
    ASSERT_FALSE(device[1].empty());

    const std::wstring folder = testsupport::MakeTempFolder(L"PstWithDevice");
    const std::wstring path = folder + L"\\device.dgn";
    DeleteFileW(path.c_str());
    m_answerer.SetPath(path);
    std::wstring log;
    bool shown = false;
    m_answerer.OnDialog(kGraphTitle, [&](HWND dialog) {
        shown = true;
        log = testgui::ChartLog(dialog);
        EXPECT_TRUE(testgui::SaveWindowScreenshot(dialog, testsupport::BuildPath(L"screens-pst-device-graph.png")));
        SendClicked(dialog, IDC_DIAGGRAPH_SAVE);
        SendClicked(dialog, IDC_DIAGGRAPH_CLOSE);
    });
    SendClicked(view, IDC_COMMDIAG_LOADPST);
    ASSERT_TRUE(PumpUntil([&] { return shown; }));
    ExpectSignature(device, ChartSignature(log), "chart");
    EXPECT_TRUE(m_answerer.Messages().empty());
    // The loaded test reads the time it ran, by the device's clock.
    wchar_t result[1024] = {};
    GetDlgItemTextW(view, IDC_COMMDIAG_RESULT, result, 1024);
    auto performed = [](std::time_t t) {
        wchar_t line[64] = {};
        std::wcsftime(line, 64, L"Performed Time: %Y-%m-%d %H:%M\r\n", std::localtime(&t));
        return std::wstring(line);
    };
    const std::wstring shownResult = result;
    EXPECT_TRUE(shownResult.find(performed(started)) == 0 || shownResult.find(performed(ended)) == 0)
        << testsupport::Narrow(shownResult);

    const std::vector<testgui::SignatureRecord> records = testgui::ReadSignatureFile(path);
    ASSERT_EQ(1u, records.size());
    ASSERT_TRUE(records[0].read);
    ExpectSignature(device,
                    {FileCurve(records[0].fillPressures, records[0].fillPositions),
                     FileCurve(records[0].exhaustPressures, records[0].exhaustPositions)},
                    "file");

    // The same file through the page's picker: its one record into a graph of the same curves.
    int rows = 0;
    m_answerer.OnDialog(kPickerTitle, testgui::PickSignatureRow(0, rows));
    shown = false;
    m_answerer.OnDialog(kGraphTitle, [&](HWND dialog) {
        shown = true;
        log = testgui::ChartLog(dialog);
        SendClicked(dialog, IDC_DIAGGRAPH_CLOSE);
    });
    SendClicked(view, IDC_COMMDIAG_LOADFILE);
    ASSERT_TRUE(PumpUntil([&] { return shown; }));
    EXPECT_EQ(1, rows);
    ExpectSignature(device, ChartSignature(log), "picked");
    EXPECT_TRUE(m_answerer.Messages().empty());
}

} // namespace
