// The user-interface DLL's module object and its four exports.
#include <windows.h>
#include <olectl.h>
#include <string>

#include "gui/TavIIUrxDTMGUIView.h"
#include "gui/Offline.h"
#include "gui/Trend.h"
#include "gui/framework/hosting/TAdress.h"
#include "gui/framework/hosting/TabRing.h"
#include "platform/com/ProxyHooks.h"
#include "platform/activex/AxHostWindow.h"

namespace {

const ComObjectEntry kObjects[] = {
    COM_OBJECT_ENTRY(CLSID_Tav2UrxDTMGUIView, CTavIIUrxDTMGUIView),
    COM_OBJECT_ENTRY(CLSID_Offline, COffline),
    COM_OBJECT_ENTRY(CLSID_Trend, CTrend),
    COM_OBJECT_ENTRY(CLSID_TAdress, CTAdress),
    {nullptr, nullptr, nullptr, nullptr},
};

// How every control of this library wants to be embedded, as its registry carries it.
constexpr DWORD kControlMiscStatus = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT |
                                     OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST;

class CTav2UrxBasicDTMGUIModule : public CComDllModule {
public:
    CTav2UrxBasicDTMGUIModule()
        : CComDllModule(kObjects, L"{EEBEC02C-8A65-4444-BCF1-8A11EE94E572}", {IDR_TAV2URXBASICDTMGUI},
                        ModuleProxyHooks())
    {
    }
};

CTav2UrxBasicDTMGUIModule g_module;

} // namespace

// The controls' scripts name the misc-status flags through %OLEMISC%.
HRESULT UpdateControlRegistry(UINT id, BOOL doRegister)
{
    return g_module.UpdateRegistryFromResource(id, doRegister, {{L"OLEMISC", std::to_wstring(kControlMiscStatus)}});
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    // The host window class is this library's: templates and frames place controls with it.
    if (reason == DLL_PROCESS_ATTACH)
        RegisterAxHostWindowClass(instance);
    const BOOL answer = g_module.OnDllMain(instance, reason, reserved);
    if (reason == DLL_PROCESS_DETACH && !reserved)
        UnregisterAxHostWindowClass(instance);
    return answer;
}

STDAPI DllCanUnloadNow()
{
    // The hooks' procedures are this library's code: it stays while a hook is installed.
    if (IsTooltipRelayHookInstalled() || IsTabHookInstalled())
        return S_FALSE;
    return g_module.DllCanUnloadNow();
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* ppv) { return g_module.DllGetClassObject(clsid, iid, ppv); }

STDAPI DllRegisterServer() { return g_module.DllRegisterServer(); }

STDAPI DllUnregisterServer() { return g_module.DllUnregisterServer(); }
