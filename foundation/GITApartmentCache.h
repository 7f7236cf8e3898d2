#pragma once
// For the life of one thread's apartment, the pointers the global interface table marshalled for
// it. Fetching a registered interface anew on every call builds a new proxy for the apartment and
// costs the exporting apartment an add-reference and a release round trip each time; under many
// busy threads that proxy building is also where Wine's type-library marshaller is least sturdy.
// A thread that opts in holds one of these inside its scoped apartment (declared after it), so
// that every pointer it kept is released in its own apartment.
#include <windows.h>

#include <vector>

#include "platform/com/ComPtr.h"

class CGITApartmentCache {
public:
    CGITApartmentCache();
    ~CGITApartmentCache();
    CGITApartmentCache(const CGITApartmentCache&) = delete;
    CGITApartmentCache& operator=(const CGITApartmentCache&) = delete;

    // The calling thread's cache, or null when the thread holds none.
    static CGITApartmentCache* ForThisThread();

    // Around every revocation: a revoked cookie may be handed out again for another interface, so
    // a revocation ends what every cache kept, and while one runs nothing is kept or handed out.
    static void BeginRevocation();
    static void EndRevocation();

    // What was kept for (cookie, iid), or null; token is what Keep needs to know that no
    // revocation ran between this look-up and the fetch that follows it.
    CComPtr<IUnknown> Find(DWORD cookie, REFIID iid, long& token);
    void Keep(DWORD cookie, REFIID iid, const CComPtr<IUnknown>& pointer, long token);
    // Releases what was kept and leaves the thread without a cache; the destructor does it when
    // it was not done, but a thread proc does it before its apartment ends.
    void Close();

private:
    struct Entry {
        DWORD cookie;
        IID iid;
        CComPtr<IUnknown> pointer;
    };
    static const long Revoking = -1;
    // The count of revocations ended, or Revoking while one runs.
    static long Generation();
    void Clear();

    std::vector<Entry> m_entries;
    long m_generation;
    CGITApartmentCache* m_outer;
    bool m_open;
};
