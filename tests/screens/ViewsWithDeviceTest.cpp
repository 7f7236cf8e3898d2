// The configuration pages against the real DTM and the simulated positioner behind the test
// frame's HART channel: after an upload they show the device's values; what the user changes on
// a page and downloads is in the device.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <cwchar>
#include <string>
#include <vector>

#include "ControlContainer.h"
#include "FrameDocuments.h"
#include "OnlineSession.h"
#include "TestFrame.h"
#include "TestSupport.h"
#include "ViewInput.h"
#include "gui/Offline.h"
#include "gui/TavIIUrxDTMGUIView.h"
#include "gui/framework/IApplicationView.h"
#include "gui/framework/IconCache.h"
#include "gui/framework/controls/CDtmControlBase.h"
#include "gui/screens/CCommConfigDlg.h"
#include "gui/screens/CConfigGeneralDlg.h"
#include "gui/screens/CDeviceInfoDlg.h"
#include "gui/screens/CHARTDlg.h"
#include "simulator/SimulatedDevice.h"

namespace {

using testscreens::WindowText;

class ViewsWithDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_device->Edit([](sim::DeviceImage& image) { image.mode = sim::kModeSetup; });
        ASSERT_EQ(S_OK, m_frame.CreateDtm());
        IDtm* dtm = m_frame.Dtm();
        CComPtr<IPersistStreamInit> persist;
        persist.QueryFrom(dtm);
        ASSERT_TRUE(persist);
        ASSERT_EQ(S_OK, persist->InitNew());
        CComPtr<IDtm2> dtm2;
        dtm2.QueryFrom(dtm);
        ASSERT_TRUE(dtm2);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(S_OK, dtm2->Environment2(_bstr_t(L"TAV-1"), m_frame.ContainerInterface(),
                                           _bstr_t(frame::kFrameVersionDocument), &result));
        ASSERT_EQ(S_OK, dtm->InitNew(_bstr_t(frame::kDeviceTypeDocument), &result));
        ASSERT_EQ(VARIANT_TRUE, result);
        ASSERT_EQ(S_OK, dtm->Config(_bstr_t(frame::UserDocument(L"maintenance").c_str()), &result));
        m_session.reset(new frame::COnlineSession(m_frame, m_device));
        ASSERT_EQ(L"", m_session->OpenControl());
        ASSERT_EQ(L"", m_session->GoOnline());
        ASSERT_EQ(L"", m_session->Transfer(true));

        CComObject<CTavIIUrxDTMGUIView>::CreateInstance(&m_control);
        m_unknown = m_control->GetUnknown();
        ASSERT_TRUE(m_container.Open(960, 640));
        ASSERT_EQ(S_OK, m_container.CreateControl(m_unknown));
        ASSERT_EQ(S_OK, m_container.Activate());
        ASSERT_EQ(S_OK, m_container.Init(L"screens-1", frame::FunctionCallDocument(L"1").c_str(), dtm, &result));
        ASSERT_EQ(VARIANT_TRUE, result);
    }
    void TearDown() override
    {
        if (m_control) {
            VARIANT_BOOL result = VARIANT_FALSE;
            m_container.PrepareToRelease(&result);
            m_container.Close();
        }
        if (m_session) {
            m_session->GoOffline();
            m_session->CloseControl();
        }
        m_session.reset();
        m_frame.ReleaseDtm();
    }
    template <class View>
    View* Open(long viewId)
    {
        m_control->Controller().ActivateView(viewId);
        frame::CTestFrame::PumpPending();
        return dynamic_cast<View*>(m_control->Controller().GetView(viewId));
    }
    void Type(HWND view, int item, const wchar_t* text)
    {
        HWND edit = GetDlgItem(view, item);
        SetWindowTextW(edit, text);
        SendMessageW(edit, EM_SETMODIFY, TRUE, 0);
        SendMessageW(edit, WM_KEYUP, VK_RETURN, 0);
    }
    bool Screenshot(const wchar_t* name)
    {
        frame::CTestFrame::PumpPending();
        return m_container.SaveScreenshot(testsupport::BuildPath(std::wstring(name) + L".png"));
    }

    testsupport::ComApartment m_com;
    frame::CTestFrame m_frame;
    std::shared_ptr<sim::CSimulatedDevice> m_device = std::make_shared<sim::CSimulatedDevice>();
    std::unique_ptr<frame::COnlineSession> m_session;
    frame::CControlContainer m_container;
    CComObject<CTavIIUrxDTMGUIView>* m_control = nullptr;
    CComPtr<IUnknown> m_unknown;
};

