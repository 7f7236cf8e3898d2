#pragma once
// The user interface's source of texts.
#include <windows.h>
#include <comutil.h>

class ITextResource {
public:
    virtual ~ITextResource() = default;
    virtual _bstr_t GetTextByKey(const _bstr_t& key) = 0;
    virtual _bstr_t GetTextById(int id) = 0;
};
