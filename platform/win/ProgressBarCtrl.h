#pragma once
// A progress bar by its handle. The range is the 16-bit one of PBM_SETRANGE, as the bars of the
// views are set from view settings in that range.
#include <windows.h>
#include <commctrl.h>

class CProgressBarCtrl {
public:
    explicit CProgressBarCtrl(HWND hWnd = nullptr) : m_hWnd(hWnd) {}
    HWND GetHandle() const { return m_hWnd; }
    bool IsWindow() const { return ::IsWindow(m_hWnd) != FALSE; }

    void SetRange(long low, long high) const { ::SendMessageW(m_hWnd, PBM_SETRANGE, 0, MAKELPARAM(low, high)); }
    void SetPos(int position) const { ::SendMessageW(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(position), 0); }
    int GetPos() const { return static_cast<int>(::SendMessageW(m_hWnd, PBM_GETPOS, 0, 0)); }
    void GetRange(int& low, int& high) const
    {
        PBRANGE range = {};
        ::SendMessageW(m_hWnd, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
        low = range.iLow;
        high = range.iHigh;
    }

private:
    HWND m_hWnd;
};
