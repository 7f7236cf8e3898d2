#include "dtmbase/InvokeDecoupler.h"

#include "foundation/CatchConvention.h"
#include "foundation/ScopedComApartment.h"
#include "foundation/UniqueHandle.h"

#include <objbase.h>
#include <process.h>

bool CInvokeDecoupler::Invoke(IDecoupledFunctionObject* command)
{
    if (!command)
        return false;
    unsigned id = 0;
    const uintptr_t thread = Starter()(nullptr, 0, &CInvokeDecoupler::ThreadProc, command, 0, &id);
    if (!thread) {
        delete command;
        return false;
    }
    // Nobody joins a decoupled call: its handle goes at once.
    CUniqueHandle unjoined(reinterpret_cast<HANDLE>(thread));
    return true;
}

CInvokeDecoupler::ThreadStarter& CInvokeDecoupler::Starter()
{
    static ThreadStarter starter = &_beginthreadex;
    return starter;
}

unsigned __stdcall CInvokeDecoupler::ThreadProc(void* argument)
{
    IDecoupledFunctionObject* command = static_cast<IDecoupledFunctionObject*>(argument);
    if (!command)
        return 0;
    {
        CScopedComApartment apartment(COINIT_APARTMENTTHREADED);
        CatchAndLog(CODE_SITE(L""), [&] { command->Execute(); });
    }
    delete command;
    return 0;
}
