// The response synchroniser between the communication thread and the one waiting worker, and
// the matching of pending-request records.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "communication/PendingRequest.h"
#include "communication/ResponseSynchronizer.h"

namespace {

CPendingRequest* Answer(const wchar_t* invokeId, const wchar_t* response, long kind = PendingKind::Transaction)
{
    CPendingRequest* record = new CPendingRequest(kind, _bstr_t(invokeId), _bstr_t(L"request"), false);
    record->SetResponse(_bstr_t(response));
    return record;
}

CPendingRequest Filter(const wchar_t* invokeId, long kind = PendingKind::Any)
{
    CPendingRequest filter;
    filter.SetInvokeId(_bstr_t(invokeId));
    filter.SetKind(kind);
    return filter;
}

std::wstring Str(const _bstr_t& text)
{
    const wchar_t* chars = text;
    return chars ? chars : L"";
}

// A wait on a thread of its own; the test ends it by a delivery or by disabling.
class Waiter {
public:
    Waiter(CResponseSynchronizer& synchronizer, const wchar_t* invokeId)
        : m_filter(Filter(invokeId)), m_thread([this, &synchronizer] {
              m_started = true;
              m_result = synchronizer.Wait(&m_filter, INFINITE);
              m_done = true;
          })
    {
        while (!m_started)
            Sleep(1);
    }
    ~Waiter()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // True when the wait ended within the watchdog's time.
    bool Join()
    {
        for (int i = 0; i < 30000 && !m_done; ++i)
            Sleep(1);
        if (!m_done)
            return false;
        m_thread.join();
        return true;
    }
    bool Done() const { return m_done; }
    unsigned long Result() const { return m_result; }
    const CPendingRequest& Record() const { return m_filter; }

private:
    CPendingRequest m_filter;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_done{false};
    std::atomic<unsigned long> m_result{99};
    std::thread m_thread;
};

// Until the waiter is registered: a second wait is refused only then.
void UntilWaiting(CResponseSynchronizer& synchronizer)
{
    for (int i = 0; i < 30000 && !synchronizer.IsWaiting(); ++i)
        Sleep(1);
}

TEST(PendingRequest, MatchesByInvokeIdExactlyOrByKind)
{
    const CPendingRequest record(PendingKind::Connect, _bstr_t(L"ab-12"), _bstr_t(L"r"), false);
    struct Case {
        const wchar_t* invokeId;
        long kind;
        bool matches;
    } cases[] = {
        {L"", PendingKind::Any, true},          // matches everything
        {L"ab-12", PendingKind::Any, true},      // the same id
        {L"AB-12", PendingKind::Any, false},     // the record's id is compared exactly
        {L"other", PendingKind::Any, false},
        {L"other", PendingKind::Connect, true},  // the same kind
        {L"", PendingKind::Transaction, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.matches, record.Matches(Filter(c.invokeId, c.kind))) << Str(c.invokeId) << " " << c.kind;
}

TEST(PendingRequest, AbortEmptiesTheResponseAndAnAnswerClearsTheAbort)
{
    CPendingRequest record(PendingKind::Transaction, _bstr_t(L"id"), _bstr_t(L"r"), true);
    record.SetResponse(_bstr_t(L"answer"));
    record.SetAborted();
    EXPECT_TRUE(record.IsAborted());
    EXPECT_EQ(L"", Str(record.GetResponse()));
    record.SetResponse(_bstr_t(L"late"));
    EXPECT_FALSE(record.IsAborted());
    record.Reset();
    EXPECT_EQ(PendingKind::Any, record.GetKind());
    EXPECT_FALSE(record.GetFlag());
    EXPECT_EQ(L"id", Str(record.GetInvokeId()));
}

TEST(ResponseSynchronizer, AnswerDeliveredBeforeTheWaitIsFoundWithoutBlocking)
{
    CResponseSynchronizer synchronizer;
    EXPECT_TRUE(synchronizer.Deliver(Answer(L"id-1", L"early")));
    CPendingRequest filter = Filter(L"id-1");
    // INFINITE: only the early answer can end this wait.
    EXPECT_EQ(WaitResult::Answered, synchronizer.Wait(&filter, INFINITE));
    EXPECT_EQ(L"early", Str(filter.GetResponse()));
    EXPECT_EQ(0u, synchronizer.EarlyResponseCount());
}

TEST(ResponseSynchronizer, TheMatchingOfTwoAnswersWakesTheWaiterAndTheOtherIsKept)
{
    CResponseSynchronizer synchronizer;
    Waiter waiter(synchronizer, L"id-2");
    UntilWaiting(synchronizer);
    EXPECT_TRUE(synchronizer.Deliver(Answer(L"id-1", L"first")));
    EXPECT_FALSE(waiter.Done());
    EXPECT_TRUE(synchronizer.Deliver(Answer(L"id-2", L"second")));
    ASSERT_TRUE(waiter.Join());
    EXPECT_EQ(WaitResult::Answered, waiter.Result());
    EXPECT_EQ(L"second", Str(waiter.Record().GetResponse()));
    EXPECT_EQ(PendingKind::Transaction, waiter.Record().GetKind());
    EXPECT_EQ(1u, synchronizer.EarlyResponseCount());
    CPendingRequest later = Filter(L"id-1");
    EXPECT_EQ(WaitResult::Answered, synchronizer.Wait(&later, 0));
    EXPECT_EQ(L"first", Str(later.GetResponse()));
}

TEST(ResponseSynchronizer, SecondWaiterIsRefusedAtOnceAndTheFirstStillGetsItsAnswer)
{
    CResponseSynchronizer synchronizer;
    Waiter first(synchronizer, L"id-1");
    UntilWaiting(synchronizer);
    CPendingRequest second = Filter(L"id-1");
    EXPECT_EQ(WaitResult::OtherWaiter, synchronizer.Wait(&second, INFINITE));
    EXPECT_EQ(L"", Str(second.GetResponse()));
    synchronizer.Deliver(Answer(L"id-1", L"answer"));
    ASSERT_TRUE(first.Join());
    EXPECT_EQ(WaitResult::Answered, first.Result());
    EXPECT_EQ(L"answer", Str(first.Record().GetResponse()));
}

TEST(ResponseSynchronizer, DisablingWakesTheWaiterAndEveryLaterWaitAndDropsDeliveries)
{
    CResponseSynchronizer synchronizer;
    synchronizer.Deliver(Answer(L"id-1", L"kept"));
    Waiter waiter(synchronizer, L"never");
    UntilWaiting(synchronizer);
    synchronizer.Enable(false);
    ASSERT_TRUE(waiter.Join());
    EXPECT_EQ(WaitResult::Terminated, waiter.Result());
    EXPECT_FALSE(synchronizer.Deliver(Answer(L"id-2", L"dropped")));
    EXPECT_EQ(1u, synchronizer.EarlyResponseCount());
    // Disabled, even a kept answer is not waited for.
    CPendingRequest later = Filter(L"id-2");
    EXPECT_EQ(WaitResult::Terminated, synchronizer.Wait(&later, INFINITE));
    synchronizer.Enable(true);
    CPendingRequest kept = Filter(L"id-1");
    EXPECT_EQ(WaitResult::Answered, synchronizer.Wait(&kept, 0));
    EXPECT_FALSE(synchronizer.Deliver(nullptr));
}

TEST(ResponseSynchronizer, TimeOutAndDroppedEarlyAnswers)
{
    CResponseSynchronizer synchronizer;
    CPendingRequest filter = Filter(L"id-1");
    EXPECT_EQ(WaitResult::TimedOut, synchronizer.Wait(&filter, 0));
    synchronizer.Deliver(Answer(L"id-1", L"late"));
    synchronizer.Deliver(Answer(L"id-2", L"other"));
    synchronizer.DropEarlyResponse(_bstr_t(L"id-1"));
    EXPECT_EQ(1u, synchronizer.EarlyResponseCount());
    EXPECT_EQ(WaitResult::TimedOut, synchronizer.Wait(&filter, 0));
    synchronizer.ClearEarlyResponses();
    EXPECT_EQ(0u, synchronizer.EarlyResponseCount());
}

TEST(ResponseSynchronizer, PumpingWaitDispatchesTheThreadsMessagesUntilTheAnswer)
{
    CResponseSynchronizer synchronizer;
    synchronizer.SetPumpMessages(true);
    std::atomic<bool> dispatched{false};
    // A thread message cannot be dispatched to a window procedure: a timer callback can.
    static std::atomic<bool>* flag = nullptr;
    flag = &dispatched;
    struct Timer {
        static void CALLBACK Fired(HWND, UINT, UINT_PTR, DWORD) { *flag = true; }
    };
    const UINT_PTR timer = SetTimer(nullptr, 0, 1, &Timer::Fired);
    std::thread deliverer([&] {
        for (int i = 0; i < 30000 && !dispatched; ++i)
            Sleep(1);
        synchronizer.Deliver(Answer(L"id-1", L"answer"));
    });
    CPendingRequest filter = Filter(L"id-1");
    EXPECT_EQ(WaitResult::Answered, synchronizer.Wait(&filter, INFINITE));
    deliverer.join();
    KillTimer(nullptr, timer);
    EXPECT_TRUE(dispatched);
}

} // namespace
