#pragma once
// The process's COM global interface table, through which interface pointers cross threads.
#include <windows.h>
#include <objidl.h>

#include "platform/com/ComPtr.h"

class CGIT {
public:
    CGIT();
    virtual ~CGIT();
    CGIT(const CGIT&) = delete;
    CGIT& operator=(const CGIT&) = delete;

    // The cookie; CBaseException 548 when the table refuses the pointer, _com_error E_POINTER
    // when there is no table.
    DWORD RegisterInterface(IUnknown* pointer, REFIID iid);
    // Nothing for cookie 0 or without a table; a failed revocation is ignored.
    void RevokeInterface(DWORD cookie);
    // The registered interface iid, marshalled for the calling apartment; null for cookie 0 and
    // on any failure. With keep, on a thread that holds a CGITApartmentCache, marshalled once and
    // kept until a revocation: only for what lives as long as its registration (the frame's
    // interfaces), since a kept proxy holds its object until the thread's next look-up or its end.
    CComPtr<IUnknown> GetInterface(DWORD cookie, REFIID iid, bool keep = false);
    template <class T>
    void GetInterface(CComPtr<T>& out, DWORD cookie, REFIID iid, bool keep = false)
    {
        out.Attach(static_cast<T*>(GetInterface(cookie, iid, keep).Detach()));
    }

private:
    IGlobalInterfaceTable* Table();

    IGlobalInterfaceTable* volatile m_table;
};

CGIT* GetGITInstance();
CGIT* GetGIT();
