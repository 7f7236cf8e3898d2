#pragma once
// Enters a COM apartment for the calling thread and leaves it at the end of the scope, on the
// same thread. Only an entry that succeeded (S_OK or S_FALSE) is balanced: a refused one, such as
// RPC_E_CHANGED_MODE on a thread already in the other model, must not be uninitialized.
#include <windows.h>
#include <objbase.h>

class CScopedComApartment {
public:
    explicit CScopedComApartment(DWORD model = COINIT_APARTMENTTHREADED) noexcept
        : m_result(CoInitializeEx(nullptr, model))
    {
    }
    ~CScopedComApartment()
    {
        if (Succeeded())
            CoUninitialize();
    }

    CScopedComApartment(const CScopedComApartment&) = delete;
    CScopedComApartment& operator=(const CScopedComApartment&) = delete;

    bool Succeeded() const noexcept { return SUCCEEDED(m_result); }
    HRESULT Result() const noexcept { return m_result; }

private:
    HRESULT m_result;
};
