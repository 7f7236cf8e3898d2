#pragma once
#include <windows.h>
#include <comdef.h>

// "Report:\nDescription: ...\nError Message: ...\nSource: ...\n" of a caught COM error.
_bstr_t FormatComErrorReport(const _com_error& error);
