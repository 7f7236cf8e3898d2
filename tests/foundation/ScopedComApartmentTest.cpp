// The scoped apartment on fresh threads: it leaves exactly the apartment it entered.
#include "foundation/ScopedComApartment.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Runs body on a new thread and waits for it.
template <class Body>
void OnNewThread(Body body)
{
    std::thread(body).join();
}

// S_FALSE from another entry in the same model means the thread is still inside an apartment.
bool StillInside(DWORD model)
{
    const HRESULT hr = CoInitializeEx(nullptr, model);
    if (SUCCEEDED(hr))
        CoUninitialize();
    return hr == S_FALSE;
}

TEST(ScopedComApartment, LeavesTheApartmentItEnteredAtTheEndOfTheScope)
{
    OnNewThread([] {
        {
            CScopedComApartment apartment(COINIT_APARTMENTTHREADED);
            EXPECT_EQ(S_OK, apartment.Result());
            EXPECT_TRUE(StillInside(COINIT_APARTMENTTHREADED));
        }
        EXPECT_FALSE(StillInside(COINIT_APARTMENTTHREADED));
    });
}

TEST(ScopedComApartment, ARefusedEntryLeavesTheThreadsOwnApartmentAlone)
{
    OnNewThread([] {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        {
            CScopedComApartment apartment(COINIT_APARTMENTTHREADED);
            EXPECT_EQ(RPC_E_CHANGED_MODE, apartment.Result());
            EXPECT_FALSE(apartment.Succeeded());
        }
        // Had the refused entry been balanced, this would have ended the thread's own apartment.
        EXPECT_TRUE(StillInside(COINIT_MULTITHREADED));
        CoUninitialize();
        EXPECT_FALSE(StillInside(COINIT_MULTITHREADED));
    });
}

TEST(ScopedComApartment, ANestedEntryIsBalancedAndKeepsTheOuterOne)
{
    OnNewThread([] {
        CScopedComApartment outer(COINIT_APARTMENTTHREADED);
        {
            CScopedComApartment inner(COINIT_APARTMENTTHREADED);
            EXPECT_EQ(S_FALSE, inner.Result());
        }
        EXPECT_TRUE(StillInside(COINIT_APARTMENTTHREADED));
    });
}

} // namespace
