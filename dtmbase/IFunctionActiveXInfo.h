#pragma once
// A function that stands for one of the DTM's own user-interface controls.
#include <windows.h>
#include <comutil.h>

class IFunctionActiveXInfo {
public:
    virtual ~IFunctionActiveXInfo() = default;
    virtual _bstr_t GetProgId() = 0;
};
