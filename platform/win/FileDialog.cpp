#include "platform/win/FileDialog.h"

namespace {
// The longest path Windows accepts with the "\\?\" prefix.
constexpr size_t kLongestPath = 32768;
}

CFileDialog::CFileDialog(bool openDialog, const wchar_t* defaultExtension, const wchar_t* fileName, DWORD flags,
                         const std::vector<std::pair<std::wstring, std::wstring>>& filter)
    : m_open(openDialog), m_defaultExtension(defaultExtension ? defaultExtension : L""), m_flags(flags),
      m_fileName(kLongestPath, L'\0')
{
    for (const auto& pair : filter) {
        m_filter += pair.first;
        m_filter.push_back(L'\0');
        m_filter += pair.second;
        m_filter.push_back(L'\0');
    }
    m_filter.push_back(L'\0');
    if (fileName)
        wcsncpy(m_fileName.data(), fileName, kLongestPath - 1);
}

INT_PTR CFileDialog::DoModal(HWND owner)
{
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner ? owner : ::GetActiveWindow();
    ofn.lpstrFilter = m_filter.c_str();
    ofn.lpstrFile = m_fileName.data();
    ofn.nMaxFile = static_cast<DWORD>(m_fileName.size());
    ofn.lpstrInitialDir = m_initialDirectory.empty() ? nullptr : m_initialDirectory.c_str();
    ofn.lpstrDefExt = m_defaultExtension.empty() ? nullptr : m_defaultExtension.c_str();
    ofn.Flags = m_flags | OFN_EXPLORER;
    BOOL chosen = m_open ? ::GetOpenFileNameW(&ofn) : ::GetSaveFileNameW(&ofn);
    return chosen ? IDOK : IDCANCEL;
}