TEST_F(ViewsWithDevice, PagesShowTheUploadedDeviceAndDownloadWhatTheUserChanged)
{
    auto* general = Open<CConfigGeneralDlg>(5);
    ASSERT_NE(nullptr, general);
    HWND page = general->GetHwnd();
    EXPECT_EQ(L"URX-001", WindowText(GetDlgItem(page, IDC_GENERAL_TAG)).substr(0, 7));
    EXPECT_EQ(L"ESD VALVE", WindowText(GetDlgItem(page, IDC_GENERAL_DESCRIPTOR)).substr(0, 9));
    EXPECT_EQ(L"SIMULATED DEVICE", WindowText(GetDlgItem(page, IDC_GENERAL_MESSAGE)).substr(0, 16));
    EXPECT_EQ(L"4711", WindowText(GetDlgItem(page, IDC_GENERAL_FINAL_ASSEMBLY)));
    EXPECT_EQ(L"psi", WindowText(GetDlgItem(page, IDC_GENERAL_PRESSURE_UNIT)));
    SYSTEMTIME date = {};
    ASSERT_EQ(GDT_VALID, SendDlgItemMessageW(page, IDC_GENERAL_DATE, DTM_GETSYSTEMTIME, 0,
                                             reinterpret_cast<LPARAM>(&date)));
    EXPECT_EQ(2025, date.wYear);
    EXPECT_EQ(6, date.wMonth);
    EXPECT_EQ(24, date.wDay);
    EXPECT_TRUE(Screenshot(L"screens-general-device"));

    auto* info = Open<CDeviceInfoDlg>(23);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(L"5", WindowText(GetDlgItem(info->GetHwnd(), IDC_DEVICEINFO_UNIVERSAL_REV)));
    auto* hart = Open<CHARTDlg>(9);
    ASSERT_NE(nullptr, hart);
    EXPECT_EQ(L"5", WindowText(GetDlgItem(hart->GetHwnd(), IDC_HART_PREAMBLES)));
    EXPECT_EQ(L"Exit", WindowText(GetDlgItem(hart->GetHwnd(), IDC_HART_BURST_MODE)));

    // The user changes the tag and the date on the General page, then the frame downloads.
    general = Open<CConfigGeneralDlg>(5);
    Type(page, IDC_GENERAL_TAG, L"pv-77");
    NMDATETIMECHANGE change = {};
    change.nmhdr.hwndFrom = GetDlgItem(page, IDC_GENERAL_DATE);
    change.nmhdr.idFrom = IDC_GENERAL_DATE;
    change.nmhdr.code = DTN_DATETIMECHANGE;
    change.dwFlags = GDT_VALID;
    change.st.wYear = 2006;
    change.st.wMonth = 3;
    change.st.wDay = 4;
    SendMessageW(page, WM_NOTIFY, IDC_GENERAL_DATE, reinterpret_cast<LPARAM>(&change));
    EXPECT_EQ(L"PV-77", m_session->Item(1006).substr(0, 5));
    EXPECT_EQ(L"106-3-4", m_session->Item(4000));
    ASSERT_EQ(L"", m_session->Transfer(false));
    const sim::DeviceImage image = m_device->Image();
    EXPECT_EQ("PV-77   ", std::string(image.tag, 8));
    EXPECT_EQ(4, image.date[0]);
    EXPECT_EQ(3, image.date[1]);
    EXPECT_EQ(106, image.date[2]);

    // The commissioning page shows the tag the device now holds.
    auto* commission = Open<CCommConfigDlg>(15);
    ASSERT_NE(nullptr, commission);
    EXPECT_EQ(L"PV-77", WindowText(GetDlgItem(commission->GetHwnd(), IDC_COMMCONFIG_TAG)).substr(0, 5));
}

} // namespace

