// A dialog whose template places an ActiveX control with the library's host window class: the
// control is made with the dialog and goes with it.
#include <gtest/gtest.h>

#include <vector>

#include "ControlContainer.h"
#include "Tav2UrxBasicDTMGUI.h"
#include "TestSupport.h"
#include "platform/activex/AxHostWindow.h"
#include "platform/win/DialogImplSafe.h"

namespace {

constexpr int kHostId = 300;

class CHostingDialog : public CDialogImplSafeBase {
public:
    BEGIN_MSG_MAP(CHostingDialog)
    END_MSG_MAP()
};

// A child dialog template with one control of class "AtlAxWin80" named by its CLSID text.
std::vector<WORD> HostingTemplate(const wchar_t* controlName)
{
    std::vector<WORD> words;
    auto put = [&](const void* data, size_t bytes) {
        const WORD* w = static_cast<const WORD*>(data);
        words.insert(words.end(), w, w + bytes / sizeof(WORD));
    };
    auto text = [&](const wchar_t* s) {
        for (; *s; ++s)
            words.push_back(static_cast<WORD>(*s));
        words.push_back(0);
    };
    DLGTEMPLATE dialog = {};
    dialog.style = WS_CHILD | WS_VISIBLE | DS_CONTROL;
    dialog.cdit = 1;
    dialog.cx = 300;
    dialog.cy = 200;
    put(&dialog, sizeof(dialog));
    words.push_back(0);  // no menu
    words.push_back(0);  // default class
    words.push_back(0);  // no title
    if (words.size() % 2)
        words.push_back(0);  // items start on a DWORD
    DLGITEMTEMPLATE item = {};
    item.style = WS_CHILD | WS_VISIBLE;
    item.cx = 280;
    item.cy = 180;
    item.id = kHostId;
    put(&item, sizeof(item));
    text(kAxHostWindowClass);
    text(controlName);
    words.push_back(0);  // no creation data
    return words;
}

TEST(AxDialog, AHostWindowInTheTemplateMakesTheControlWithTheDialog)
{
    testsupport::ComApartment com;
    HMODULE library = LoadLibraryW(testsupport::BuildPath(L"gui\\Tav2UrxBasicDTMGUI.dll").c_str());
    ASSERT_TRUE(library);
    frame::CControlContainer container;
    ASSERT_TRUE(container.Open(640, 480));
    const std::vector<WORD> words = HostingTemplate(L"{8BB67470-E63C-496B-A3D3-08959F4414A2}");
    CHostingDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(container.Window(), GetModuleHandleW(nullptr),
                                      reinterpret_cast<const DLGTEMPLATE*>(words.data())));
    HWND host = GetDlgItem(dialog.GetHandle(), kHostId);
    CComPtr<IUnknown> control;
    ASSERT_EQ(S_OK, AxHostGetControl(host, control.put()));
    CComPtr<ITAdress> own;
    EXPECT_EQ(S_OK, control.QueryInterface(own.put()));
    CComPtr<IOleWindow> window;
    ASSERT_EQ(S_OK, control.QueryInterface(window.put()));
    HWND controlWindow = nullptr;
    window->GetWindow(&controlWindow);
    EXPECT_EQ(host, GetParent(controlWindow));
    dialog.DestroyWindow();
    EXPECT_FALSE(IsWindow(controlWindow)) << "the control goes with the dialog";
    own.Release();
    window.Release();
    control.Release();
    container.Close();
    FreeLibrary(library);
}

} // namespace
