#include "foundation/SourceLocation.h"

#include <cwchar>

_bstr_t FormatSourceLocation(const _bstr_t& function, const _bstr_t& file, int line)
{
    wchar_t number[32];
    swprintf(number, 32, L"%d", line);
    return function + L" (" + file + L":" + number + L")";
}
