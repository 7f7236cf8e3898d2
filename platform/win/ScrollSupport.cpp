#include "platform/win/ScrollSupport.h"

void CScrollSupport::MoveBy(int dx, int dy)
{
    if (dx || dy)
        ::ScrollWindowEx(m_window, dx, dy, nullptr, nullptr, nullptr, nullptr,
                         SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

void CScrollSupport::SetScrollSize(SIZE size)
{
    m_size = size;
    if (m_window)
        MoveBy(m_offset.x, m_offset.y);
    m_offset = POINT{0, 0};
    UpdateScrollBars();
}

void CScrollSupport::UpdateScrollBars()
{
    if (!m_window)
        return;
    RECT client = {};
    ::GetClientRect(m_window, &client);
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_PAGE | SIF_RANGE | SIF_POS;
    info.nMax = m_size.cx - 1;
    info.nPage = static_cast<UINT>(client.right);
    info.nPos = m_offset.x;
    ::SetScrollInfo(m_window, SB_HORZ, &info, TRUE);
    info.nMax = m_size.cy - 1;
    info.nPage = static_cast<UINT>(client.bottom);
    info.nPos = m_offset.y;
    ::SetScrollInfo(m_window, SB_VERT, &info, TRUE);
}

void CScrollSupport::OnScroll(UINT message, WPARAM wParam)
{
    if (!m_window)
        return;
    const bool vertical = message == WM_VSCROLL;
    const int bar = vertical ? SB_VERT : SB_HORZ;
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    ::GetScrollInfo(m_window, bar, &info);
    int position = vertical ? m_offset.y : m_offset.x;
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        position -= kLine;
        break;
    case SB_LINEDOWN:
        position += kLine;
        break;
    case SB_PAGEUP:
        position -= static_cast<int>(info.nPage);
        break;
    case SB_PAGEDOWN:
        position += static_cast<int>(info.nPage);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        position = info.nTrackPos;
        break;
    case SB_TOP:
        position = 0;
        break;
    case SB_BOTTOM:
        position = info.nMax;
        break;
    default:
        break;
    }
    const int highest = (vertical ? m_size.cy : m_size.cx) - static_cast<int>(info.nPage);
    position = position > highest ? highest : position;
    position = position < 0 ? 0 : position;
    LONG& offset = vertical ? m_offset.y : m_offset.x;
    const int delta = offset - position;
    if (!delta)
        return;
    offset = position;
    MoveBy(vertical ? 0 : delta, vertical ? delta : 0);
    UpdateScrollBars();
}
