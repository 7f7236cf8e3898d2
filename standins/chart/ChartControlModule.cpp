// Module of the chart control stand-in.
#include <windows.h>

#include "CChartControl.h"

namespace {

const ComObjectEntry kObjects[] = {
    COM_OBJECT_ENTRY(CLSID_ChartControl, CChartControl),
    {nullptr, nullptr, nullptr, nullptr},
};

class CChartModule : public CComDllModule {
public:
    CChartModule() : CComDllModule(kObjects, L"{2B0C3F4E-8E8B-4C59-9E3A-4B7C1D5A6E21}", {}) {}
};

CChartModule g_module;

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    return g_module.OnDllMain(instance, reason, reserved);
}

STDAPI DllCanUnloadNow() { return g_module.DllCanUnloadNow(); }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* ppv) { return g_module.DllGetClassObject(clsid, iid, ppv); }

STDAPI DllRegisterServer() { return g_module.DllRegisterServer(); }

STDAPI DllUnregisterServer() { return g_module.DllUnregisterServer(); }
