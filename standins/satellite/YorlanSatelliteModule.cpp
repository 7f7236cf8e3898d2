// Module of the satellite stand-ins. Both register the satellite type library; the first also
// carries the channel dictionary. The failing build refuses registration, as a broken
// installation does.
#include <windows.h>
#include <olectl.h>

#include "ChannelDictionary.h"

namespace {

#ifdef SATELLITE_WITH_DICTIONARY
const ComObjectEntry kObjects[] = {
    COM_OBJECT_ENTRY(CLSID_ChannelDictionary, CChannelDictionary),
    {nullptr, nullptr, nullptr, nullptr},
};
#else
const ComObjectEntry kObjects[] = {{nullptr, nullptr, nullptr, nullptr}};
#endif

class CSatelliteModule : public CComDllModule {
public:
    CSatelliteModule() : CComDllModule(kObjects, L"{6F14FD92-B2AB-4D3A-AAE3-4974428C1B29}", {}) {}
};

CSatelliteModule g_module;

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    return g_module.OnDllMain(instance, reason, reserved);
}

STDAPI DllCanUnloadNow() { return g_module.DllCanUnloadNow(); }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* ppv) { return g_module.DllGetClassObject(clsid, iid, ppv); }

#ifdef SATELLITE_REGISTRATION_FAILS
STDAPI DllRegisterServer() { return SELFREG_E_CLASS; }
#else
STDAPI DllRegisterServer() { return g_module.DllRegisterServer(); }
#endif

STDAPI DllUnregisterServer() { return g_module.DllUnregisterServer(); }
