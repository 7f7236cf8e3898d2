#pragma once
// Answers the message boxes and modal dialogs a test provokes: each one that becomes active on
// this thread is recorded (caption and text) and closed with the given button, once: a dialog
// that loses and regains the activation before its close arrives is still one dialog.
#include "tests/support/WindowInput.h"

#include <windows.h>

#include <string>
#include <vector>

namespace testgui {

struct AnsweredDialog {
    std::wstring caption;
    std::wstring text;
};

class CDialogAnswerer {
public:
    explicit CDialogAnswerer(int button = IDOK) : m_button(button)
    {
        s_current = this;
        m_hook = SetWindowsHookExW(WH_CBT, &Hook, nullptr, GetCurrentThreadId());
    }
    ~CDialogAnswerer()
    {
        UnhookWindowsHookEx(m_hook);
        s_current = nullptr;
    }
    CDialogAnswerer(const CDialogAnswerer&) = delete;
    CDialogAnswerer& operator=(const CDialogAnswerer&) = delete;

    const std::vector<AnsweredDialog>& Answered() const { return m_answered; }
    // Every dialog answered, for a failure's message: "caption: text", one a line.
    std::wstring Described() const
    {
        std::wstring all;
        for (const AnsweredDialog& dialog : m_answered)
            all += L"\n" + dialog.caption + L": " + dialog.text;
        return all;
    }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_ACTIVATE && s_current) {
            HWND dialog = reinterpret_cast<HWND>(wParam);
            wchar_t name[16] = {};
            GetClassNameW(dialog, name, 16);
            if (std::wstring(name) == L"#32770" && !GetPropW(dialog, L"TestAnswered")) {
                SetPropW(dialog, L"TestAnswered", reinterpret_cast<HANDLE>(1));
                AnsweredDialog answered;
                answered.caption = testsupport::WindowText(dialog);
                // A message box shows its text in the static 0xFFFF.
                answered.text = testsupport::ItemText(dialog, 0xFFFF);
                s_current->m_answered.push_back(answered);
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(s_current->m_button, BN_CLICKED), 0);
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline CDialogAnswerer* s_current = nullptr;
    int m_button;
    HHOOK m_hook = nullptr;
    std::vector<AnsweredDialog> m_answered;
};

} // namespace testgui
