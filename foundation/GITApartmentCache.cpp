#include "foundation/GITApartmentCache.h"

namespace {

// A thread-local slot of the system's own: the threads that hold a cache are created by
// CreateThread as often as by the C runtime.
const DWORD g_slot = TlsAlloc();
volatile long g_revocationsBegun = 0;
volatile long g_revocationsEnded = 0;

long Read(volatile long& counter)
{
    return InterlockedCompareExchange(&counter, 0, 0);
}

} // namespace

CGITApartmentCache::CGITApartmentCache() : m_generation(Generation()), m_outer(ForThisThread()), m_open(true)
{
    if (g_slot != TLS_OUT_OF_INDEXES)
        TlsSetValue(g_slot, this);
}

CGITApartmentCache::~CGITApartmentCache()
{
    Close();
}

void CGITApartmentCache::Close()
{
    if (!m_open)
        return;
    m_open = false;
    if (g_slot != TLS_OUT_OF_INDEXES)
        TlsSetValue(g_slot, m_outer);
    Clear();
}

CGITApartmentCache* CGITApartmentCache::ForThisThread()
{
    return g_slot == TLS_OUT_OF_INDEXES ? nullptr : static_cast<CGITApartmentCache*>(TlsGetValue(g_slot));
}

void CGITApartmentCache::BeginRevocation()
{
    InterlockedIncrement(&g_revocationsBegun);
}

void CGITApartmentCache::EndRevocation()
{
    InterlockedIncrement(&g_revocationsEnded);
}

long CGITApartmentCache::Generation()
{
    // Ended first: a revocation begun after it was read shows as one still running.
    const long ended = Read(g_revocationsEnded);
    return Read(g_revocationsBegun) == ended ? ended & 0x7fffffff : Revoking;
}

CComPtr<IUnknown> CGITApartmentCache::Find(DWORD cookie, REFIID iid, long& token)
{
    token = Generation();
    if (token != m_generation) {
        Clear();
        if (token != Revoking)
            m_generation = token;
        return CComPtr<IUnknown>();
    }
    for (const Entry& entry : m_entries) {
        if (entry.cookie == cookie && IsEqualIID(entry.iid, iid))
            return entry.pointer;
    }
    return CComPtr<IUnknown>();
}

void CGITApartmentCache::Keep(DWORD cookie, REFIID iid, const CComPtr<IUnknown>& pointer, long token)
{
    if (!pointer || token == Revoking || token != m_generation || Generation() != token)
        return;
    try {
        m_entries.push_back(Entry{cookie, iid, pointer});
    } catch (...) {
        // Not kept: the next look-up fetches again.
    }
}

void CGITApartmentCache::Clear()
{
    // Moved out first: a release may call into this apartment, and that call may look up again.
    std::vector<Entry> entries;
    entries.swap(m_entries);
}
