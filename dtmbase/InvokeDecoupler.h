#pragma once
// Runs a command object on a short-lived thread of its own, in a single-threaded apartment of its
// own, and returns at once. The object must carry everything it needs (copies of texts,
// global-interface-table cookies): the caller does not wait and shares no apartment with it.
#include "dtmbase/IDecoupledFunctionObject.h"

#include <windows.h>

class CInvokeDecoupler {
public:
    virtual ~CInvokeDecoupler() = default;

    // False for a null object or when no thread could be started; the object then did not run and
    // is still the caller's. With true the object belongs to the thread, which deletes it.
    static bool Invoke(IDecoupledFunctionObject* command);

    static unsigned __stdcall ThreadProc(void* command);
};
