#include "foundation/PathUtilities.h"

#include <string>

namespace {

std::wstring ToWide(const _bstr_t& text)
{
    const wchar_t* p = static_cast<const wchar_t*>(text);
    return p ? std::wstring(p, text.length()) : std::wstring();
}

bool EndsWithChar(const std::wstring& text, wchar_t c)
{
    return !text.empty() && text.back() == c;
}

} // namespace

bool FileExists(const _bstr_t& path)
{
    const wchar_t* p = static_cast<const wchar_t*>(path);
    return GetFileAttributesW(p ? p : L"") != INVALID_FILE_ATTRIBUTES;
}

_bstr_t CombinePath(const _bstr_t& directory, const _bstr_t& fileName)
{
    std::wstring result = ToWide(directory);
    if (result.empty())
        result = L".\\";
    if (!EndsWithChar(result, L'\\'))
        result += L'\\';
    result += ToWide(fileName);
    return _bstr_t(result.c_str());
}

_bstr_t AppendPathSegment(const _bstr_t& first, const _bstr_t& second)
{
    std::wstring result = ToWide(first);
    if (!EndsWithChar(result, L'/'))
        result += L'/';
    result += ToWide(second);
    return _bstr_t(result.c_str());
}

_bstr_t GetModuleDirectory(HMODULE module)
{
    wchar_t fileName[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(module, fileName, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return L"";
    wchar_t fullPath[MAX_PATH] = {};
    wchar_t* filePart = nullptr;
    const DWORD fullLength = GetFullPathNameW(fileName, MAX_PATH, fullPath, &filePart);
    if (fullLength == 0 || fullLength >= MAX_PATH)
        return L"";
    if (filePart)
        *filePart = L'\0';
    std::wstring directory(fullPath);
    if (!EndsWithChar(directory, L'\\'))
        directory += L'\\';
    return _bstr_t(directory.c_str());
}
