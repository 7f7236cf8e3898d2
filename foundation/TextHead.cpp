/*
 * Shortens long texts for logging: 5000 characters become the first 1024 plus " ... (5000
 * characters)", while exactly 1024 stay unchanged.
 */
#include "foundation/TextHead.h"

#include <cwchar>
#include <string>

_bstr_t TextHead(const wchar_t* text)
{
    const size_t length = text ? wcslen(text) : 0;
    if (length <= kTextHeadLength)
        return _bstr_t(text ? text : L"");
    std::wstring head(text, kTextHeadLength);
    head += L" ... (" + std::to_wstring(length) + L" characters)";
    return _bstr_t(head.c_str());
}
