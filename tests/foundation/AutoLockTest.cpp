// The scoped lock over a real, self-owning critical section, with a second thread probing it.
#include "foundation/AutoLock.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class Section {
public:
    CCriticalSection* get() { return &m_section; }

    // Whether another thread could enter it right now.
    bool FreeForOthers()
    {
        bool entered = false;
        std::thread probe([&] {
            if (m_section.TryEnter()) {
                entered = true;
                m_section.Leave();
            }
        });
        probe.join();
        return entered;
    }
    LONG RecursionCount() { return m_section.Get()->RecursionCount; }

private:
    CCriticalSection m_section;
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
    section.get()->Enter();  // held once outside the scoped lock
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
    section.get()->Leave();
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
