#pragma once
// An edit control by its handle, with the edit commands a context menu or a key sends it.
// Holds no ownership: the dialog made the window and destroys it.
#include <windows.h>

class CEditCtrl {
public:
    explicit CEditCtrl(HWND hWnd = nullptr) : m_hWnd(hWnd) {}
    HWND GetHandle() const { return m_hWnd; }
    bool IsWindow() const { return ::IsWindow(m_hWnd) != FALSE; }

    void LimitText(int limit) const { Send(EM_LIMITTEXT, static_cast<WPARAM>(limit), 0); }
    void SetSel(int start, int end) const { Send(EM_SETSEL, static_cast<WPARAM>(start), end); }
    void ScrollCaret() const { Send(EM_SCROLLCARET, 0, 0); }
    bool GetModify() const { return Send(EM_GETMODIFY, 0, 0) != 0; }
    void SetModify(bool modified) const { Send(EM_SETMODIFY, modified ? TRUE : FALSE, 0); }
    void SetReadOnly(bool readOnly) const { Send(EM_SETREADONLY, readOnly ? TRUE : FALSE, 0); }

    // The edit commands.
    void SelectAll() const { SetSel(0, -1); }
    void Undo() const { Send(WM_UNDO, 0, 0); }
    void Cut() const { Send(WM_CUT, 0, 0); }
    void Copy() const { Send(WM_COPY, 0, 0); }
    void Paste() const { Send(WM_PASTE, 0, 0); }
    void Clear() const { Send(WM_CLEAR, 0, 0); }

private:
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const
    {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }

    HWND m_hWnd;
};
