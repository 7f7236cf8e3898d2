#pragma once
// Runs a command object on a short-lived thread of its own, in a single-threaded apartment of its
// own, and returns at once. The object must carry everything it needs (copies of texts,
// global-interface-table cookies): the caller does not wait and shares no apartment with it.
#include "dtmbase/IDecoupledFunctionObject.h"

#include <windows.h>

class CInvokeDecoupler {
public:
    virtual ~CInvokeDecoupler() = default;

    // The object passes to the call: with true the thread owns it and deletes it after it ran;
    // when no thread can be started it is deleted unrun and the answer is false (callers only
    // pass the answer on). A null object gives false.
    static bool Invoke(IDecoupledFunctionObject* command);

    static unsigned __stdcall ThreadProc(void* command);

    // How Invoke starts its thread (_beginthreadex); a test puts a failing one in its place.
    using ThreadStarter = uintptr_t(__cdecl*)(void*, unsigned, unsigned(__stdcall*)(void*), void*, unsigned, unsigned*);
    static ThreadStarter& Starter();
};
