#include "platform/com/OutText.h"

HRESULT CopyOutText(const _bstr_t& text, BSTR* out) noexcept
{
    const wchar_t* chars = text;
    if (!chars) {
        *out = nullptr;
        return S_OK;
    }
    *out = SysAllocStringLen(chars, text.length());
    return *out ? S_OK : E_OUTOFMEMORY;
}
