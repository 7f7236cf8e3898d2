#include "ComTypeInfoHolder.h"

#include <oleauto.h>

#include "ComModuleServices.h"

namespace {
std::mutex g_loadedLock;
CComTypeInfoHolder* g_loaded = nullptr;
} // namespace

HRESULT CComTypeInfoHolder::Load(ITypeInfo** info)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_info) {
        ITypeLib* library = nullptr;
        HRESULT hr = LoadRegTypeLib(*m_libid, m_major, m_minor, LOCALE_USER_DEFAULT, &library);
        const std::optional<std::wstring> modulePath = FAILED(hr) ? LiveComModulePath() : std::nullopt;
        if (modulePath) {
            // The module's own library works before it is registered.
            const HRESULT fromFile = LoadTypeLibEx(modulePath->c_str(), REGKIND_NONE, &library);
            if (SUCCEEDED(fromFile)) {
                TLIBATTR* attr = nullptr;
                if (SUCCEEDED(library->GetLibAttr(&attr))) {
                    const bool own = IsEqualGUID(attr->guid, *m_libid);
                    library->ReleaseTLibAttr(attr);
                    if (own)
                        hr = S_OK;
                }
                if (FAILED(hr)) {
                    library->Release();
                    library = nullptr;
                }
            }
        }
        if (FAILED(hr))
            return hr;
        ITypeInfo* typeInfo = nullptr;
        hr = library->GetTypeInfoOfGuid(*m_iid, &typeInfo);
        library->Release();
        if (FAILED(hr))
            return hr;
        // A dual interface's dispatch description is answered through its vtable part, whose
        // Invoke calls the methods directly.
        TYPEATTR* attr = nullptr;
        if (SUCCEEDED(typeInfo->GetTypeAttr(&attr))) {
            const bool dual = attr->typekind == TKIND_DISPATCH && (attr->wTypeFlags & TYPEFLAG_FDUAL);
            typeInfo->ReleaseTypeAttr(attr);
            HREFTYPE ref = 0;
            ITypeInfo* vtablePart = nullptr;
            if (dual && SUCCEEDED(typeInfo->GetRefTypeOfImplType(-1, &ref)) &&
                SUCCEEDED(typeInfo->GetRefTypeInfo(ref, &vtablePart))) {
                typeInfo->Release();
                typeInfo = vtablePart;
            }
        }
        m_info = typeInfo;
        std::lock_guard<std::mutex> listGuard(g_loadedLock);
        m_nextLoaded = g_loaded;
        g_loaded = this;
    }
    *info = m_info;
    m_info->AddRef();
    return S_OK;
}

HRESULT CComTypeInfoHolder::GetTypeInfo(UINT index, ITypeInfo** info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    if (index != 0)
        return DISP_E_BADINDEX;
    return Load(info);
}

HRESULT CComTypeInfoHolder::GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids)
{
    ITypeInfo* info = nullptr;
    HRESULT hr = Load(&info);
    if (FAILED(hr))
        return hr;
    hr = info->GetIDsOfNames(names, count, ids);
    info->Release();
    return hr;
}

HRESULT CComTypeInfoHolder::Invoke(IDispatch* self, DISPID id, REFIID iid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argError)
{
    if (!IsEqualIID(iid, IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* info = nullptr;
    HRESULT hr = Load(&info);
    if (FAILED(hr))
        return hr;
    hr = info->Invoke(self, id, flags, params, result, exception, argError);
    info->Release();
    return hr;
}

void CComTypeInfoHolder::ReleaseAll()
{
    std::lock_guard<std::mutex> listGuard(g_loadedLock);
    for (CComTypeInfoHolder* holder = g_loaded; holder; holder = holder->m_nextLoaded) {
        std::lock_guard<std::mutex> guard(holder->m_lock);
        if (holder->m_info) {
            holder->m_info->Release();
            holder->m_info = nullptr;
        }
    }
    g_loaded = nullptr;
}
