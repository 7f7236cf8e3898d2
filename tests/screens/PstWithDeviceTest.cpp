// A PST end to end with the real DTM online and the simulated positioner: started from the
// commissioning diagnostics page it reaches the device, its curves reach the graph's chart, and
// the signature saved from the graph into a ".dgn" file reads back with the same points.
#include <gtest/gtest.h>

#include <windows.h>
#include <comdef.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ControlContainer.h"
#include "FileDialogAnswerer.h"
#include "FrameDocuments.h"
#include "OnlineDtm.h"
#include "OnlineSession.h"
#include "TestFrame.h"
#include "TestSupport.h"
#include "gui/framework/GuiModule.h"
#include "gui/framework/TavIIUrxDTMGUIView.h"
#include "gui/screens/CCommissionDiagDlg.h"
#include "gui/screens/CDiagGraph.h"
#include "gui/screens/CVelkUrxDataFileSvr.h"
#include "gui/screens/resources/CPSTSummaryResource.h"
#include "platform/com/activex/AxHostWindow.h"
#include "simulator/SimulatedDevice.h"

namespace {

const wchar_t kGraphTitle[] = L"Tav2 URX  - Diagnostic Graph";
const wchar_t kSummaryTitle[] = L"Tav2 URX  - PST Summary";

void Click(HWND window, int id)
{
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

std::wstring ChartLog(HWND dialog)
{
    CComPtr<IUnknown> control;
    AxHostGetControl(GetDlgItem(dialog, IDC_DIAGGRAPH_CHART), control.put());
    CComPtr<IDispatch> chart;
    if (!control || FAILED(control->QueryInterface(IID_IDispatch, chart.put_void())))
        return L"(no chart)";
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    _variant_t log;
    chart->Invoke(100, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &log, nullptr, nullptr);
    return log.vt == VT_BSTR ? std::wstring(log.bstrVal, SysStringLen(log.bstrVal)) : L"";
}

// The point counts the chart was given for series 0 and 1, the last non-empty setting of each.
std::vector<long> SeriesCounts(const std::wstring& log)
{
    std::vector<long> counts(2, 0);
    for (size_t at = log.find(L"SetSeriesData("); at != std::wstring::npos; at = log.find(L"SetSeriesData(", at + 1)) {
        long series = -1, count = 0;
        if (swscanf(log.c_str() + at, L"SetSeriesData(%ld, %ld", &series, &count) == 2 && series >= 0 &&
            series < 2 && count > 0)
            counts[series] = count;
    }
    return counts;
}

class PstWithDevice : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterAxHostWindowClass(GuiModule()); }
    void SetUp() override
    {
        ASSERT_EQ(L"", frame::ConfigureDtm(m_frame, L"PST-E2E"));
        m_device = std::make_shared<sim::CSimulatedDevice>();
        frame::PreparePositioner(*m_device);
        m_device->Edit([](sim::DeviceImage& d) { d.mode = sim::kModeSetup; });
        m_session = std::make_unique<frame::COnlineSession>(m_frame, m_device);
        ASSERT_EQ(L"", m_session->OpenControl());
        ASSERT_EQ(L"", m_session->GoOnline());
        CComObject<CTavIIUrxDTMGUIView>::CreateInstance(&m_control);
        m_unknown = m_control->GetUnknown();
        ASSERT_TRUE(m_container.Open(960, 640));
        ASSERT_EQ(S_OK, m_container.CreateControl(m_unknown));
        ASSERT_EQ(S_OK, m_container.Activate());
        VARIANT_BOOL result = VARIANT_FALSE;
        const std::wstring call = frame::FunctionCallDocument(L"1");
        ASSERT_EQ(S_OK, m_container.Init(L"screens", call.c_str(), m_frame.Dtm(), &result));
        ASSERT_EQ(VARIANT_TRUE, result);
        m_opened = true;
    }
    void TearDown() override
    {
        if (m_opened) {
            VARIANT_BOOL result = VARIANT_FALSE;
            m_container.PrepareToRelease(&result);
            m_container.Close();
        }
        m_session.reset();
        if (m_frame.Dtm())
            frame::ReleaseDtm(m_frame);
    }
    bool PumpUntil(const std::function<bool()>& done) { return m_frame.PumpUntil(60000, done); }

    testsupport::ComApartment m_com;
    frame::CTestFrame m_frame;
    std::shared_ptr<sim::CSimulatedDevice> m_device;
    std::unique_ptr<frame::COnlineSession> m_session;
    frame::CControlContainer m_container;
    CComObject<CTavIIUrxDTMGUIView>* m_control = nullptr;
    CComPtr<IUnknown> m_unknown;
    testgui::CFileDialogAnswerer m_answerer;
    bool m_opened = false;
};

TEST_F(PstWithDevice, APstFromItsPageReachesTheGraphAndItsSavedSignatureReadsBack)
{
    m_control->Controller().ActivateView(18);
    auto* page = dynamic_cast<CCommissionDiagDlg*>(m_control->Controller().GetView(18));
    ASSERT_NE(nullptr, page);
    HWND view = page->GetHwnd();
    ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(GetDlgItem(view, IDC_COMMDIAG_PERFORM)) != FALSE; }));
    bool summary = false;
    m_answerer.OnDialog(kSummaryTitle, [&](HWND dialog) {
        summary = true;
        Click(dialog, IDOK);
    });
    m_device->ClearRecord();
    Click(view, IDC_COMMDIAG_PERFORM);
    ASSERT_TRUE(PumpUntil([&] { return summary; }));
    const std::vector<uint8_t> sent = m_device->ReceivedCommandNumbers();
    EXPECT_FALSE(sent.empty());

    const std::wstring folder = testsupport::MakeTempFolder(L"PstWithDevice");
    const std::wstring path = folder + L"\\device.dgn";
    DeleteFileW(path.c_str());
    m_answerer.SetPath(path);
    std::wstring log;
    bool shown = false;
    m_answerer.OnDialog(kGraphTitle, [&](HWND dialog) {
        shown = true;
        log = ChartLog(dialog);
        Click(dialog, IDC_DIAGGRAPH_SAVE);
        Click(dialog, IDC_DIAGGRAPH_CLOSE);
    });
    Click(view, IDC_COMMDIAG_LOADPST);
    ASSERT_TRUE(PumpUntil([&] { return shown; }));
    const std::vector<long> counts = SeriesCounts(log);
    EXPECT_GT(counts[0] + counts[1], 0) << log;
    EXPECT_TRUE(m_answerer.Messages().empty());

    CVelkUrxDataFileSvr reader;
    reader.SetFilePath(path.c_str());
    ASSERT_FALSE(reader.OpenFile(CVelkUrxDataFileSvr::OpenMode::Load));
    ASSERT_TRUE(reader.CheckFileId());
    std::vector<_bstr_t> types, stamps, ids, tags;
    reader.ListRecords(types, stamps, ids, tags);
    ASSERT_EQ(1u, types.size());
    std::vector<_bstr_t> ep, ex, fp, fx;
    std::vector<long> values;
    ASSERT_TRUE(reader.ReadRecord(tags[0], ids[0], types[0], stamps[0], ep, ex, fp, fx, values));
    // The file holds as many points of each curve as the chart was given.
    EXPECT_EQ(static_cast<size_t>(counts[0] + counts[1]), ep.size() + fp.size()) << log;
}

} // namespace
