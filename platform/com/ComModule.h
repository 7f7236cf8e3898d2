#pragma once
// The DLL's module: its lock count, its object map, and the four exports' work
// (class objects, unloading, self-registration).
#include <windows.h>
#include <objbase.h>
#include <comcat.h>
#include <string>
#include <utility>
#include <vector>

#include "ComModuleServices.h"

struct ComCategoryEntry {
    const CATID* catid;  // null ends the map
};

// One creatable class of the module.
struct ComObjectEntry {
    const CLSID* clsid;
    HRESULT (*updateRegistry)(BOOL doRegister);
    HRESULT (*createInstance)(void* outer, REFIID iid, void** ppv);
    const ComCategoryEntry* (*categories)();
};

#define COM_OBJECT_ENTRY(clsid, cls) \
    {&clsid, &cls::UpdateRegistry, &cls::_CreatorClass::CreateInstance, &cls::GetCategoryMap}

// The proxy/stub code built into a DLL for its own interfaces (all optional).
struct ComProxyHooks {
    HRESULT(STDAPICALLTYPE* getClassObject)(REFCLSID, REFIID, void**) = nullptr;
    HRESULT(STDAPICALLTYPE* canUnloadNow)() = nullptr;
    HRESULT (*registerProxy)(HINSTANCE) = nullptr;
    HRESULT (*unregisterProxy)(HINSTANCE) = nullptr;
};

class CComDllModule {
public:
    // objects ends with an entry whose clsid is null; moduleScripts are the registrar scripts of
    // the module itself (its AppID), run before the classes' own.
    CComDllModule(const ComObjectEntry* objects, const wchar_t* appId, std::vector<UINT> moduleScripts,
                  ComProxyHooks proxy = {});
    virtual ~CComDllModule();
    CComDllModule(const CComDllModule&) = delete;
    CComDllModule& operator=(const CComDllModule&) = delete;

    // Called from DllMain.
    BOOL OnDllMain(HINSTANCE instance, DWORD reason, void* reserved);

    HINSTANCE GetModuleInstance() const { return m_instance; }
    std::wstring GetModulePath() const;
    const std::wstring& GetAppId() const { return m_appId; }

    HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** ppv);
    HRESULT DllCanUnloadNow();
    HRESULT DllRegisterServer();
    HRESULT DllUnregisterServer();

    // Runs the registrar script of resource type "REGISTRY" with this id, with %MODULE% and
    // %APPID% (and any extra pairs) replaced.
    HRESULT UpdateRegistryFromResource(UINT id, BOOL doRegister,
                                       const std::vector<std::pair<std::wstring, std::wstring>>& extra = {});

private:
    HRESULT RegisterTypeLibrary(BOOL doRegister);
    static HRESULT UpdateCategories(const ComObjectEntry& entry, BOOL doRegister);

    const ComObjectEntry* m_objects;
    std::wstring m_appId;
    std::vector<UINT> m_moduleScripts;
    ComProxyHooks m_proxy;
    HINSTANCE m_instance = nullptr;
};

// The module of the DLL this code is linked into (null in an executable without one).
CComDllModule* ComModule();
