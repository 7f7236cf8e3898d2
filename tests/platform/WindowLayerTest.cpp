// The window layer: message maps with the handled flag, chaining, reflection, subclassing that
// gives the window back only when it is still ours, dialogs from templates, the splitter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/win/DialogImplSafe.h"
#include "platform/win/MessageMap.h"
#include "platform/win/SplitterWindow.h"
#include "platform/win/SubclassedWindow.h"
#include "platform/win/WindowImplSafe.h"

namespace {

constexpr UINT kProbe = WM_APP + 1;

class CBaseMap : public CWindowImplSafe<CBaseMap> {
public:
    std::vector<std::string> calls;
    bool baseDeclines = false;

    BEGIN_MSG_MAP(CBaseMap)
        MESSAGE_HANDLER(kProbe, OnBaseProbe)
    END_MSG_MAP()

    LRESULT OnBaseProbe(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        calls.push_back("base");
        handled = baseDeclines ? FALSE : TRUE;
        return 30;
    }
};

class CProbeWindow : public CBaseMap {
public:
    bool firstDeclines = true;
    bool secondDeclines = false;

    BEGIN_MSG_MAP(CProbeWindow)
        MESSAGE_HANDLER(kProbe, OnFirst)
        MESSAGE_HANDLER(kProbe, OnSecond)
        CHAIN_MSG_MAP(CBaseMap)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    LRESULT OnFirst(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        calls.push_back("first");
        if (firstDeclines)
            handled = FALSE;
        return 10;
    }
    LRESULT OnSecond(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        calls.push_back("second");
        if (secondDeclines)
            handled = FALSE;
        return 20;
    }
};

class CReflectedButton : public CSubclassedWindow {
public:
    int clicks = 0;

    BEGIN_MSG_MAP(CReflectedButton)
        REFLECTED_COMMAND_CODE_HANDLER(BN_CLICKED, OnClicked)
    END_MSG_MAP()

    LRESULT OnClicked(WORD, WORD, HWND, BOOL&)
    {
        ++clicks;
        return 0;
    }
};

class CCountingStatic : public CSubclassedWindow {
public:
    int probes = 0;

    BEGIN_MSG_MAP(CCountingStatic)
        MESSAGE_HANDLER(kProbe, OnProbe)
    END_MSG_MAP()

