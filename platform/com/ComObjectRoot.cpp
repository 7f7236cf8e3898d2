#include "ComObjectRoot.h"

HRESULT ComInternalQueryInterface(void* self, const ComInterfaceEntry* entries, REFIID iid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    char* base = static_cast<char*>(self);
    if (IsEqualIID(iid, IID_IUnknown)) {
        // The identity is the first entry, which must be a plain interface.
        IUnknown* unknown = reinterpret_cast<IUnknown*>(base + entries[0].offset);
        unknown->AddRef();
        *ppv = unknown;
        return S_OK;
    }
    for (const ComInterfaceEntry* e = entries; e->kind != ComInterfaceEntry::End; ++e) {
        switch (e->kind) {
        case ComInterfaceEntry::Simple:
            if (IsEqualIID(iid, *e->iid)) {
                IUnknown* unknown = reinterpret_cast<IUnknown*>(base + e->offset);
                unknown->AddRef();
                *ppv = unknown;
                return S_OK;
            }
            break;
        case ComInterfaceEntry::Func:
        case ComInterfaceEntry::FuncBlind:
            if (e->kind == ComInterfaceEntry::FuncBlind || IsEqualIID(iid, *e->iid)) {
                const HRESULT hr = e->func(self, iid, ppv, e->offset);
                if (hr != S_FALSE)
                    return hr;
            }
            break;
        case ComInterfaceEntry::End:
            break;
        }
    }
    return E_NOINTERFACE;
}
