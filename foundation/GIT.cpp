/*
 * Registers interface pointers in COM's global interface table under a cookie and fetches them
 * again, marshalled for the calling apartment. The table is created with the global object or, if
 * COM was not ready then, at the first registration or fetch. Fetches with keep first ask the
 * calling thread's CGITApartmentCache, and revocations are announced to those caches so that they
 * drop what they hold.
 */
#include "foundation/GIT.h"

#include "foundation/BaseException.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/GITApartmentCache.h"
#include "foundation/SourceLocation.h"

#include <comdef.h>
#include <ole2.h>

namespace {

// Null when COM is not initialised on the calling thread yet; the wrapper then tries again at
// the first use.
IGlobalInterfaceTable* CreateTable()
{
    CComPtr<IUnknown> unknown;
    if (FAILED(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_ALL, IID_IUnknown,
                                unknown.put_void())) ||
        !unknown)
        return nullptr;
    if (FAILED(OleRun(unknown)))
        return nullptr;
    IGlobalInterfaceTable* table = nullptr;
    if (FAILED(unknown->QueryInterface(IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&table))))
        return nullptr;
    return table;
}

CGIT g_git;

} // namespace

CGIT::CGIT() : m_table(CreateTable()) {}

CGIT::~CGIT()
{
    IGlobalInterfaceTable* table = m_table;
    m_table = nullptr;
    if (table)
        table->Release();
}

IGlobalInterfaceTable* CGIT::Table()
{
    if (m_table)
        return m_table;
    IGlobalInterfaceTable* table = CreateTable();
    if (!table)
        return nullptr;
    // Threads may race here; the first table published wins and the other reference is dropped.
    if (InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&m_table), table, nullptr) != nullptr)
        table->Release();
    // Read again from the member, since another thread's table may have been the one published.
    return m_table;
}

DWORD CGIT::RegisterInterface(IUnknown* pointer, REFIID iid)
{
    IGlobalInterfaceTable* table = Table();
    if (!table)
        _com_issue_error(E_POINTER);
    DWORD cookie = 0;
    if (FAILED(table->RegisterInterfaceInGlobal(pointer, iid, &cookie)))
        throw CBaseException(CODE_SITE(L"CGIT::RegisterInterface"), ErrorCode::GitRegistration,
                             _bstr_t(L""));
    return cookie;
}

void CGIT::RevokeInterface(DWORD cookie)
{
    // The member is tested directly: with no table there is no registration to revoke, so none is
    // created for it.
    if (cookie == 0 || !m_table)
        return;
    CGITApartmentCache::BeginRevocation();
    // The result is not examined, so the end is counted even after a failure. A begin without its
    // end would look like a revocation still running, and the caches would keep nothing from then
    // on.
    m_table->RevokeInterfaceFromGlobal(cookie);
    CGITApartmentCache::EndRevocation();
}

CComPtr<IUnknown> CGIT::GetInterface(DWORD cookie, REFIID iid, bool keep)
{
    CComPtr<IUnknown> result;
    if (cookie == 0)
        return result;
    CGITApartmentCache* cache = keep ? CGITApartmentCache::ForThisThread() : nullptr;
    long token = 0;
    if (cache) {
        // Find also sets the token to the revocation count before the fetch. If the count is 4
        // here and a revocation completes during the fetch, it is 5 when Keep compares, and the
        // pointer is returned but not kept.
        result = cache->Find(cookie, iid, token);
        if (result)
            return result;
    }
    IGlobalInterfaceTable* table = Table();
    if (!table)
        return result;
    IUnknown* pointer = nullptr;
    const HRESULT hr = table->GetInterfaceFromGlobal(cookie, iid, reinterpret_cast<void**>(&pointer));
    if (FAILED(hr)) {
        if (pointer)
            pointer->Release();
        return result;
    }
    // Takes over the reference that the table returned, without adding another.
    result.Attach(pointer);
    if (cache)
        cache->Keep(cookie, iid, result, token);
    return result;
}

CGIT* GetGITInstance()
{
    return &g_git;
}

// Beside the instance rather than with the other accessors: FoundationServices would otherwise
// close a file circle through BaseException.
CGIT* GetGIT()
{
    return GetGITInstance();
}
