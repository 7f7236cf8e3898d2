// The owning handle over real kernel events: whichever way it is handed on, the handle is closed
// exactly once, by its last owner.
#include "foundation/UniqueEvent.h"
#include "foundation/UniqueHandle.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Each ownership test keeps the raw handle value beside its owner and asks the kernel, after every
// hand-over, whether that value is still open. The answer holds only while no new handle is
// created between the close and the question, because the kernel may give a closed value out
// again. The event tests add signalling and the behaviour of an owner without a handle.
bool IsOpen(HANDLE handle)
{
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

HANDLE NewEvent()
{
    return CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

TEST(UniqueHandle, ClosesAtTheEndOfItsScope)
{
    HANDLE raw = NewEvent();
    {
        CUniqueHandle owner(raw);
        EXPECT_TRUE(IsOpen(raw));
    }
    EXPECT_FALSE(IsOpen(raw));
}

TEST(UniqueHandle, AMoveHandsTheHandleOnAndTheMovedFromOwnerClosesNothing)
{
    HANDLE raw = NewEvent();
    // Declared outside the inner scope so that it outlives both moved-from owners; their
    // destructors run at the closing brace and must leave the handle open.
    CUniqueHandle last;
    {
        CUniqueHandle first(raw);
        CUniqueHandle second(std::move(first));
        EXPECT_FALSE(first.IsValid());
        last = std::move(second);
        EXPECT_FALSE(second.IsValid());
    }
    EXPECT_TRUE(IsOpen(raw));
    EXPECT_EQ(raw, last.Get());
    last.Reset();
    EXPECT_FALSE(IsOpen(raw));
    EXPECT_FALSE(last.IsValid());
}

TEST(UniqueHandle, ResetClosesTheOldHandleAndKeepsTheNew)
{
    HANDLE old = NewEvent();
    HANDLE fresh = NewEvent();
    CUniqueHandle owner(old);
    owner.Reset(fresh);
    EXPECT_FALSE(IsOpen(old));
    EXPECT_TRUE(IsOpen(fresh));
    // Assigning an empty owner closes the held handle just as a Reset would.
    owner = CUniqueHandle();
    EXPECT_FALSE(IsOpen(fresh));
}

TEST(UniqueHandle, ReleasedHandleStaysOpenForTheCaller)
{
    HANDLE raw = NewEvent();
    {
        CUniqueHandle owner(raw);
        EXPECT_EQ(raw, owner.Release());
    }
    EXPECT_TRUE(IsOpen(raw));
    // After Release the test itself owns the handle and has to close it.
    CloseHandle(raw);
}

TEST(UniqueHandle, PutClosesWhatItHeldBeforeTheCallFillsIt)
{
    HANDLE first = NewEvent();
    CUniqueHandle readEnd(first);
    CUniqueHandle writeEnd;
    HANDLE* slot = readEnd.Put();
    // Checked before CreatePipe, which could be given the same value for one of its ends.
    EXPECT_FALSE(IsOpen(first));
    EXPECT_EQ(nullptr, *slot);
    ASSERT_TRUE(CreatePipe(slot, writeEnd.Put(), nullptr, 0));
    EXPECT_TRUE(readEnd.IsValid());
    EXPECT_TRUE(writeEnd.IsValid());
}

TEST(UniqueHandle, AFailedFileOpenIsNoHandle)
{
    CUniqueHandle file(CreateFileW(L"C:\\no such folder\\no such file", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null. The owner keeps that value
    // but counts it as no handle, so Close has nothing to do and succeeds.
    EXPECT_EQ(INVALID_HANDLE_VALUE, file.Get());
    EXPECT_FALSE(file.IsValid());
    EXPECT_TRUE(file.Close());
}

TEST(UniqueEvent, SignalsWaitsAndClosesWithItsOwner)
{
    HANDLE raw = nullptr;
    {
        CUniqueEvent event(EventReset::Automatic);
        raw = event.Get();
        // A timeout of 0 only polls: the new event is not signalled, and the one Set lets exactly
        // one wait through.
        EXPECT_FALSE(event.Wait(0));
        event.Set();
        EXPECT_TRUE(event.Wait(0));
        EXPECT_FALSE(event.Wait(0));  // an automatic event goes down with the wait it ended
    }
    EXPECT_FALSE(IsOpen(raw));
}

TEST(UniqueEvent, WithoutAHandleSetDoesNothingAndAWaitFails)
{
    CUniqueEvent none;
    none.Set();
    none.Reset();
    EXPECT_FALSE(none.Wait(0));
}

} // namespace
