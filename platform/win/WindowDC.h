#pragma once
// The client-area device context of a window (the screen's for null), released on leaving.
#include <windows.h>

class CWindowDC {
public:
    explicit CWindowDC(HWND hWnd) : m_hWnd(hWnd), m_dc(::GetDC(hWnd)) {}
    CWindowDC(const CWindowDC&) = delete;
    CWindowDC& operator=(const CWindowDC&) = delete;
    ~CWindowDC()
    {
        if (m_dc)
            ::ReleaseDC(m_hWnd, m_dc);
    }
    HDC GetHandle() const { return m_dc; }

private:
    HWND m_hWnd;
    HDC m_dc;
};
