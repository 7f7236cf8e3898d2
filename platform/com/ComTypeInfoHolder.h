#pragma once
// Lazily loaded type information of one interface, from its registered type library (or, for the
// module's own library, from the module file), shared by every object that dispatches through it.
#include <windows.h>
#include <oaidl.h>
#include <mutex>

class CComTypeInfoHolder {
public:
    CComTypeInfoHolder(const IID* iid, const GUID* libid, WORD major, WORD minor)
        : m_iid(iid), m_libid(libid), m_major(major), m_minor(minor)
    {
    }

    HRESULT GetTypeInfo(UINT index, ITypeInfo** info);
    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids);
    HRESULT Invoke(IDispatch* self, DISPID id, REFIID iid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError);

    // Gives back every holder's cached type information (module unload).
    static void ReleaseAll();

private:
    HRESULT Load(ITypeInfo** info);

    const IID* m_iid;
    const GUID* m_libid;
    WORD m_major;
    WORD m_minor;
    std::mutex m_lock;
    ITypeInfo* m_info = nullptr;
    CComTypeInfoHolder* m_nextLoaded = nullptr;
};
