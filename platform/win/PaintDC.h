#pragma once
// The device context of one WM_PAINT: BeginPaint on making, EndPaint on leaving, so that the
// update region is validated on every path out of the handler.
#include <windows.h>

class CPaintDC {
public:
    explicit CPaintDC(HWND hWnd) : m_hWnd(hWnd), m_dc(::BeginPaint(hWnd, &m_paint)) {}
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;
    ~CPaintDC() { ::EndPaint(m_hWnd, &m_paint); }
    HDC GetHandle() const { return m_dc; }
    const PAINTSTRUCT& GetPaint() const { return m_paint; }

private:
    HWND m_hWnd;
    PAINTSTRUCT m_paint = {};
    HDC m_dc;
};
