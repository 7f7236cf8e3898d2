#pragma once
// The frame's interface registered under cookie, fetched for the calling thread's apartment.
#include <windows.h>

#include "foundation/GIT.h"
#include "platform/com/ComPtr.h"

// Null when nothing is registered (cookie 0, or given back meanwhile); the frame's interfaces
// live as long as their registration, so the pointer is kept for this apartment.
template <class T>
CComPtr<T> FetchFromGIT(DWORD cookie)
{
    CComPtr<T> pointer;
    if (cookie == 0)
        return pointer;
    try {
        GetGIT()->GetInterface(pointer, cookie, __uuidof(T), true);
    } catch (...) {
        pointer.Release();
    }
    return pointer;
}