namespace {

// An input that is invalid when an upload ends is forgotten by both sides: the DTM starts its
// count again and the pages take their inputs back; a download afterwards is not refused.
TEST_F(ViewsWithDevice, InvalidInputDuringAnUploadDoesNotBlockTheDownload)
{
    auto* general = Open<CConfigGeneralDlg>(5);
    ASSERT_NE(nullptr, general);
    Type(general->GetHwnd(), IDC_GENERAL_FINAL_ASSEMBLY, L"99999999");
    ASSERT_EQ(1u, general->GetInvalidControlCount());
    ASSERT_EQ(L"", m_session->Transfer(true));
    EXPECT_TRUE(m_frame.PumpUntil(10000, [&] { return general->GetInvalidControlCount() == 0; }));
    EXPECT_EQ(L"", m_session->Transfer(false));
}

} // namespace

namespace {

// The dialog ids of the state icons in window's tree that show the invalid-input icon.
void CollectInvalidMarks(HWND window, std::vector<int>& marks)
{
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        GetClassNameW(child, name, 16);
        if (_wcsicmp(name, L"Static") == 0 && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
            reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0)) == GetCachedIcon(kIconInvalid))
            marks.push_back(GetDlgCtrlID(child));
        CollectInvalidMarks(child, marks);
    }
}

// The simulated positioner's default image is a healthy device: after the upload no page of the
// main control and not the Offline control marks a value as invalid.
TEST_F(ViewsWithDevice, TheDefaultDeviceShowsNoFieldMarkedInvalid)
{
    for (long id = 0; id < 24; ++id) {
        IApplicationView* view = Open<IApplicationView>(id);
        ASSERT_NE(nullptr, view) << id;
        std::vector<int> marks;
        CollectInvalidMarks(view->GetHwnd(), marks);
        EXPECT_EQ(std::vector<int>(), marks) << "view " << id;
    }
    // The Sensor Measurement page's values in order: the board temperature between the lowest and
    // the highest recorded, the supply above every actuator pressure.
    auto number = [&](long item) { return std::wcstod(m_session->Item(item).c_str(), nullptr); };
    EXPECT_LE(number(13004), number(13003));
    EXPECT_LE(number(13003), number(13005));
    for (long actuator : {13000L, 13001L, 2006L})
        EXPECT_GT(number(2009), number(actuator)) << actuator;
    frame::CControlContainer offlineContainer;
    CComObject<COffline>* offline = nullptr;
    CComObject<COffline>::CreateInstance(&offline);
    CComPtr<IUnknown> offlineUnknown = offline->GetUnknown();
    ASSERT_TRUE(offlineContainer.Open(960, 640));
    ASSERT_EQ(S_OK, offlineContainer.CreateControl(offlineUnknown));
    ASSERT_EQ(S_OK, offlineContainer.Activate());
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(S_OK, offlineContainer.Init(L"screens-2", frame::FunctionCallDocument(L"2").c_str(), m_frame.Dtm(),
                                          &result));
    ASSERT_EQ(VARIANT_TRUE, result);
    frame::CTestFrame::PumpPending();
    IApplicationView* page = offline->Controller().GetView(0);
    ASSERT_NE(nullptr, page);
    std::vector<int> marks;
    CollectInvalidMarks(page->GetHwnd(), marks);
    EXPECT_EQ(std::vector<int>(), marks) << "Offline";
    offlineContainer.PrepareToRelease(&result);
    offlineContainer.Close();
}

} // namespace
