#pragma once
// The exported abstract exception: exported so that code outside the library can throw it into
// ours and our catch sets still recognise it. Nothing in the library implements or throws it.
#include <windows.h>
#include <comutil.h>

class __declspec(dllexport) IBaseExceptionAdapter {
public:
    IBaseExceptionAdapter();
    IBaseExceptionAdapter(const IBaseExceptionAdapter& other);
    IBaseExceptionAdapter& operator=(const IBaseExceptionAdapter& other);
    virtual ~IBaseExceptionAdapter();

    virtual unsigned short GetErrorCode() const = 0;
    virtual _bstr_t GetLocation() const = 0;
    virtual _bstr_t GetText() const = 0;
};
