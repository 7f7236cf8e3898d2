#pragma once
// An owned, unnamed event. A failed creation leaves it without a handle, as CreateEventW's null:
// setting and resetting it then do nothing and a wait on it fails.
#include "foundation/UniqueHandle.h"

#include <windows.h>

enum class EventReset { Manual, Automatic };

class CUniqueEvent {
public:
    CUniqueEvent() noexcept = default;
    explicit CUniqueEvent(EventReset reset, bool signalled = false) noexcept
        : m_handle(CreateEventW(nullptr, reset == EventReset::Manual, signalled, nullptr))
    {
    }

    CUniqueEvent(CUniqueEvent&&) noexcept = default;
    CUniqueEvent& operator=(CUniqueEvent&&) noexcept = default;

    HANDLE Get() const noexcept { return m_handle.Get(); }
    bool IsValid() const noexcept { return m_handle.IsValid(); }
    explicit operator bool() const noexcept { return IsValid(); }

    void Set() const noexcept
    {
        if (IsValid())
            SetEvent(Get());
    }
    void Reset() const noexcept
    {
        if (IsValid())
            ResetEvent(Get());
    }
    // True when the event was signalled within the time.
    bool Wait(DWORD timeout = INFINITE) const noexcept
    {
        return IsValid() && WaitForSingleObject(Get(), timeout) == WAIT_OBJECT_0;
    }

    // Closes the event; a later Set or Wait finds none.
    void Close() noexcept { m_handle.Reset(); }

private:
    CUniqueHandle m_handle;
};
