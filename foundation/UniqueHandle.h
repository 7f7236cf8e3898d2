#pragma once
// Owns one kernel handle and closes it exactly once: at the end of its scope, on a reset, or when
// a move hands it on. Both null and INVALID_HANDLE_VALUE count as no handle, so that a file's
// failed open and an unset thread handle are owned alike.
#include <windows.h>

class CUniqueHandle {
public:
    CUniqueHandle() noexcept = default;
    explicit CUniqueHandle(HANDLE handle) noexcept : m_handle(handle) {}
    ~CUniqueHandle() { Reset(); }

    CUniqueHandle(CUniqueHandle&& other) noexcept : m_handle(other.Release()) {}
    CUniqueHandle& operator=(CUniqueHandle&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    CUniqueHandle(const CUniqueHandle&) = delete;
    CUniqueHandle& operator=(const CUniqueHandle&) = delete;

    static bool IsHandle(HANDLE handle) noexcept { return handle && handle != INVALID_HANDLE_VALUE; }

    HANDLE Get() const noexcept { return m_handle; }
    bool IsValid() const noexcept { return IsHandle(m_handle); }
    explicit operator bool() const noexcept { return IsValid(); }

    // Hands the handle to the caller, who closes it.
    HANDLE Release() noexcept
    {
        HANDLE handle = m_handle;
        m_handle = nullptr;
        return handle;
    }

    // Closes the handle held, if any, and takes the new one.
    void Reset(HANDLE handle = nullptr) noexcept
    {
        HANDLE old = m_handle;
        m_handle = handle;
        if (IsHandle(old))
            CloseHandle(old);
    }

    // Closes now and answers whether the close succeeded (a written file's close can fail).
    bool Close() noexcept
    {
        HANDLE old = Release();
        return !IsHandle(old) || CloseHandle(old) != FALSE;
    }

    // For an out-parameter: closes what it held and hands out the address of the empty slot.
    HANDLE* Put() noexcept
    {
        Reset();
        return &m_handle;
    }

private:
    HANDLE m_handle = nullptr;
};
