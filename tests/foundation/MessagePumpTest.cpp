// The message-pumping waits on a real message queue and window.
#include "foundation/MessagePump.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using testsupport::kPatienceMs;

std::vector<UINT> g_received;
HANDLE g_setOnDispatch = nullptr; // set when WM_APP + 11 is dispatched

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= 0x100 && message < WM_APP + 0x100 && message != WM_PAINT && message != WM_NCPAINT)
        g_received.push_back(message);
    if (message == WM_APP + 11 && g_setOnDispatch)
        SetEvent(g_setOnDispatch);
    return DefWindowProcW(window, message, wParam, lParam);
}

// A message-only window of the test thread that records what is dispatched to it.
class RecordingWindow {
public:
    RecordingWindow()
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"MessagePumpTestWindow";
        RegisterClassW(&windowClass);
        m_window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   windowClass.hInstance, nullptr);
        PumpNonInputMessages(); // whatever creation queued
        g_received.clear();
    }
    ~RecordingWindow() { DestroyWindow(m_window); }
    HWND Handle() const { return m_window; }

private:
    HWND m_window;
};

bool IsInput(UINT message)
{
    return (message >= 0x100 && message <= 0x109) || (message >= 0x200 && message <= 0x20D);
}

bool QueueHoldsInput()
{
    MSG message;
    return PeekMessageW(&message, nullptr, 0x100, 0x109, PM_NOREMOVE) ||
           PeekMessageW(&message, nullptr, 0x200, 0x20D, PM_NOREMOVE);
}

TEST(PumpNonInputMessages, DropsKeyboardAndMouseAndDispatchesTheRest)
{
    RecordingWindow window;
    const UINT posted[] = {0x100, WM_APP + 1, 0x109, 0x10A, 0x200, WM_USER + 7, 0x20D, 0x20E, 0x1FF, WM_APP + 2};
    for (UINT message : posted)
        ASSERT_TRUE(PostMessageW(window.Handle(), message, 0, 0));
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_KEYDOWN, 0, 0));
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 3, 0, 0));

    PumpNonInputMessages();

    std::vector<UINT> expected;
    for (UINT message : posted)
        if (!IsInput(message))
            expected.push_back(message);
    EXPECT_EQ(expected, g_received);
    MSG message;
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)); // nothing left behind
}

TEST(PumpNonInputMessages, ReturnsAtOnceOnAnEmptyQueue)
{
    RecordingWindow window;
    PumpNonInputMessages();
    EXPECT_TRUE(g_received.empty());
}

TEST(WaitWithMessagePump, TimesOutWhileMessagesKeepArrivingAndDispatchesThem)
{
    RecordingWindow window;
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> posting{true};
    const HWND target = window.Handle();
    // Posts for a while, then stops well before the wait ends (even on a loaded machine), so that
    // the wait's last round has emptied the queue.
    std::thread poster([&] {
        for (int i = 0; i < 12 && posting; ++i) {
            PostMessageW(target, WM_APP + 5, 0, 0);
            PostMessageW(target, WM_KEYDOWN, 0, 0);
            PostMessageW(target, WM_LBUTTONDOWN, 0, 0);
            Sleep(5);
        }
    });
    const DWORD start = GetTickCount();
    const DWORD result = WaitWithMessagePump(1, &never, false, 1000);
    const DWORD elapsed = GetTickCount() - start;
    posting = false;
    poster.join();

    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), result);
    EXPECT_EQ(258u, result);
    EXPECT_GE(elapsed, 995u); // the tick count's own granularity
    size_t dispatched = 0;
    for (UINT message : g_received) {
        EXPECT_FALSE(IsInput(message)) << message;
        dispatched += message == WM_APP + 5;
    }
    EXPECT_GT(dispatched, 0u);
    EXPECT_FALSE(QueueHoldsInput());
    CloseHandle(never);
}

TEST(WaitWithMessagePump, AnswersTheSignalledHandle)
{
    HANDLE events[2] = {CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, TRUE, nullptr)};
    EXPECT_EQ(WAIT_OBJECT_0 + 1, WaitWithMessagePump(2, events, false, INFINITE));
    EXPECT_EQ(WAIT_OBJECT_0 + 1, WaitWithMessageLoop(2, events, false, 0));
    for (HANDLE event : events)
        CloseHandle(event);
}

TEST(WaitWithMessagePump, InfiniteWaitEndsWhenAnotherThreadSignalsAndDispatchesMeanwhile)
{
    RecordingWindow window;
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HWND target = window.Handle();
    std::thread signaller([&] {
        Sleep(30);
        PostMessageW(target, WM_APP + 9, 0, 0);
        Sleep(30);
        SetEvent(event);
    });
    EXPECT_EQ(WAIT_OBJECT_0, WaitWithMessagePump(1, &event, false, INFINITE));
    signaller.join();
    ASSERT_EQ(1u, g_received.size());
    EXPECT_EQ(static_cast<UINT>(WM_APP + 9), g_received[0]);
    CloseHandle(event);
}

// A call the thread made before the wait may have peeked at its queue without removing what it
// found (COM's modal loop does): the wait dispatches that message too, instead of sleeping until
// something new arrives.
TEST(WaitWithMessagePump, DispatchesAMessageSeenBeforeTheWait)
{
    RecordingWindow window;
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_setOnDispatch = event;
    ASSERT_TRUE(PostMessageW(window.Handle(), WM_APP + 11, 0, 0));
    MSG seen;
    ASSERT_TRUE(PeekMessageW(&seen, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(WAIT_OBJECT_0, WaitWithMessagePump(1, &event, false, 2000));
    EXPECT_EQ(std::vector<UINT>{WM_APP + 11}, g_received);
    g_setOnDispatch = nullptr;
    CloseHandle(event);
}

TEST(WaitWithMessagePump, PassesAbandonedAndFailedResultsOn)
{
    HANDLE mutex = nullptr;
    std::thread owner([&] { mutex = CreateMutexW(nullptr, TRUE, nullptr); }); // ends while owning it
    owner.join();
    EXPECT_EQ(WAIT_ABANDONED_0, WaitWithMessagePump(1, &mutex, false, kPatienceMs));
    ReleaseMutex(mutex);
    CloseHandle(mutex);

    HANDLE invalid = nullptr;
    EXPECT_EQ(WAIT_FAILED, WaitWithMessagePump(1, &invalid, false, 0));
}

TEST(WaitForHandleWithMessageLoop, SignalledAtOnceNotSignalledNeverTrue)
{
    HANDLE signalled = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    HANDLE unsignalled = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_TRUE(WaitForHandleWithMessageLoop(&signalled, 0));
    EXPECT_TRUE(WaitForHandleWithMessageLoop(&signalled, INFINITE));
    EXPECT_FALSE(WaitForHandleWithMessageLoop(&unsignalled, 0));
    EXPECT_FALSE(WaitForHandleWithMessageLoop(&unsignalled, 50));
    EXPECT_FALSE(WaitForHandleWithMessageLoop(nullptr, 0));
    CloseHandle(signalled);
    CloseHandle(unsignalled);
}

} // namespace
