// The scoped lock over a real critical section, with a second thread probing it.
#include "foundation/AutoLock.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class Section {
public:
    Section() { InitializeCriticalSection(&m_section); }
    ~Section() { DeleteCriticalSection(&m_section); }
    CRITICAL_SECTION* get() { return &m_section; }

    // Whether another thread could enter it right now.
    bool FreeForOthers()
    {
        bool entered = false;
        std::thread probe([&] {
            if (TryEnterCriticalSection(&m_section)) {
                entered = true;
                LeaveCriticalSection(&m_section);
            }
        });
        probe.join();
        return entered;
    }
    LONG RecursionCount() const { return m_section.RecursionCount; }

private:
    CRITICAL_SECTION m_section;
};

TEST(AutoLock, HoldsForItsScope)
{
    Section section;
    {
        CAutoLock lock(section.get());
        EXPECT_FALSE(section.FreeForOthers());
    }
    EXPECT_TRUE(section.FreeForOthers());
}

TEST(AutoLock, EarlyUnlockLeavesOnlyOnce)
{
    Section section;
    EnterCriticalSection(section.get());  // held once outside the scoped lock
    {
        CAutoLock lock(section.get());
        EXPECT_EQ(2, section.RecursionCount());
        lock.Unlock();
        EXPECT_EQ(1, section.RecursionCount());
        lock.Unlock();
        EXPECT_EQ(1, section.RecursionCount());
    }
    EXPECT_EQ(1, section.RecursionCount());
    EXPECT_FALSE(section.FreeForOthers());
    LeaveCriticalSection(section.get());
    EXPECT_TRUE(section.FreeForOthers());
}

TEST(AutoLock, NestsOnTheSameThread)
{
    Section section;
    {
        CAutoLock outer(section.get());
        {
            CAutoLock inner(section.get());
            EXPECT_EQ(2, section.RecursionCount());
        }
        EXPECT_FALSE(section.FreeForOthers());
    }
    EXPECT_TRUE(section.FreeForOthers());
}

TEST(AutoLock, ReleasesWhenAnExceptionLeavesTheScope)
{
    Section section;
    try {
        CAutoLock lock(section.get());
        throw 1;
    } catch (int) {
    }
    EXPECT_TRUE(section.FreeForOthers());
}

} // namespace
