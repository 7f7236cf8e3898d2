#include "ComModule.h"

#include <comcat.h>
#include <oleauto.h>

#include "ComClassFactory.h"
#include "ComTypeInfoHolder.h"
#include "Registrar.h"

namespace {
LONG g_lockCount = 0;
CComDllModule* g_module = nullptr;
} // namespace

LONG ComModuleLock() { return InterlockedIncrement(&g_lockCount); }
LONG ComModuleUnlock() { return InterlockedDecrement(&g_lockCount); }
LONG ComModuleLockCount() { return InterlockedCompareExchange(&g_lockCount, 0, 0); }

CComDllModule* ComModule() { return g_module; }

std::optional<std::wstring> LiveComModulePath()
{
    if (!g_module)
        return std::nullopt;
    return g_module->GetModulePath();
}

CComDllModule::CComDllModule(const ComObjectEntry* objects, const wchar_t* appId, std::vector<UINT> moduleScripts,
                             ComProxyHooks proxy)
    : m_objects(objects), m_appId(appId ? appId : L""), m_moduleScripts(std::move(moduleScripts)), m_proxy(proxy)
{
    g_module = this;
}

CComDllModule::~CComDllModule()
{
    if (g_module == this)
        g_module = nullptr;
}

BOOL CComDllModule::OnDllMain(HINSTANCE instance, DWORD reason, void* reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        m_instance = instance;
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // Unloaded by FreeLibrary: give back cached type information. At process exit the
        // system libraries may already be gone, so nothing is released then.
        CComTypeInfoHolder::ReleaseAll();
    }
    return TRUE;
}

std::wstring CComDllModule::GetModulePath() const
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(m_instance, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

HRESULT CComDllModule::DllGetClassObject(REFCLSID clsid, REFIID iid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    for (const ComObjectEntry* entry = m_objects; entry && entry->clsid; ++entry) {
        if (!IsEqualCLSID(clsid, *entry->clsid))
            continue;
        auto* factory = new (std::nothrow) CComClassFactory(entry->createInstance);
        if (!factory)
            return E_OUTOFMEMORY;
        const HRESULT hr = factory->QueryInterface(iid, ppv);
        factory->Release();
        return hr;
    }
    if (m_proxy.getClassObject)
        return m_proxy.getClassObject(clsid, iid, ppv);
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CComDllModule::DllCanUnloadNow()
{
    if (ComModuleLockCount() != 0)
        return S_FALSE;
    if (m_proxy.canUnloadNow)
        return m_proxy.canUnloadNow();
    return S_OK;
}

HRESULT CComDllModule::UpdateRegistryFromResource(UINT id, BOOL doRegister,
                                                  const std::vector<std::pair<std::wstring, std::wstring>>& extra)
{
    CRegistrar registrar;
    registrar.AddReplacement(L"MODULE", GetModulePath());
    registrar.AddReplacement(L"APPID", m_appId);
    for (const auto& pair : extra)
        registrar.AddReplacement(pair.first, pair.second);
    return doRegister ? registrar.ResourceRegister(m_instance, id) : registrar.ResourceUnregister(m_instance, id);
}

HRESULT CComDllModule::UpdateCategories(const ComObjectEntry& entry, BOOL doRegister)
{
    const ComCategoryEntry* categories = entry.categories ? entry.categories() : nullptr;
    if (!categories || !categories[0].catid)
        return S_OK;
    std::vector<CATID> ids;
    for (const ComCategoryEntry* c = categories; c->catid; ++c)
        ids.push_back(*c->catid);
    ICatRegister* catRegister = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                                  reinterpret_cast<void**>(&catRegister));
    if (FAILED(hr))
        return hr;
    hr = doRegister ? catRegister->RegisterClassImplCategories(*entry.clsid, static_cast<ULONG>(ids.size()), ids.data())
                    : catRegister->UnRegisterClassImplCategories(*entry.clsid, static_cast<ULONG>(ids.size()),
                                                                 ids.data());
    catRegister->Release();
    return hr;
}

HRESULT CComDllModule::RegisterTypeLibrary(BOOL doRegister)
{
    const std::wstring path = GetModulePath();
    ITypeLib* typeLib = nullptr;
    HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &typeLib);
    if (FAILED(hr))
        return hr;
    if (doRegister) {
        hr = RegisterTypeLib(typeLib, const_cast<OLECHAR*>(path.c_str()), nullptr);
    } else {
        TLIBATTR* attr = nullptr;
        hr = typeLib->GetLibAttr(&attr);
        if (SUCCEEDED(hr)) {
            hr = UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid, attr->syskind);
            typeLib->ReleaseTLibAttr(attr);
            // Already gone counts as done: unregistering twice must not fail.
            if (hr == TYPE_E_REGISTRYACCESS || hr == TYPE_E_LIBNOTREGISTERED)
                hr = S_OK;
        }
    }
    typeLib->Release();
    return hr;
}

HRESULT CComDllModule::DllRegisterServer()
{
    for (UINT id : m_moduleScripts) {
        const HRESULT hr = UpdateRegistryFromResource(id, TRUE);
        if (FAILED(hr))
            return hr;
    }
    for (const ComObjectEntry* entry = m_objects; entry && entry->clsid; ++entry) {
        HRESULT hr = entry->updateRegistry(TRUE);
        if (SUCCEEDED(hr))
            hr = UpdateCategories(*entry, TRUE);
        if (FAILED(hr))
            return hr;
    }
    HRESULT hr = RegisterTypeLibrary(TRUE);
    if (SUCCEEDED(hr) && m_proxy.registerProxy)
        hr = m_proxy.registerProxy(m_instance);
    return hr;
}

HRESULT CComDllModule::DllUnregisterServer()
{
    // Carry on past a failed step, so that one missing key does not leave the rest behind.
    HRESULT result = S_OK;
    auto keep = [&result](HRESULT hr) {
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    };
    if (m_proxy.unregisterProxy)
        keep(m_proxy.unregisterProxy(m_instance));
    keep(RegisterTypeLibrary(FALSE));
    for (const ComObjectEntry* entry = m_objects; entry && entry->clsid; ++entry) {
        UpdateCategories(*entry, FALSE);
        keep(entry->updateRegistry(FALSE));
    }
    for (UINT id : m_moduleScripts)
        keep(UpdateRegistryFromResource(id, FALSE));
    return result;
}
