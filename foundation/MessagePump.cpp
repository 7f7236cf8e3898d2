#include "foundation/MessagePump.h"

namespace {

bool IsDroppedInput(UINT message)
{
    return (message >= 0x100 && message <= 0x109) || (message >= 0x200 && message <= 0x20D);
}

} // namespace

void PumpNonInputMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (IsDroppedInput(message.message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

DWORD WaitWithMessagePump(DWORD count, const HANDLE* handles, bool waitAll, DWORD timeout)
{
    const DWORD start = GetTickCount();
    DWORD remaining = timeout;
    for (;;) {
        // Input available wakes the wait too, not only input that arrives during it: a message the
        // thread has seen but not removed (a peek by a call it made before) is dispatched as well.
        const DWORD result = MsgWaitForMultipleObjectsEx(count, handles, remaining, QS_ALLINPUT,
                                                         MWMO_INPUTAVAILABLE | (waitAll ? MWMO_WAITALL : 0));
        if (result != WAIT_OBJECT_0 + count)
            return result;
        PumpNonInputMessages();
        if (timeout != INFINITE) {
            const DWORD elapsed = GetTickCount() - start;
            if (elapsed >= timeout)
                return WAIT_TIMEOUT;
            remaining = timeout - elapsed;
        }
    }
}

DWORD WaitWithMessageLoop(DWORD count, const HANDLE* handles, bool waitAll, DWORD timeout)
{
    return WaitWithMessagePump(count, handles, waitAll, timeout);
}

bool WaitForHandleWithMessageLoop(const HANDLE* handle, DWORD timeout)
{
    if (!handle)
        return false;
    return WaitWithMessagePump(1, handle, false, timeout) == WAIT_OBJECT_0;
}
