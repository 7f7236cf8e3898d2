#include "gui/framework/CTransparentImage.h"

LRESULT CTransparentImage::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint = {};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    HDC memory = ::CreateCompatibleDC(dc);
    auto bitmap = reinterpret_cast<HBITMAP>(::SendMessageW(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0));
    if (memory && bitmap) {
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        ::TransparentBlt(dc, 0, 0, m_width, m_height, memory, 0, 0, m_width, m_height, RGB(255, 255, 255));
        ::SelectObject(memory, old);
    }
    if (memory)
        ::DeleteDC(memory);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CTransparentImage::OnEraseBackground(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    ::FillRect(reinterpret_cast<HDC>(wParam), &client, m_background);
    return 1;
}
