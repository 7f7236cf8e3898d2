// The four controls as ActiveX controls in a container: created by ProgID, activated in place,
// sized with the container, taken down; and the library's host window class.
#include <gtest/gtest.h>

#include <ocidl.h>

#include "ControlContainer.h"
#include "Tav2UrxBasicDTMGUI.h"
#include "TestSupport.h"
#include "platform/com/ComPtr.h"
#include "platform/activex/AxHostWindow.h"

namespace {

// Each ProgID runs through the same steps, so a control added here has to meet the same
// expectations, including an extent that is wider than high.
const wchar_t* const kProgIds[] = {
    L"Tav2UrxBasicDTMGUI.Tav2UrxDTMGUIView",
    L"Tav2UrxBasicDTMGUI.Offline",
    L"Tav2UrxBasicDTMGUI.Trend",
    L"Tav2UrxBasicDTMGUI.TAdress",
};

// The window's own size: a scrolling control's bars take from its client area.
SIZE ClientSize(HWND window)
{
    // The rectangle is in screen coordinates, so the size is the difference of its edges. If the
    // call fails, the zeroed rectangle gives 0 by 0.
    RECT rect = {};
    GetWindowRect(window, &rect);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Each turn uses a fresh container, so no state passes from one control to the next. The apartment
// is declared outside the loop and outlives the interface pointers.
TEST(ActiveXContainer, EachControlActivatesInPlaceFollowsTheContainerAndGoesWithDeactivation)
{
    testsupport::ComApartment com;
    for (const wchar_t* progId : kProgIds) {
        frame::CControlContainer container;
        ASSERT_TRUE(container.Open(640, 480));
        ASSERT_EQ(S_OK, container.CreateControl(progId)) << progId;
        EXPECT_EQ(nullptr, container.ControlWindow()) << "no window before activation";

        CComPtr<IOleObject> object;
        ASSERT_EQ(S_OK, CComPtr<IUnknown>(container.Control()).QueryInterface(object.put()));
        // The extent is read before activation, so it must come from the control itself and not
        // from the 640 by 480 container. It is in HIMETRIC units, so just the proportion is
        // checked.
        SIZEL extent = {};
        EXPECT_EQ(S_OK, object->GetExtent(DVASPECT_CONTENT, &extent));
        EXPECT_GT(extent.cx, extent.cy) << "the template is wider than high: " << progId;
        DWORD status = 0;
        EXPECT_EQ(S_OK, object->GetMiscStatus(DVASPECT_CONTENT, &status));
        // This bit tells a container to hand over its client site before it loads or initialises
        // the control's state.
        EXPECT_TRUE(status & OLEMISC_SETCLIENTSITEFIRST);

        ASSERT_EQ(S_OK, container.Activate()) << progId;
        HWND window = container.ControlWindow();
        ASSERT_TRUE(IsWindow(window)) << progId;
        EXPECT_EQ(container.Window(), GetParent(window));
        EXPECT_TRUE(IsWindowVisible(window));
        // Activation stretches the control to the container's full area, whatever extent it
        // reported before.
        EXPECT_EQ(640, ClientSize(window).cx);
        EXPECT_EQ(480, ClientSize(window).cy);
        EXPECT_TRUE(container.Site()->IsInPlaceActive());

        container.Resize(300, 200);
        EXPECT_EQ(300, ClientSize(window).cx);
        EXPECT_EQ(200, ClientSize(window).cy);

        CComPtr<IOleInPlaceObject> inPlace;
        ASSERT_EQ(S_OK, object.QueryInterface(inPlace.put()));
        // The call goes to the control directly rather than through the container, so the site has
        // to learn of it from the control; the check of IsInPlaceActive covers that.
        EXPECT_EQ(S_OK, inPlace->InPlaceDeactivate());
        EXPECT_FALSE(IsWindow(window)) << "deactivation takes the window";
        EXPECT_FALSE(container.Site()->IsInPlaceActive());
        container.Close();
    }
}

TEST(ActiveXContainer, ControlsAnswerTheirClassAndViewInterfaces)
{
    testsupport::ComApartment com;
    CComPtr<IUnknown> control;
    // The control is created by its class, with no container and no site, so these interfaces must
    // be available before any activation.
    ASSERT_EQ(S_OK, control.CoCreateInstance(CLSID_Tav2UrxDTMGUIView, nullptr, CLSCTX_INPROC_SERVER));
    for (const IID* iid : {&IID_IViewObjectEx, &IID_IViewObject2, &IID_IOleInPlaceObjectWindowless,
                           &IID_IOleInPlaceActiveObject, &IID_IOleControl, &IID_IPersistStreamInit,
                           &IID_IPersistStorage, &IID_IQuickActivate, &IID_IDataObject, &IID_ISpecifyPropertyPages,
                           &IID_IProvideClassInfo2}) {
        // A new pointer in each turn releases the interface just obtained before the next one is
        // asked for.
        CComPtr<IUnknown> part;
        EXPECT_EQ(S_OK, control->QueryInterface(*iid, part.put_void()));
    }
    CComPtr<IProvideClassInfo2> classInfo;
    ASSERT_EQ(S_OK, control.QueryInterface(classInfo.put()));
    CComPtr<ITypeInfo> info;
    ASSERT_EQ(S_OK, classInfo->GetClassInfo(info.put()));
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(S_OK, info->GetTypeAttr(&attributes));
    EXPECT_TRUE(IsEqualCLSID(CLSID_Tav2UrxDTMGUIView, attributes->guid));
    // The attribute block belongs to the type information and must be given back through the same
    // object. The CLSID is compared before that, while the block is still valid.
    info->ReleaseTypeAttr(attributes);
    CComPtr<ISpecifyPropertyPages> pages;
    ASSERT_EQ(S_OK, control.QueryInterface(pages.put()));
    // The count starts at 5 so that the 0 read afterwards must have been written by GetPages.
    CAUUID none = {5, nullptr};
    EXPECT_EQ(S_OK, pages->GetPages(&none));
    EXPECT_EQ(0u, none.cElems);
}

TEST(ActiveXContainer, TheLibrarysHostWindowClassCreatesTheNamedControlAndHandsItOut)
{
    testsupport::ComApartment com;
    // The library is loaded by hand because the window class used below is registered by it;
    // without this step CreateWindowExW would not find the class.
    HMODULE library = LoadLibraryW(testsupport::BuildPath(L"gui\\Tav2UrxBasicDTMGUI.dll").c_str());
    ASSERT_TRUE(library);
    frame::CControlContainer container;
    ASSERT_TRUE(container.Open(400, 300));
    // The window text is not a caption here: it holds the CLSID of the control that the host
    // creates inside itself.
    HWND host = CreateWindowExW(0, kAxHostWindowClass, L"{8BB67470-E63C-496B-A3D3-08959F4414A2}",
                                WS_CHILD | WS_VISIBLE, 0, 0, 380, 280, container.Window(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(host) << "the class is registered by the library";
    CComPtr<IUnknown> control;
    ASSERT_EQ(S_OK, AxHostGetControl(host, control.put()));
    // ITAdress is the interface of the expected control, so obtaining it shows that the CLSID led
    // to the right class.
    CComPtr<ITAdress> own;
    EXPECT_EQ(S_OK, control.QueryInterface(own.put()));
    CComPtr<IOleWindow> window;
    ASSERT_EQ(S_OK, control.QueryInterface(window.put()));
    HWND controlWindow = nullptr;
    ASSERT_EQ(S_OK, window->GetWindow(&controlWindow));
    EXPECT_EQ(host, GetParent(controlWindow));
    EXPECT_TRUE(GetDlgItem(controlWindow, 350)) << "the control's window is its dialog template";
    // The control must follow its host from 380 to 200 in width without a further call.
    SetWindowPos(host, nullptr, 0, 0, 200, 150, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(200, ClientSize(controlWindow).cx);
    // The test still holds interface pointers to the control, but its window is a child of the
    // host and is destroyed with it.
    DestroyWindow(host);
    EXPECT_FALSE(IsWindow(controlWindow));

    HWND empty = CreateWindowExW(0, kAxHostWindowClass, L"{00000000-0000-0000-0000-000000000001}", WS_CHILD, 0, 0,
                                 10, 10, container.Window(), nullptr, nullptr, nullptr);
    CComPtr<IUnknown> none;
    EXPECT_EQ(E_FAIL, AxHostGetControl(empty, none.put())) << "an unknown class gives an empty host";
    DestroyWindow(empty);
    container.Close();
    // The pointers are released by hand because their destructors would run at the end of the
    // scope, after FreeLibrary, and could then call into code that is no longer loaded.
    control.Release();
    own.Release();
    window.Release();
    FreeLibrary(library);
}

} // namespace
