// The GIT wrapper against the real table, across real apartments.
#include "foundation/BaseException.h"
#include "foundation/GIT.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using testsupport::ComApartment;

// A free-threaded object that counts its references, so that the table's own references show.
class Counted : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IAgileObject))
            return E_NOINTERFACE;
        *out = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&m_refs); }
    ULONG STDMETHODCALLTYPE Release() override { return InterlockedDecrement(&m_refs); }
    LONG Refs() const { return m_refs; }

private:
    volatile LONG m_refs = 1;
};

TEST(GIT, ProcessWrapperIsTheInstance)
{
    EXPECT_EQ(GetGITInstance(), GetGIT());
}

TEST(GIT, RegistersFetchesAndRevokes)
{
    ComApartment apartment;
    Counted object;
    const DWORD cookie = GetGIT()->RegisterInterface(&object, IID_IUnknown);
    EXPECT_NE(0u, cookie);
    EXPECT_GT(object.Refs(), 1);
    {
        CComPtr<IUnknown> fetched = GetGIT()->GetInterface(cookie, IID_IUnknown);
        EXPECT_EQ(static_cast<IUnknown*>(&object), fetched.get());
        CComPtr<IUnknown> typed;
        GetGIT()->GetInterface(typed, cookie, IID_IUnknown);
        EXPECT_EQ(static_cast<IUnknown*>(&object), typed.get());
    }
    GetGIT()->RevokeInterface(cookie);
    EXPECT_EQ(1, object.Refs());
    EXPECT_FALSE(GetGIT()->GetInterface(cookie, IID_IUnknown));
}

TEST(GIT, CookieZeroIsNothing)
{
    ComApartment apartment;
    EXPECT_FALSE(GetGIT()->GetInterface(0, IID_IUnknown));
    GetGIT()->RevokeInterface(0);
    GetGIT()->RevokeInterface(0x7777);  // never registered: ignored
}

TEST(GIT, InterfaceReachesAnotherApartment)
{
    ComApartment apartment;
    Counted object;
    const DWORD cookie = GetGIT()->RegisterInterface(&object, IID_IUnknown);
    bool fetched = false;
    volatile LONG done = 0;
    std::thread other([&] {
        {
            ComApartment multi(COINIT_MULTITHREADED);
            CComPtr<IUnknown> p = GetGIT()->GetInterface(cookie, IID_IUnknown);
            fetched = p.get() != nullptr;
        }
        InterlockedExchange(&done, 1);
    });
    // The proxy calls back into this apartment, which must dispatch meanwhile.
    while (!done) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    other.join();
    EXPECT_TRUE(fetched);
    GetGIT()->RevokeInterface(cookie);
}

TEST(GIT, RefusedPointerRaises548)
{
    ComApartment apartment;
    try {
        GetGIT()->RegisterInterface(nullptr, IID_IUnknown);
        ADD_FAILURE() << "a null pointer must be refused";
    } catch (const CBaseException& e) {
        EXPECT_EQ(548, e.GetErrorCode());
        EXPECT_EQ(0, wcsncmp(e.GetLocation(), L"CGIT::RegisterInterface (", 25));
    }
}

TEST(GIT, OwnWrapperWithoutComGetsItsTableLater)
{
    // Built on a thread without COM, as at library load: no table yet, fetched at first use.
    CGIT* wrapper = nullptr;
    std::thread loader([&] { wrapper = new CGIT(); });
    loader.join();
    ComApartment apartment;
    Counted object;
    const DWORD cookie = wrapper->RegisterInterface(&object, IID_IUnknown);
    EXPECT_EQ(static_cast<IUnknown*>(&object), wrapper->GetInterface(cookie, IID_IUnknown).get());
    wrapper->RevokeInterface(cookie);
    delete wrapper;
}

} // namespace
