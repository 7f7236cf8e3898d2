#pragma once
// The message boxes of the diagnostics dialogs and the signature files, and the guard every
// save and load of a ".dgn" file runs in.
#include <windows.h>
#include <comutil.h>

#include <functional>

constexpr const wchar_t* kDiagnosticsCaption = L"Tav II URX DTM";
constexpr const wchar_t* kFileEmptyText = L"The selected file is empty.";
constexpr const wchar_t* kFileIncompatibleText =
    L"The selected file is incompatible with this version of Tav II URX DTM.";
constexpr const wchar_t* kRecordNotWrittenText =
    L"The signature was not saved: the device tag is empty or longer than 128 characters.";
constexpr const wchar_t* kRecordUnreadableText = L"The selected record holds values that are not numbers.";
constexpr const wchar_t* kFileFailedText = L"The file operation failed.";

// An error box with the diagnostics caption over owner.
void ShowDiagnosticsError(HWND owner, const _bstr_t& text);

// Runs one save or load; a failing file call shows the system's text for it (the file is closed
// by the server going out of scope in body), any other failure is logged and shown as failed.
// False when body failed.
bool RunFileOperation(HWND owner, const std::function<void()>& body) noexcept;
