#pragma once
// What a log entry or an error text keeps of a text from outside: its head and its length. A
// frame may hand the DTM documents of many megabytes, and the trace, written at the most detailed
// level, must not grow with them.
#include <comutil.h>

// Texts up to this many characters are kept whole.
constexpr unsigned kTextHeadLength = 1024;

// The text itself when it is short; else its first kTextHeadLength characters followed by
// " ... (N characters)".
_bstr_t TextHead(const wchar_t* text);
