#pragma once
// One notification of the DTM inside a control: the areas and the edit models hear them.
#include <windows.h>
#include <comutil.h>

class IInternalUpdateUI {
public:
    virtual ~IInternalUpdateUI() = default;
    virtual void Update(long code, const _bstr_t& text) = 0;
};
