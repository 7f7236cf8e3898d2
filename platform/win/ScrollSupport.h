#pragma once
// Scrolling of a window whose content is larger than its client area: scroll bars over the content
// size, the children moved with the scroll position.
#include <windows.h>

class CScrollSupport {
public:
    static constexpr int kLine = 10;

    void Attach(HWND window) { m_window = window; }
    // Back to the top left, with a new content size.
    void SetScrollSize(SIZE size);
    SIZE GetScrollSize() const { return m_size; }
    POINT GetScrollOffset() const { return m_offset; }
    // WM_HSCROLL and WM_VSCROLL.
    void OnScroll(UINT message, WPARAM wParam);
    // WM_SIZE: the bars follow the client area.
    void UpdateScrollBars();

private:
    void MoveBy(int dx, int dy);

    HWND m_window = nullptr;
    SIZE m_size = {0, 0};
    POINT m_offset = {0, 0};
};
