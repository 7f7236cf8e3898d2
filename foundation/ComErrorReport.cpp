#include "foundation/ComErrorReport.h"

#include <string>

_bstr_t FormatComErrorReport(const _com_error& error)
{
    // ErrorMessage() is the system text, or the COM support's fallback when the system has none.
    std::wstring message;
    if (const wchar_t* text = error.ErrorMessage())
        message = text;
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
        message.pop_back();

    _bstr_t report(L"Report:\n");
    report += L"Description: " + error.Description() + L"\n";
    report += _bstr_t(L"Error Message: ") + message.c_str() + L"\n";
    report += L"Source: " + error.Source() + L"\n";
    return report;
}
