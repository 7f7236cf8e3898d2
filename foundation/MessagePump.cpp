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
        const DWORD result = MsgWaitForMultipleObjects(count, const_cast<HANDLE*>(handles), waitAll ? TRUE : FALSE,
                                                       remaining, QS_ALLINPUT);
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
