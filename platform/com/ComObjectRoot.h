#pragma once
// Object root and interface maps: QueryInterface walks the map in declared order, so the order of
// entries is the order in which a caller's requests are matched.
#include <windows.h>
#include <unknwn.h>
#include <climits>

#include "ComThreadModel.h"

// One row of an interface map.
struct ComInterfaceEntry {
    enum Kind { End, Simple, Func, FuncBlind };
    Kind kind;
    const IID* iid;
    DWORD_PTR offset;  // Simple: offset of the interface in the object; Func: passed to func
    // Func entries answer S_OK (found), E_NOINTERFACE (stop) or S_FALSE (go on searching).
    HRESULT (*func)(void* self, REFIID iid, void** ppv, DWORD_PTR data);
};

template <class I, class C>
inline DWORD_PTR ComOffsetOf()
{
    // Any non-null address works; 8 keeps the arithmetic away from null-pointer special cases.
    return reinterpret_cast<DWORD_PTR>(static_cast<I*>(reinterpret_cast<C*>(8))) - 8;
}

template <class I, class I2, class C>
inline DWORD_PTR ComOffsetOf2()
{
    return reinterpret_cast<DWORD_PTR>(static_cast<I*>(static_cast<I2*>(reinterpret_cast<C*>(8)))) - 8;
}

HRESULT ComInternalQueryInterface(void* self, const ComInterfaceEntry* entries, REFIID iid, void** ppv);

template <class ThreadModel>
class CComObjectRootEx {
public:
    typedef ThreadModel _ThreadModel;

    CComObjectRootEx() = default;
    CComObjectRootEx(const CComObjectRootEx&) = delete;
    CComObjectRootEx& operator=(const CComObjectRootEx&) = delete;

    ULONG InternalAddRef() { return ThreadModel::Increment(&m_dwRef); }
    ULONG InternalRelease() { return ThreadModel::Decrement(&m_dwRef); }

    ULONG OuterAddRef() { return m_pOuterUnknown->AddRef(); }
    ULONG OuterRelease() { return m_pOuterUnknown->Release(); }
    HRESULT OuterQueryInterface(REFIID iid, void** ppv) { return m_pOuterUnknown->QueryInterface(iid, ppv); }

    // Creation keeps a reference across FinalConstruct, so that an object handing out and
    // dropping references to itself there is not destroyed half-built.
    void InternalFinalConstructAddRef() { InternalAddRef(); }
    void InternalFinalConstructRelease() { InternalRelease(); }

    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}
    void SetVoid(void*) {}

    static HRESULT InternalQueryInterface(void* self, const ComInterfaceEntry* entries, REFIID iid, void** ppv)
    {
        return ComInternalQueryInterface(self, entries, iid, ppv);
    }

    LONG m_dwRef = 0;
    IUnknown* m_pOuterUnknown = nullptr;
};

#define BEGIN_COM_MAP(cls)                                                                              \
public:                                                                                                 \
    typedef cls _ComMapClass;                                                                           \
    IUnknown* GetUnknown()                                                                              \
    {                                                                                                   \
        return reinterpret_cast<IUnknown*>(reinterpret_cast<char*>(this) + _GetEntries()[0].offset);    \
    }                                                                                                   \
    HRESULT _InternalQueryInterface(REFIID iid, void** ppv)                                             \
    {                                                                                                   \
        return this->InternalQueryInterface(this, _GetEntries(), iid, ppv);                             \
    }                                                                                                   \
    static const ComInterfaceEntry* _GetEntries()                                                       \
    {                                                                                                   \
        static const ComInterfaceEntry entries[] = {

#define COM_INTERFACE_ENTRY(I) {ComInterfaceEntry::Simple, &__uuidof(I), ComOffsetOf<I, _ComMapClass>(), nullptr},
#define COM_INTERFACE_ENTRY_IID(iid, I) {ComInterfaceEntry::Simple, &iid, ComOffsetOf<I, _ComMapClass>(), nullptr},
// The interface I reached through its base path I2 (for IDispatch shared by several duals).
#define COM_INTERFACE_ENTRY2(I, I2) \
    {ComInterfaceEntry::Simple, &__uuidof(I), ComOffsetOf2<I, I2, _ComMapClass>(), nullptr},
#define COM_INTERFACE_ENTRY_FUNC(iid, data, func) {ComInterfaceEntry::Func, &iid, data, func},
#define COM_INTERFACE_ENTRY_FUNC_BLIND(data, func) {ComInterfaceEntry::FuncBlind, nullptr, data, func},

#define END_COM_MAP()                                          \
    {ComInterfaceEntry::End, nullptr, 0, nullptr}};            \
        return entries;                                        \
    }                                                          \
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;              \
    virtual ULONG STDMETHODCALLTYPE Release() = 0;             \
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) = 0;
