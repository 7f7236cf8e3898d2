#pragma once
// Location entries of log lines and exception location chains.
#include <windows.h>
#include <comutil.h>

#include "platform/com/CodeSite.h"

// function + " (" + file + ":" + line + ")"; an empty function name is allowed.
_bstr_t FormatSourceLocation(const _bstr_t& function, const _bstr_t& file, int line);
// The same text for a code site; a site without a function name formats as an empty one.
_bstr_t FormatCodeSite(const CodeSite& site);
