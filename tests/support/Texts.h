#pragma once
// Texts of the code under test as std::wstring, and narrow copies for the messages of checks.
#include <windows.h>
#include <comutil.h>

#include <string>

namespace testsupport {

// The whole text, embedded nulls included; a null text is empty.
inline std::wstring Text(const _bstr_t& text)
{
    const wchar_t* chars = text;
    return chars ? std::wstring(chars, text.length()) : std::wstring();
}

inline std::wstring Text(BSTR text)
{
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

// For a check's message: ASCII as it stands, anything else as '?'.
inline std::string Narrow(const std::wstring& text)
{
    std::string result;
    for (wchar_t c : text)
        result += c < 0x80 ? static_cast<char>(c) : '?';
    return result;
}

inline std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

} // namespace testsupport
