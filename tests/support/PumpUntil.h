#pragma once
// The tests' waits that keep the calling thread's messages flowing, and the one patience they
// have: cross-apartment calls and posted work reach a waiting test only while it pumps.
#include "foundation/MessagePump.h"

#include <windows.h>

namespace testsupport {

// How long a test waits for what has to come; only a hang takes this long.
constexpr DWORD kPatienceMs = 20000;

// Dispatches the calling thread's messages (input dropped, as the DTM's own waits do) until
// done() holds or the time is up; false then.
template <class Done>
bool PumpUntil(Done done, DWORD timeoutMs = kPatienceMs)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= timeoutMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        PumpNonInputMessages();
    }
    return true;
}

// Dispatches the calling thread's messages for the time given.
inline void PumpFor(DWORD ms)
{
    PumpUntil([] { return false; }, ms);
}

} // namespace testsupport
