// Scrolling of a window larger inside than its client area, in the frame's container window
// (scrolling moves only what is shown).
#include <gtest/gtest.h>

#include "ControlContainer.h"
#include "platform/win/ScrollSupport.h"

namespace {

TEST(ScrollSupport, MovesTheChildrenWithinTheContentSize)
{
    frame::CControlContainer container;
    ASSERT_TRUE(container.Open(200, 100));
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, container.Window(),
                                  nullptr, nullptr, nullptr);
    HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 5, 40, 10, 10, window, nullptr, nullptr,
                                 nullptr);
    auto childTop = [&] {
        RECT rect = {};
        GetWindowRect(child, &rect);
        POINT corner = {rect.left, rect.top};
        ScreenToClient(window, &corner);
        return corner.y;
    };
    CScrollSupport scroll;
    scroll.Attach(window);
    RECT client = {};
    GetClientRect(window, &client);
    scroll.SetScrollSize(SIZE{client.right, client.bottom + 25});
    GetClientRect(window, &client);
    scroll.OnScroll(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(30, childTop());
    EXPECT_EQ(10, scroll.GetScrollOffset().y);
    scroll.OnScroll(WM_VSCROLL, SB_BOTTOM);
    EXPECT_GT(scroll.GetScrollOffset().y, 10);
    EXPECT_LE(scroll.GetScrollOffset().y, 25 + 20) << "never past the content";
    EXPECT_EQ(40 - scroll.GetScrollOffset().y, childTop());
    scroll.SetScrollSize(SIZE{client.right, client.bottom + 25});
    EXPECT_EQ(40, childTop()) << "a new size starts at the top again";
    EXPECT_EQ(0, scroll.GetScrollOffset().y);
    DestroyWindow(window);
    container.Close();
}

} // namespace
