#pragma once
// The system's open or save dialog for one file. The chosen path has no length limit of ours:
// the buffer is as large as the dialog allows a single path to be.
#include <windows.h>
#include <commdlg.h>

#include <string>
#include <vector>

class CFileDialog {
public:
    // filter: pairs of description and pattern, as the system's double-NUL-terminated list
    // is made from them.
    CFileDialog(bool openDialog, const wchar_t* defaultExtension, const wchar_t* fileName, DWORD flags,
                const std::vector<std::pair<std::wstring, std::wstring>>& filter);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    void SetInitialDirectory(const std::wstring& directory) { m_initialDirectory = directory; }
    // IDOK with the path chosen, IDCANCEL when cancelled (or the dialog failed).
    INT_PTR DoModal(HWND owner);
    std::wstring GetPathName() const { return std::wstring(m_fileName.data()); }

private:
    bool m_open;
    std::wstring m_defaultExtension;
    std::wstring m_filter;
    std::wstring m_initialDirectory;
    DWORD m_flags;
    std::vector<wchar_t> m_fileName;
};
