#pragma once
// The C entry points of a DLL's proxy/stub glue (ProxyGlue.h), as module hooks.
#include "ComModule.h"

extern "C" {
HRESULT STDAPICALLTYPE PrxDllGetClassObject(REFCLSID clsid, REFIID iid, void** ppv);
HRESULT STDAPICALLTYPE PrxDllCanUnloadNow(void);
HRESULT PrxDllRegisterServer(HINSTANCE module);
HRESULT PrxDllUnregisterServer(HINSTANCE module);
}

inline ComProxyHooks ModuleProxyHooks()
{
    ComProxyHooks hooks;
    hooks.getClassObject = PrxDllGetClassObject;
    hooks.canUnloadNow = PrxDllCanUnloadNow;
    hooks.registerProxy = PrxDllRegisterServer;
    hooks.unregisterProxy = PrxDllUnregisterServer;
    return hooks;
}
