#pragma once
// File and path helpers.
#include <windows.h>
#include <comutil.h>

// True when the path has attributes: directories count as existing.
bool FileExists(const _bstr_t& path);
// directory + "\" + file; an empty directory is ".\"; no second "\".
_bstr_t CombinePath(const _bstr_t& directory, const _bstr_t& fileName);
// first + "/" + second; no second "/".
_bstr_t AppendPathSegment(const _bstr_t& first, const _bstr_t& second);
// The full directory of the module's file, ending with "\"; empty when it cannot be read.
_bstr_t GetModuleDirectory(HMODULE module);
