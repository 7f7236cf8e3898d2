#pragma once
// Moves values between a dialog's controls and the dialog's members: into the controls, or out of
// them with a refusal when the text is not a value (the control then has the focus and the user
// hears it, and the member keeps its old value).
#include <windows.h>

#include <string>

class CDataExchange {
public:
    explicit CDataExchange(HWND dialog) : m_dialog(dialog) {}

    // A number: the whole text but blanks around it must be one; no text is no number.
    static bool ParseFloat(const std::wstring& text, double& value);
    bool GetFloat(int id, float& value) const;
    bool GetFloat(int id, double& value) const;

    bool GetCheck(int id) const { return ::IsDlgButtonChecked(m_dialog, id) == BST_CHECKED; }
    void SetCheck(int id, bool checked) const { ::CheckDlgButton(m_dialog, id, checked ? BST_CHECKED : BST_UNCHECKED); }

    // A radio group of consecutive ids first..last: the index of the checked button from first,
    // -1 when none is checked.
    int GetRadio(int first, int last) const;
    void SetRadio(int first, int last, int index) const { ::CheckRadioButton(m_dialog, first, last, first + index); }

private:
    bool Refuse(int id) const;

    HWND m_dialog;
};
