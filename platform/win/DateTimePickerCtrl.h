#pragma once
// A date-time picker by its handle.
#include <windows.h>
#include <commctrl.h>

class CDateTimePickerCtrl {
public:
    explicit CDateTimePickerCtrl(HWND hWnd = nullptr) : m_hWnd(hWnd) {}
    HWND GetHandle() const { return m_hWnd; }
    bool IsWindow() const { return ::IsWindow(m_hWnd) != FALSE; }

    bool SetSystemTime(const SYSTEMTIME& time) const
    {
        return ::SendMessageW(m_hWnd, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time)) != 0;
    }
    // GDT_VALID with the time, GDT_NONE when the picker shows no date, GDT_ERROR otherwise.
    DWORD GetSystemTime(SYSTEMTIME& time) const
    {
        return static_cast<DWORD>(::SendMessageW(m_hWnd, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)));
    }

private:
    HWND m_hWnd;
};
