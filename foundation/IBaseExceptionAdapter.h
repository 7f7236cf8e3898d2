#pragma once
// The exported abstract exception: exported so that code outside the library can throw it into
// ours and our catch sets still recognise it. Nothing in the library implements or throws it.
// The DTM's module definition file exports it; an attribute here would make every DLL whose
// catch handlers name the class export its type information too.
#include <windows.h>
#include <comutil.h>

class IBaseExceptionAdapter {
public:
    IBaseExceptionAdapter();
    IBaseExceptionAdapter(const IBaseExceptionAdapter& other);
    IBaseExceptionAdapter& operator=(const IBaseExceptionAdapter& other);
    virtual ~IBaseExceptionAdapter();

    virtual unsigned short GetErrorCode() const = 0;
    virtual _bstr_t GetLocation() const = 0;
    virtual _bstr_t GetText() const = 0;
};
