#pragma once
// A tooltip control by its handle: tools are windows (TTF_IDISHWND) of the tool's parent.
// The size of TTTOOLINFOW is the caller's, since an older comctl32 refuses the newer size.
#include <windows.h>
#include <commctrl.h>

class CToolTipCtrl {
public:
    explicit CToolTipCtrl(HWND hWnd = nullptr) : m_hWnd(hWnd) {}
    HWND GetHandle() const { return m_hWnd; }
    bool IsWindow() const { return ::IsWindow(m_hWnd) != FALSE; }

    void Activate(bool active) const { ::SendMessageW(m_hWnd, TTM_ACTIVATE, active ? TRUE : FALSE, 0); }
    void SetDelayTime(DWORD which, int milliseconds) const
    {
        ::SendMessageW(m_hWnd, TTM_SETDELAYTIME, which, milliseconds);
    }
    void SetMaxTipWidth(int width) const { ::SendMessageW(m_hWnd, TTM_SETMAXTIPWIDTH, 0, width); }
    bool AddTool(TTTOOLINFOW& info) const
    {
        return ::SendMessageW(m_hWnd, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
    }
    void DelTool(TTTOOLINFOW& info) const { ::SendMessageW(m_hWnd, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info)); }
    int GetToolCount() const { return static_cast<int>(::SendMessageW(m_hWnd, TTM_GETTOOLCOUNT, 0, 0)); }
    void RelayEvent(MSG* message) const { ::SendMessageW(m_hWnd, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(message)); }

private:
    HWND m_hWnd;
};
