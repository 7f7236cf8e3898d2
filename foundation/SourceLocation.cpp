/*
 * Builds location texts such as "Run (a.cpp:12)"; a code site takes the same path once its null
 * function name has become empty.
 */
#include "foundation/SourceLocation.h"

#include <cwchar>

_bstr_t FormatSourceLocation(const _bstr_t& function, const _bstr_t& file, int line)
{
    wchar_t number[32];
    swprintf(number, 32, L"%d", line);
    return function + L" (" + file + L":" + number + L")";
}

_bstr_t FormatCodeSite(const CodeSite& site)
{
    return FormatSourceLocation(_bstr_t(site.function ? site.function : L""), _bstr_t(site.file), site.line);
}
