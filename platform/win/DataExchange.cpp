#include "platform/win/DataExchange.h"

#include <cwchar>

bool CDataExchange::ParseFloat(const std::wstring& text, double& value)
{
    const wchar_t* start = text.c_str();
    while (*start == L' ')
        ++start;
    if (!*start)
        return false;
    wchar_t* end = nullptr;
    const double parsed = std::wcstod(start, &end);
    if (end == start)
        return false;
    while (*end == L' ')
        ++end;
    if (*end)
        return false;
    value = parsed;
    return true;
}

bool CDataExchange::GetFloat(int id, double& value) const
{
    HWND control = ::GetDlgItem(m_dialog, id);
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    ::GetWindowTextW(control, &text[0], static_cast<int>(text.size()));
    text.resize(wcslen(text.c_str()));
    double parsed = 0.0;
    if (!ParseFloat(text, parsed))
        return Refuse(id);
    value = parsed;
    return true;
}

bool CDataExchange::GetFloat(int id, float& value) const
{
    double parsed = 0.0;
    if (!GetFloat(id, parsed))
        return false;
    value = static_cast<float>(parsed);
    return true;
}

int CDataExchange::GetRadio(int first, int last) const
{
    for (int id = first; id <= last; ++id) {
        if (GetCheck(id))
            return id - first;
    }
    return -1;
}

bool CDataExchange::Refuse(int id) const
{
    ::MessageBeep(MB_ICONEXCLAMATION);
    ::SetFocus(::GetDlgItem(m_dialog, id));
    return false;
}
