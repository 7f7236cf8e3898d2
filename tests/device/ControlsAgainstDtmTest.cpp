// The user interface's controls against the real DTM, as a frame opens them: through the DTM's
// user-interface functions and the frame's IFdtActiveX, in the frame's control container; the
// DTM's reports reach an open control on its own thread; the frame closes them again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ControlScreenshots.h"
#include "DeviceOperationTestSupport.h"
#include "tests/support/WindowInput.h"

namespace {

using testsupport::WindowText;

class ControlsAgainstDtm : public devicetest::DeviceOperationFixture {
protected:
    static constexpr const wchar_t* kSystemTag = L"SYS";
};

// The first window below parent with that dialog item id.
HWND FindItem(HWND parent, int id)
{
    struct Search {
        int id;
        HWND found;
    } search = {id, nullptr};
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM data) WINAPI -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (GetDlgCtrlID(window) != s->id)
                return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

TEST_F(ControlsAgainstDtm, TheFrameOpensAndClosesEachControlOfTheDtmsFunctions)
{
    frame::CFrameCallLog& log = m_frame.Container().Log();
    log.Clear();
    for (long function : {1L, 2L, 3L, 4L}) {
        SCOPED_TRACE(function);
        frame::COpenedControl control(m_frame, kSystemTag, function);
        ASSERT_TRUE(control.IsOpen());
        EXPECT_TRUE(IsWindowVisible(control.ControlWindow()));
        EXPECT_EQ(1u, m_frame.Container().OpenControlCount());
        EXPECT_TRUE(control.Close());
        EXPECT_EQ(0u, m_frame.Container().OpenControlCount());
    }
    EXPECT_EQ(4u, log.CountOf(L"IFdtActiveX::OpenActiveXControlRequest"));
    EXPECT_EQ(4u, log.CountOf(L"IFdtActiveX::CloseActiveXControlRequest"));
    // A function that is no user interface opens nothing.
    frame::COpenedControl none(m_frame, kSystemTag, 77);
    EXPECT_FALSE(none.IsOpen());
}

TEST_F(ControlsAgainstDtm, TheUploadsReportReachesTheOpenOfflinePageAndAClosedControlHearsNoMore)
{
    frame::COpenedControl offline(m_frame, kSystemTag, frame::kOfflineFunction);
    ASSERT_TRUE(offline.IsOpen());
    HWND tag = FindItem(offline.ControlWindow(), 203);
    ASSERT_NE(nullptr, tag);
    const std::wstring before = WindowText(tag);
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    ASSERT_EQ(501, Run(1));
    const std::wstring deviceTag = Item(1001);
    ASSERT_NE(before, deviceTag);
    // The page reads its values again when the DTM's report arrives in its apartment.
    EXPECT_TRUE(m_frame.PumpUntil(10000, [&] { return WindowText(tag) == deviceTag; }))
        << "shown: " << static_cast<const char*>(_bstr_t(WindowText(tag).c_str())) << ", device: "
        << static_cast<const char*>(_bstr_t(deviceTag.c_str()));
    EXPECT_TRUE(offline.Close());
    // The DTM goes on reporting to the controls still registered.
    EXPECT_EQ(501, Run(1));
}

namespace {

using devicetest::B;
using devicetest::DeviceTypeDocument;

// How a frame ends a DTM whose controls are open: real frames prepare the DTM first and close its
// windows afterwards, refusing the DTM's own close requests meanwhile.
struct CloseOrderCase {
    const char* name;
    int controls;          // opened (main control, then Offline)
    int closedBefore;      // of them closed before PrepareToRelease
    bool waitForPrepared;  // the rest close only after OnPreparedToRelease
    bool frameLetsGoFirst; // the frame's last reference to the DTM goes before the rest close
};

class ControlCloseOrder : public ControlsAgainstDtm, public ::testing::WithParamInterface<CloseOrderCase> {};

} // namespace

// Each control unregisters (or finds the DTM gone) without a fault, and the DTM ends with its
// threads once the last control has let it go.
TEST_P(ControlCloseOrder, EveryControlClosesAndTheDtmEndsWithItsThreads)
{
    const CloseOrderCase& row = GetParam();
    const size_t before = testsupport::ThreadCount();
    {
        frame::CTestFrame other;
        ASSERT_EQ(S_OK, other.CreateDtm());
        CComPtr<IDtm> dtm = other.Dtm();
        CComPtr<IPersistStreamInit> persist;
        ASSERT_EQ(S_OK, persist.QueryFrom(dtm));
        ASSERT_EQ(S_OK, persist->InitNew());
        persist.Release();
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(VARIANT_TRUE, Call(dtm->Environment(B(L"SYS-CLOSE"), other.ContainerInterface(), &result), result));
        ASSERT_EQ(VARIANT_TRUE, Call(dtm->InitNew(B(DeviceTypeDocument()), &result), result));
        ASSERT_EQ(VARIANT_TRUE, Call(dtm->Config(B(dtmbasetest::UserInformation(L"maintenance")), &result), result));
        std::vector<std::unique_ptr<frame::COpenedControl>> controls;
        const long functions[] = {frame::kMainControlFunction, frame::kOfflineFunction};
        for (int i = 0; i < row.controls; ++i) {
            controls.push_back(std::make_unique<frame::COpenedControl>(other, L"SYS-CLOSE", functions[i]));
            ASSERT_TRUE(controls.back()->IsOpen()) << i;
        }
        for (int i = 0; i < row.closedBefore; ++i)
            EXPECT_TRUE(controls[i]->Close()) << i;

        other.Container().Answers().closeControl = VARIANT_FALSE;
        ASSERT_EQ(S_OK, dtm->PrepareToRelease(&result));
        EXPECT_EQ(VARIANT_TRUE, result);
        if (row.waitForPrepared) {
            EXPECT_TRUE(other.PumpUntil(30000, [&] {
                return other.Container().Log().CountOf(L"IDtmEvents::OnPreparedToRelease") > 0;
            }));
        }
        other.Container().Answers().closeControl = VARIANT_TRUE;
        if (row.frameLetsGoFirst) {
            dtm.Release();
            other.ReleaseDtm();
            other.Container().RemoveDtm(L"SYS-CLOSE");
        }
        for (int i = row.closedBefore; i < row.controls; ++i)
            EXPECT_TRUE(controls[i]->Close()) << i;
        controls.clear();
        dtm.Release();
        other.ReleaseDtm();
        other.Container().RemoveDtms();
        EXPECT_TRUE(other.PumpUntil(30000, [&] { return testsupport::ThreadCount() <= before; }))
            << before << " threads before, " << testsupport::ThreadCount() << " after";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ControlCloseOrder,
    ::testing::Values(CloseOrderCase{"PrepareThenClose", 1, 0, false, false},
                      CloseOrderCase{"PreparedThenClose", 1, 0, true, false},
                      CloseOrderCase{"CloseThenPrepare", 1, 1, false, false},
                      CloseOrderCase{"TwoOpenCloseOnePrepareCloseOther", 2, 1, false, false},
                      CloseOrderCase{"TwoOpenCloseOnePreparedCloseOther", 2, 1, true, false},
                      CloseOrderCase{"FrameLetsGoBeforeTheControl", 1, 0, false, true},
                      CloseOrderCase{"PreparedFrameLetsGoBeforeTheControl", 1, 0, true, true}),
    [](const ::testing::TestParamInfo<CloseOrderCase>& info) { return std::string(info.param.name); });

// A control whose IUpdateUI the global interface table refuses (its marshalling fails) is still
// registered, as itself, and the DTM's reports reach it through its IUpdateUI all the same.
TEST_F(ControlsAgainstDtm, AControlWhoseUpdateInterfaceTheTableRefusesIsRegisteredAndHearsTheReports)
{
    frame::CRecordingControl* refusing = nullptr;
    CComPtr<IDtmActiveXControl> control =
        frame::CRecordingControl::Create(L"Tav2UrxBasicDTMGUI.Offline", false, &refusing, true);
    ASSERT_TRUE(control);
    {
        // The refusal is the table's own.
        CComPtr<IGlobalInterfaceTable> table;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IGlobalInterfaceTable, table.put_void()));
        CComPtr<IUpdateUI> update;
        ASSERT_EQ(S_OK, update.QueryFrom(control));
        DWORD cookie = 0;
        EXPECT_TRUE(FAILED(table->RegisterInterfaceInGlobal(update, IID_IUpdateUI, &cookie)));
        ASSERT_EQ(S_OK, table->RegisterInterfaceInGlobal(control, IID_IDtmActiveXControl, &cookie));
        table->RevokeInterfaceFromGlobal(cookie);
    }
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(S_OK, control->Init(B(L"offline-1"), B(dtmbasetest::FunctionCall(2)), m_dtm, &result));
    EXPECT_EQ(VARIANT_TRUE, result);
    EXPECT_EQ(VARIANT_TRUE, refusing->RegistrationAccepted());
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    EXPECT_TRUE(m_frame.PumpUntil(devicetest::kReportWaitMs, [&] {
        for (const frame::ControlUpdate& update : refusing->Updates()) {
            if (update.code == 525)
                return true;
        }
        return false;
    }));
    // Its reports arrive in its own apartment, as the others' do.
    for (const frame::ControlUpdate& update : refusing->Updates())
        EXPECT_EQ(GetCurrentThreadId(), update.thread) << update.code;
    VARIANT_BOOL released = VARIANT_FALSE;
    EXPECT_EQ(S_OK, control->PrepareToRelease(&released));
    frame::CTestFrame::PumpPending();
}
