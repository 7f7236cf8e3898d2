// The three controls with a navigation tree, in the container with a fake DTM: binding in Init,
// the layout of the areas, notifications on the control's thread and from another apartment,
// release; and a picture of the laid-out main control.
#include <gtest/gtest.h>

#include <memory>

#include "ControlContainer.h"
#include "FakeDtm.h"
#include "TestFrame.h"
#include "TestHostedControl.h"
#include "TestView.h"
#include "TestSupport.h"
#include "gui/framework/IconCache.h"
#include "gui/framework/hosting/TabRing.h"

namespace {

const wchar_t* const kCall =
    L"<?xml version='1.0'?><FDT xmlns='x-schema:DTMFunctionCallSchema.xml'><FunctionCall functionId='1'/></FDT>";

const wchar_t* const kHostedProgIds[] = {
    L"Tav2UrxBasicDTMGUI.Tav2UrxDTMGUIView",
    L"Tav2UrxBasicDTMGUI.Offline",
    L"Tav2UrxBasicDTMGUI.Trend",
};

HWND IdentificationLine(HWND control, int id)
{
    // The identification area is the control's child dialog that holds the three lines.
    for (HWND child = GetWindow(control, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (HWND line = GetDlgItem(child, id))
            return line;
    return nullptr;
}

RECT ChildRect(HWND parent, HWND child)
{
    RECT rect = {};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

TEST(HostControl, InitBindsWithADtmAndTheSchemaMarkerAnywhereInTheCall)
{
    testsupport::ComApartment com;
    struct Row {
        const char* name;
        bool withDtm;
        bool services;
        const wchar_t* call;
        VARIANT_BOOL result;
        size_t registrations;
        bool started;  // the identification line shows the DTM's name
    };
    const Row rows[] = {
        {"marker inside a longer call", true, true, kCall, VARIANT_TRUE, 1, true},
        {"null DTM", false, true, kCall, VARIANT_FALSE, 0, false},
        {"no marker", true, true, L"<FDT><FunctionCall/></FDT>", VARIANT_FALSE, 0, false},
        {"null call", true, true, nullptr, VARIANT_FALSE, 0, false},
        {"no services", true, false, kCall, VARIANT_FALSE, 0, true},
    };
    for (const wchar_t* progId : kHostedProgIds) {
        for (const Row& row : rows) {
            frame::CControlContainer container;
            ASSERT_TRUE(container.Open(640, 480));
            ASSERT_EQ(S_OK, container.CreateControl(progId));
            ASSERT_EQ(S_OK, container.Activate());
            CComPtr<fake::CFakeDtm> dtm = fake::CFakeDtm::Create();
            dtm->offerBaseServices = row.services;
            VARIANT_BOOL result = 7;
            EXPECT_EQ(S_OK, container.Init(L"invoke-1", row.call, row.withDtm ? dtm.get() : nullptr, &result));
            EXPECT_EQ(row.result, result) << row.name << " " << progId;
            ASSERT_EQ(row.registrations, dtm->registrations.size()) << row.name;
            if (row.registrations) {
                EXPECT_EQ(std::wstring(progId), dtm->registrations[0].progId);
                EXPECT_EQ(L"invoke-1", dtm->registrations[0].invokeId);
                EXPECT_EQ(VARIANT_TRUE, dtm->registrations[0].lock) << "the registration asks for the lock";
            }
            // Without services the name is not readable: the line stays empty, but it was laid out.
            const std::wstring line = testgui::WindowText(IdentificationLine(container.ControlWindow(), 108));
            EXPECT_EQ(row.started && row.services ? L"Tav II URX HART" : L"", line) << row.name;
            EXPECT_EQ(S_OK, container.PrepareToRelease(&result));
            EXPECT_EQ(VARIANT_TRUE, result);
            EXPECT_EQ(row.registrations, dtm->unregistrations.size()) << row.name;
            container.Close();
        }
    }
}

TEST(HostControl, ARefusedLockBindsReadOnlyAndReleasesWithoutUnlocking)
{
    testsupport::ComApartment com;
    testgui::CContainedTestControl hosted;
    ASSERT_TRUE(hosted.Open(640, 480));
    testgui::CTestHostedControl* control = hosted.control;
    fake::CFakeDtm* dtm = hosted.dtm;
    frame::CControlContainer& container = hosted.container;
    dtm->lockAnswer = VARIANT_FALSE;
    VARIANT_BOOL result = VARIANT_FALSE;
    EXPECT_TRUE(hosted.Init(L"invoke-2")) << "bound, whatever the lock";
    EXPECT_FALSE(control->Controller().IsRegistered());
    EXPECT_EQ(_bstr_t(L"maintenance"), control->Controller().GetUserLevel());
    EXPECT_FALSE(control->Controller().IsEditAllowed()) << "no lock: every view read-only";
    ASSERT_EQ(S_OK, container.PrepareToRelease(&result));
    ASSERT_EQ(1u, dtm->unregistrations.size());
    EXPECT_EQ(VARIANT_FALSE, dtm->unregistrations[0].unlock) << "nothing to unlock, but unregistered";
}

TEST(HostControl, InitBeforeOrAfterTheWindowStartsTheUserInterfaceOnceBothAreThere)
{
    testsupport::ComApartment com;
    for (bool initFirst : {true, false}) {
        testgui::CContainedTestControl hosted;
        ASSERT_TRUE(hosted.Open(640, 480, false));
        testgui::CTestHostedControl* control = hosted.control;
        fake::CFakeDtm* dtm = hosted.dtm;
        frame::CControlContainer& container = hosted.container;
        if (initFirst) {
            ASSERT_TRUE(hosted.Init(L"invoke-3"));
            EXPECT_EQ(0u, control->Navigation().GetEntryCount()) << "no window yet";
        }
        ASSERT_EQ(S_OK, container.Activate());
        if (!initFirst) {
            ASSERT_TRUE(hosted.Init(L"invoke-3"));
        }
        EXPECT_EQ(24u, control->Navigation().GetEntryCount()) << "the layout's 24 entries, initFirst " << initFirst;
        ASSERT_EQ(1u, control->model.requestedViews.size()) << "selecting the root asks for its view";
        EXPECT_EQ(0, control->model.requestedViews[0]);
        EXPECT_EQ(L"Tav II URX HART", testgui::WindowText(IdentificationLine(container.ControlWindow(), 108)));
        EXPECT_TRUE(IsIconLibraryLoaded());
        EXPECT_TRUE(IsTabHookInstalled());
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(S_OK, container.PrepareToRelease(&result));
        ASSERT_EQ(1u, dtm->unregistrations.size());
        EXPECT_EQ(VARIANT_TRUE, dtm->unregistrations[0].unlock);
        container.Close();
        EXPECT_FALSE(IsIconLibraryLoaded()) << "the last control window unloads the icon library";
        EXPECT_FALSE(IsTabHookInstalled());
        EXPECT_FALSE(IsTooltipRelayHookInstalled());
    }
}

TEST(HostControl, TheMakersServicesAreTriedFirstForRegistrationAndTexts)
{
    testsupport::ComApartment com;
    testgui::CContainedTestControl hosted;
    ASSERT_TRUE(hosted.Open(640, 480));
    hosted.dtm->offerMakerServices = true;
    ASSERT_TRUE(hosted.Init(L"invoke-m"));
    EXPECT_EQ(1, hosted.dtm->makerRegistrations);
    EXPECT_GT(hosted.dtm->extendedTextCalls, 0) << "the identification line asked the extended services";
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(S_OK, hosted.container.PrepareToRelease(&result));
    EXPECT_EQ(1u, hosted.dtm->unregistrations.size());
}

TEST(HostControl, TheIconLibraryStaysWhileAnyControlWindowIsOpen)
{
    testsupport::ComApartment com;
    auto first = std::make_unique<testgui::CContainedTestControl>();
    ASSERT_TRUE(first->Open(640, 480));
    testgui::CContainedTestControl second;
    ASSERT_TRUE(second.Open(640, 480));
    EXPECT_TRUE(IsIconLibraryLoaded());
    first.reset();
    EXPECT_TRUE(IsIconLibraryLoaded()) << "the second control still shows its icons";
    EXPECT_TRUE(GetCachedIcon(27));
    second.container.Close();
    EXPECT_FALSE(IsIconLibraryLoaded());
    EXPECT_EQ(nullptr, GetCachedIcon(27));
}

TEST(HostControl, UpdateReachesTheEditModelAsTextOnTheControlsThreadFromEitherApartment)
{
    testsupport::ComApartment com;
    testgui::CContainedTestControl hosted;
    ASSERT_TRUE(hosted.Open(640, 480));
    ASSERT_TRUE(hosted.Init(L"invoke-4"));
    testgui::CTestHostedControl* control = hosted.control;
    fake::CFakeDtm* dtm = hosted.dtm;
    control->model.updates.clear();

    dtm->SendUpdate(1000, _variant_t(L""));
    EXPECT_EQ(S_OK, dtm->SendUpdateFromOtherApartment(504, _variant_t(42L)));
    EXPECT_EQ(S_OK, dtm->SendUpdateFromOtherApartment(1, _variant_t(L"<DTMInfo userLevel='observer'/>")));
    ASSERT_EQ(3u, control->model.updates.size());
    EXPECT_EQ(1000, control->model.updates[0].code);
    EXPECT_EQ(504, control->model.updates[1].code);
    EXPECT_EQ(L"42", control->model.updates[1].text) << "an integer arrives as its text";
    for (const testgui::ReceivedUpdate& update : control->model.updates)
        EXPECT_EQ(GetCurrentThreadId(), update.thread);
    EXPECT_EQ(_bstr_t(L"observer"), control->Controller().GetUserLevel());
}

TEST(HostControl, LayoutTakesHeightsFromTheBottomUpSoTheStatusBarKeepsItsHeight)
{
    testsupport::ComApartment com;
    testgui::CContainedTestControl hosted;
    ASSERT_TRUE(hosted.Open(640, 480));
    ASSERT_TRUE(hosted.Init(L"invoke-5"));
    testgui::CTestHostedControl* control = hosted.control;
    frame::CControlContainer& container = hosted.container;
    HWND window = container.ControlWindow();
    HWND status = control->Status().GetHandle();
    const RECT statusRect = ChildRect(window, status);
    const int statusHeight = statusRect.bottom - statusRect.top;
    ASSERT_GT(statusHeight, 0);
    EXPECT_EQ(480, statusRect.bottom);
    const RECT identification = ChildRect(window, control->Identification().GetHandle());
    const RECT toolbar = ChildRect(window, control->Toolbar().GetHandle());
    const RECT splitter = ChildRect(window, control->Splitter().GetHandle());
    const RECT actions = ChildRect(window, control->Actions().GetHandle());
    EXPECT_EQ(0, identification.top);
    EXPECT_EQ(identification.bottom, toolbar.top);
    EXPECT_EQ(toolbar.bottom, splitter.top);
    EXPECT_EQ(splitter.bottom, actions.top);
    EXPECT_EQ(actions.bottom, statusRect.top);

    container.Resize(640, statusHeight + 5);
    const RECT small = ChildRect(window, status);
    EXPECT_EQ(statusHeight, small.bottom - small.top) << "the status bar is served first";
    const RECT squeezed = ChildRect(window, control->Splitter().GetHandle());
    EXPECT_EQ(0, squeezed.bottom - squeezed.top) << "the splitter gets what is left: nothing";

    control->Controller().HideToolbar(true);
    container.Resize(640, 480);
    const RECT withoutToolbar = ChildRect(window, control->Splitter().GetHandle());
    EXPECT_EQ(ChildRect(window, control->Identification().GetHandle()).bottom, withoutToolbar.top)
        << "an invisible toolbar takes no height";
}

TEST(HostControl, PictureOfTheLaidOutMainControl)
{
    testsupport::ComApartment com;
    testgui::CContainedTestControl hosted;
    ASSERT_TRUE(hosted.Open(800, 560));
    ASSERT_TRUE(hosted.Init(L"invoke-6"));
    testgui::CTestHostedControl* control = hosted.control;
    frame::CControlContainer& container = hosted.container;
    control->Navigation().ExpandAll();
    control->Status().SetText(L"Ready");
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    EXPECT_TRUE(container.SaveScreenshot(testsupport::BuildPath(L"gui-main-control.png")));
}

void ClickAt(POINT screen)
{
    SetCursorPos(screen.x, screen.y);
    INPUT clicks[2] = {};
    clicks[0].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].type = INPUT_MOUSE;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, clicks, sizeof(INPUT));
    // The input reaches the queue through the display server.
    for (int i = 0; i < 20; ++i) {
        Sleep(10);
        frame::CTestFrame::PumpPending();
    }
}

// A frame activates a control in place and leaves the UI activation to the user: a click in the
// control or the focus given to it makes it the frame's active object, and the frame then hands
// it the keys (TAB among them) through IOleInPlaceActiveObject::TranslateAccelerator.
TEST(HostControl, AClickOrTheFocusMakesTheControlUIActiveThroughItsSite)
{
    testsupport::ComApartment com;
    for (bool click : {true, false}) {
        testgui::CContainedTestControl hosted;
        ASSERT_TRUE(hosted.Open(640, 480, false));
        ASSERT_EQ(S_OK, hosted.container.Activate(OLEIVERB_INPLACEACTIVATE));
        ASSERT_TRUE(hosted.Init(L"invoke-ui"));
        CAxHostSite* site = hosted.container.Site();
        ASSERT_FALSE(site->IsUIActive()) << "in place only";
        ASSERT_EQ(nullptr, site->GetActiveObject());
        HWND tree = hosted.control->Navigation().GetHandle();
        if (click) {
            RECT rect = {};
            GetWindowRect(tree, &rect);
            ClickAt(POINT{(rect.left + rect.right) / 2, rect.bottom - 5});
        } else {
            SetFocus(hosted.Window());
            frame::CTestFrame::PumpPending();
        }
        const char* how = click ? "a click" : "the focus";
        EXPECT_TRUE(site->IsUIActive()) << how;
        EXPECT_TRUE(site->HasControlFocus()) << how;
        IOleInPlaceActiveObject* active = site->GetActiveObject();
        ASSERT_NE(nullptr, active) << how;
        // The frame's loop offers the TAB key to the active object, which moves the focus on.
        SetFocus(tree);
        MSG tab = {GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
        EXPECT_EQ(S_OK, active->TranslateAccelerator(&tab)) << how;
        EXPECT_TRUE(IsChild(hosted.Window(), GetFocus())) << how;
        EXPECT_NE(tree, GetFocus()) << how;
        ASSERT_EQ(S_OK, hosted.container.Deactivate());
        EXPECT_FALSE(site->HasControlFocus()) << "UI deactivation takes the focus notice back";
    }
    testgui::CContainedTestControl hosted;
    ASSERT_TRUE(hosted.Open(640, 480, false));
    ASSERT_EQ(S_OK, hosted.container.Activate(OLEIVERB_UIACTIVATE));
    EXPECT_TRUE(hosted.container.Site()->HasControlFocus()) << "the frame's own UI activation gives the focus too";
}

// The control's picture as a frame gets it from IViewObject::Draw into a device context of its
// own, for printing or for a control that is not shown: the same as the window on the screen,
// whether the control's window is shown or hidden.
TEST(HostControl, DrawPaintsWhatTheWindowShows)
{
    testsupport::ComApartment com;
    testgui::CContainedViewControl hosted;
    ASSERT_TRUE(hosted.Open(640, 480));
    hosted.View().Refresh(-1);
    HWND window = hosted.container.ControlWindow();
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    frame::CTestFrame::PumpPending();
    RECT client = {};
    GetClientRect(window, &client);
    const int width = client.right;
    const int height = client.bottom;
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    // Top-down 32-bit rows of width pixels, laid out as the drawn DIB section's.
    const std::vector<uint32_t> shownPixels =
        frame::ReadScreenArea({origin.x, origin.y, origin.x + width, origin.y + height});
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        if (hidden)
            ShowWindow(window, SW_HIDE);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        HDC screen = GetDC(nullptr);
        void* drawnBits = nullptr;
        HBITMAP drawn = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &drawnBits, nullptr, 0);
        HDC memory = CreateCompatibleDC(screen);
        HGDIOBJ previous = SelectObject(memory, drawn);
        CComPtr<IViewObject> view;
        ASSERT_EQ(S_OK, hosted.unknown.QueryInterface(view.put()));
        const RECTL bounds = {0, 0, width, height};
        EXPECT_EQ(S_OK,
                  view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, memory, &bounds, nullptr, nullptr, 0));
        GdiFlush();
        SelectObject(memory, previous);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        const auto* a = static_cast<const unsigned char*>(drawnBits);
        const auto* b = reinterpret_cast<const unsigned char*>(shownPixels.data());
        long same = 0;
        const long pixels = static_cast<long>(width) * height;
        for (long p = 0; p < pixels; ++p)
            if (a[p * 4] == b[p * 4] && a[p * 4 + 1] == b[p * 4 + 1] && a[p * 4 + 2] == b[p * 4 + 2])
                ++same;
        EXPECT_TRUE(frame::WritePng(
            testsupport::BuildPath(hidden ? L"gui-main-control-drawn-hidden.png" : L"gui-main-control-drawn.png"), a,
            width, height));
        if (!hidden) {
            EXPECT_TRUE(frame::WritePng(testsupport::BuildPath(L"gui-main-control-shown.png"), b, width, height));
        }
        // Wine prints no non-client edges and no scroll bars: those pixels may differ.
        EXPECT_GT(same, pixels * 95 / 100) << same << " of " << pixels << " pixels alike";
        DeleteObject(drawn);
    }
}

} // namespace