    LRESULT OnProbe(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        ++probes;
        handled = FALSE;
        return 0;
    }
};

HWND CreateProbeParent(CProbeWindow& window)
{
    const RECT rect = {0, 0, 200, 100};
    return window.Create(nullptr, rect, L"probe", WS_OVERLAPPEDWINDOW, 0);
}

TEST(WindowLayer, HandlersRunInOrderUntilOneKeepsTheHandledFlagThenTheChainedMap)
{
    struct Row {
        bool firstDeclines, secondDeclines, baseDeclines;
        std::vector<std::string> calls;
        LRESULT result;
    };
    const Row rows[] = {
        {false, false, false, {"first"}, 10},
        {true, false, false, {"first", "second"}, 20},
        {true, true, false, {"first", "second", "base"}, 30},
        // Nobody keeps the flag: the default window procedure answers.
        {true, true, true, {"first", "second", "base"}, 0},
    };
    for (const Row& row : rows) {
        CProbeWindow window;
        ASSERT_TRUE(CreateProbeParent(window));
        window.firstDeclines = row.firstDeclines;
        window.secondDeclines = row.secondDeclines;
        window.baseDeclines = row.baseDeclines;
        EXPECT_EQ(row.result, SendMessageW(window.GetHandle(), kProbe, 0, 0));
        EXPECT_EQ(row.calls, window.calls);
        window.DestroyWindow();
    }
}

TEST(WindowLayer, ReflectionHandsAChildsCommandBackToTheChild)
{
    CProbeWindow parent;
    ASSERT_TRUE(CreateProbeParent(parent));
    HWND button = CreateWindowExW(0, L"BUTTON", L"b", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 50, 20,
                                  parent.GetHandle(), reinterpret_cast<HMENU>(5), nullptr, nullptr);
    CReflectedButton reflected;
    ASSERT_TRUE(reflected.SubclassWindow(button));
    SendMessageW(parent.GetHandle(), WM_COMMAND, MAKEWPARAM(5, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(1, reflected.clicks);
    // A command that names a window which is not our child is not sent anywhere.
    HWND stranger = CreateWindowExW(0, L"BUTTON", L"s", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    LRESULT result = 0;
    EXPECT_FALSE(ReflectNotification(parent.GetHandle(), WM_COMMAND, MAKEWPARAM(6, BN_CLICKED),
                                     reinterpret_cast<LPARAM>(stranger), result));
    DestroyWindow(stranger);
    parent.DestroyWindow();
}

TEST(WindowLayer, SubclassingGivesTheWindowBackOnlyWhileItsProcedureIsStillOurs)
{
    HWND label = CreateWindowExW(0, L"STATIC", L"text", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    const LONG_PTR original = GetWindowLongPtrW(label, GWLP_WNDPROC);
    {
        CCountingStatic ours;
        ASSERT_TRUE(ours.SubclassWindow(label));
        EXPECT_FALSE(CCountingStatic().SubclassWindow(label)) << "one object per window";
        SendMessageW(label, kProbe, 0, 0);
        EXPECT_EQ(1, ours.probes);
        EXPECT_EQ(label, ours.UnsubclassWindow());
        EXPECT_EQ(original, GetWindowLongPtrW(label, GWLP_WNDPROC));
    }
    {
        CCountingStatic ours;
        ASSERT_TRUE(ours.SubclassWindow(label));
        const LONG_PTR oursProc = GetWindowLongPtrW(label, GWLP_WNDPROC);
        // Somebody else subclasses after us, passing everything on to us.
        static WNDPROC s_next = nullptr;
        s_next = reinterpret_cast<WNDPROC>(oursProc);
        SetWindowLongPtrW(label, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                              return CallWindowProcW(s_next, w, m, wp, lp);
                          }));
        EXPECT_EQ(nullptr, ours.UnsubclassWindow());
        EXPECT_NE(oursProc, GetWindowLongPtrW(label, GWLP_WNDPROC)) << "their procedure stays in place";
        SendMessageW(label, kProbe, 0, 0);
        EXPECT_EQ(0, ours.probes) << "a released object gets no more messages";
        wchar_t text[16] = {};
        GetWindowTextW(label, text, 16);
        EXPECT_STREQ(L"text", text) << "the static still answers through the chain";
    }
    DestroyWindow(label);
}

class CTemplateDialog : public CDialogImplSafe<CTemplateDialog> {
public:
    enum { IDD = 116 };  // the target-address dialog of the user-interface library
    bool finalMessage = false;
    bool endAtOnce = false;

    BEGIN_MSG_MAP(CTemplateDialog)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
    {
        if (endAtOnce)
            PostMessageW(m_hWnd, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&)
    {
        EndDialog(42);
        return 0;
    }
    void OnFinalMessage(HWND) override { finalMessage = true; }
};

TEST(WindowLayer, DialogsFromATemplateModelessAndModal)
{
    HMODULE library = LoadLibraryW(testsupport::BuildPath(L"gui\\Tav2UrxBasicDTMGUI.dll").c_str());
    ASSERT_TRUE(library);
    CProbeWindow parent;
    ASSERT_TRUE(CreateProbeParent(parent));
    {
        CTemplateDialog dialog;
        HWND window = dialog.Create(parent.GetHandle(), library);
        ASSERT_TRUE(window);
        EXPECT_TRUE(GetDlgItem(window, 350)) << "the template's combo box";
        EXPECT_EQ(parent.GetHandle(), GetParent(window));
        dialog.DestroyWindow();
        EXPECT_TRUE(dialog.finalMessage);
        EXPECT_EQ(nullptr, dialog.GetHandle());
    }
    {
        CTemplateDialog dialog;
        dialog.endAtOnce = true;
        EXPECT_EQ(42, dialog.DoModal(parent.GetHandle(), library));
        EXPECT_TRUE(dialog.finalMessage);
    }
    parent.DestroyWindow();
    FreeLibrary(library);
}

TEST(WindowLayer, SplitterPlacesItsPanesAndShowsOneAlone)
{
    CProbeWindow parent;
    ASSERT_TRUE(CreateProbeParent(parent));
    CSplitterWindow splitter;
    const RECT rect = {0, 0, 204, 100};
    ASSERT_TRUE(splitter.Create(parent.GetHandle(), rect, WS_CHILD | WS_VISIBLE, 0));
    HWND left = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, splitter.GetHandle(), nullptr,
                                nullptr, nullptr);
    HWND right = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, splitter.GetHandle(), nullptr,
                                 nullptr, nullptr);
    splitter.SetSplitterPane(0, left);
    splitter.SetSplitterPane(1, right);
    auto widthOf = [](HWND w) {
        RECT r = {};
        GetWindowRect(w, &r);
        return r.right - r.left;
    };
    // -1 centres the bar.
    splitter.SetSplitterPos(-1);
    EXPECT_EQ(100, widthOf(left));
    EXPECT_EQ(100, widthOf(right));
    splitter.SetSplitterPos(50);
    EXPECT_EQ(50, widthOf(left));
    EXPECT_EQ(150, widthOf(right));
    splitter.SetSinglePaneMode(1);
    EXPECT_FALSE(IsWindowVisible(left));
    EXPECT_EQ(204, widthOf(right));
    parent.DestroyWindow();
}

} // namespace
