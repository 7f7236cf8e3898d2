// The DLL's module object and its four exports.
#include <windows.h>

#include "DTMCore.h"
#include "Tav2UrxBasicDTMResource.h"
#include "platform/com/ProxyHooks.h"

namespace {

const ComObjectEntry kObjects[] = {
    COM_OBJECT_ENTRY(CLSID_DTMCore, CDTMCore),
    {nullptr, nullptr, nullptr, nullptr},
};

class CTav2UrxBasicDTMModule : public CComDllModule {
public:
    CTav2UrxBasicDTMModule()
        : CComDllModule(kObjects, L"{D016F081-F32F-4188-95C3-A466FFD6AA46}", {IDR_TAV2URXBASICDTM}, ModuleProxyHooks())
    {
    }
};

CTav2UrxBasicDTMModule g_module;

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    return g_module.OnDllMain(instance, reason, reserved);
}

STDAPI DllCanUnloadNow() { return g_module.DllCanUnloadNow(); }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* ppv) { return g_module.DllGetClassObject(clsid, iid, ppv); }

STDAPI DllRegisterServer() { return g_module.DllRegisterServer(); }

STDAPI DllUnregisterServer() { return g_module.DllUnregisterServer(); }
