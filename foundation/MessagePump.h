#pragma once
// Waits that keep the calling thread's window messages flowing, so that a thread that owns
// windows or an apartment neither freezes its user interface nor blocks the cross-apartment calls
// marshalled to it while it waits. Keyboard (0x100-0x109) and mouse (0x200-0x20D) input that
// arrives meanwhile is dropped, so the user cannot act on a window that is busy waiting.
#include <windows.h>

// Removes every message queued for the calling thread; input is dropped, the rest translated and
// dispatched. Returns when the queue is empty.
void PumpNonInputMessages();

// As MsgWaitForMultipleObjects with QS_ALLINPUT, waking for any queued input (also what was queued
// before the wait), pumping it and waiting again for the rest of the time: WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i or WAIT_FAILED as the wait gives them,
// WAIT_TIMEOUT once the time is used up. INFINITE never times out.
DWORD WaitWithMessagePump(DWORD count, const HANDLE* handles, bool waitAll, DWORD timeout);

// The same wait under the name the DTM base's callers use.
DWORD WaitWithMessageLoop(DWORD count, const HANDLE* handles, bool waitAll, DWORD timeout);

// True exactly when the one handle was signalled within the time.
bool WaitForHandleWithMessageLoop(const HANDLE* handle, DWORD timeout);
