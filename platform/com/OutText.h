#pragma once
// The copy of a text into a COM method's out parameter. It cannot throw, so it may run after a
// body's guard: a failed allocation answers E_OUTOFMEMORY and leaves *out null.
#include <windows.h>
#include <comutil.h>

// A new BSTR of text in *out; a null text stays null.
HRESULT CopyOutText(const _bstr_t& text, BSTR* out) noexcept;
