// The worker queue on real threads, events and apartments.
#include "dtmbase/CommandRequest.h"
#include "foundation/WorkerQueue.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/PumpUntil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Threading::CPredicateBase;
using Threading::CWorkerQueue;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using testsupport::kPatienceMs;

std::atomic<int> g_liveItems{0};

struct Item {
    explicit Item(int n) : number(n) { ++g_liveItems; }
    ~Item() { --g_liveItems; }
    int number;
};

class Event {
public:
    Event() : m_handle(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Event() { CloseHandle(m_handle); }
    void Set() { SetEvent(m_handle); }
    bool Wait(DWORD timeout = kPatienceMs) { return WaitForSingleObject(m_handle, timeout) == WAIT_OBJECT_0; }
    HANDLE Handle() const { return m_handle; }

private:
    HANDLE m_handle;
};

// Records what ran where; item number 1 optionally waits at a gate so that tests can act while a
// handler runs.
class Owner {
public:
    void Handle(Item* item)
    {
        const int running = ++m_running;
        if (running > maxRunning)
            maxRunning = running;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            threads.insert(GetCurrentThreadId());
        }
        if (item->number == gatedItem) {
            entered.Set();
            gate.Wait();
        }
        if (item->number == throwingItem)
            throw std::runtime_error("handler failed");
        Sleep(delayMs);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            order.push_back(item->number);
        }
        --m_running;
    }

    std::vector<int> Order()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return order;
    }

    int gatedItem = -1;
    int throwingItem = -1;
    DWORD delayMs = 0;
    Event entered, gate;
    std::atomic<int> maxRunning{0};
    std::set<DWORD> threads;
    std::vector<int> order;

private:
    std::atomic<int> m_running{0};
    std::mutex m_mutex;
};

typedef CWorkerQueue<Owner, Item> Queue;

bool WaitUntil(const std::function<bool()>& condition, DWORD timeout = kPatienceMs)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeout)
            return false;
        Sleep(5);
    }
    return true;
}

TEST(WorkerQueue, RunsItemsOneAtATimeInOrderOnItsOwnThread)
{
    Owner owner;
    owner.delayMs = 1;
    Queue queue(true, false);
    queue.Start(&owner, &Owner::Handle);
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(queue.Enqueue(new Item(i)));
    queue.Stop(false);
    std::vector<int> expected;
    for (int i = 0; i < 40; ++i)
        expected.push_back(i);
    EXPECT_EQ(expected, owner.Order());
    EXPECT_EQ(1, owner.maxRunning.load());
    ASSERT_EQ(1u, owner.threads.size());
    EXPECT_NE(GetCurrentThreadId(), *owner.threads.begin());
    EXPECT_EQ(0, g_liveItems.load()); // every item deleted after it ran
}

TEST(WorkerQueue, StopRunsEveryWaitingItemBeforeItReturns)
{
    Owner owner;
    owner.gatedItem = 1;
    Queue queue(true, false);
    queue.Start(&owner, &Owner::Handle);
    ASSERT_TRUE(queue.Enqueue(new Item(1)));
    ASSERT_TRUE(owner.entered.Wait());
    ASSERT_TRUE(queue.Enqueue(new Item(2)));
    ASSERT_TRUE(queue.Enqueue(new Item(3)));
    ASSERT_TRUE(queue.Enqueue(new Item(4)));
    std::thread opener([&] {
        Sleep(50);
        owner.gate.Set();
    });
    queue.Stop(false);
    EXPECT_THAT(owner.Order(), ElementsAre(1, 2, 3, 4));
    EXPECT_EQ(0u, queue.GetCount());
    opener.join();
}

TEST(WorkerQueue, EnqueueIsRefusedWithoutARunningThreadAndTheItemStaysTheCallers)
{
    Owner owner;
    Queue queue(true, false);
    Item before(1);
    EXPECT_FALSE(queue.Enqueue(&before));
    queue.Start(&owner, &Owner::Handle);
    queue.Stop(false);
    Item after(2);
    EXPECT_FALSE(queue.Enqueue(&after));
    EXPECT_EQ(2, g_liveItems.load()); // neither was deleted by the queue
    EXPECT_TRUE(owner.Order().empty());

    queue.Start(&owner, &Owner::Handle);
    EXPECT_TRUE(queue.Enqueue(new Item(3)));
    queue.Stop(false);
    EXPECT_THAT(owner.Order(), ElementsAre(3));
}

TEST(WorkerQueue, StopWithoutThreadAndStopTwice)
{
    Owner owner;
    Queue queue(true, false);
    queue.Stop(false);
    queue.Stop(true);
    queue.Start(&owner, &Owner::Handle);
    queue.Stop(false);
    queue.Stop(false);
    EXPECT_FALSE(queue.Enqueue(&*std::make_unique<Item>(1)));
}

TEST(WorkerQueue, StartTwiceStartsOneThread)
{
    Owner owner;
    Queue queue(true, false);
    queue.Start(&owner, &Owner::Handle);
    ASSERT_TRUE(queue.Enqueue(new Item(1)));
    queue.Start(&owner, &Owner::Handle);
    ASSERT_TRUE(queue.Enqueue(new Item(2)));
    queue.Stop(false);
    EXPECT_THAT(owner.Order(), ElementsAre(1, 2));
    EXPECT_EQ(1u, owner.threads.size());
}

TEST(WorkerQueue, ItemsAreKeptWhenTheQueueDoesNotDeleteThem)
{
    Owner owner;
    Queue queue(false, false);
    Item first(1), second(2);
    queue.Start(&owner, &Owner::Handle);
    ASSERT_TRUE(queue.Enqueue(&first));
    ASSERT_TRUE(queue.Enqueue(&second));
    queue.Stop(false);
    EXPECT_THAT(owner.Order(), ElementsAre(1, 2));
    EXPECT_EQ(2, g_liveItems.load());
}

TEST(WorkerQueue, CountLeavesOutTheRunningItem)
{
    Owner owner;
    owner.gatedItem = 1;
    Queue queue(true, false);
    queue.Start(&owner, &Owner::Handle);
    EXPECT_EQ(0u, queue.GetCount());
    ASSERT_TRUE(queue.Enqueue(new Item(1)));
    ASSERT_TRUE(owner.entered.Wait());
    EXPECT_EQ(0u, queue.GetCount());
    ASSERT_TRUE(queue.Enqueue(new Item(2)));
    EXPECT_EQ(1u, queue.GetCount());
    owner.gate.Set();
    queue.Stop(false);
    EXPECT_EQ(0u, queue.GetCount());
}

TEST(WorkerQueue, PauseTakesEffectAfterTheRunningItemAndHoldsWaitingItemsUntilResume)
{
    Owner owner;
    owner.gatedItem = 1;
    Queue queue(true, false);
    queue.Start(&owner, &Owner::Handle);
    ASSERT_TRUE(queue.Enqueue(new Item(1)));
    ASSERT_TRUE(owner.entered.Wait());
    ASSERT_TRUE(queue.Enqueue(new Item(2)));
    queue.Pause();
    Sleep(50);
    EXPECT_FALSE(queue.IsPaused()); // the running handler is never interrupted
    owner.gate.Set();
    ASSERT_TRUE(WaitUntil([&] { return queue.IsPaused(); }));
    EXPECT_THAT(owner.Order(), ElementsAre(1));

    ASSERT_TRUE(queue.Enqueue(new Item(3))); // the list is not empty: the pause holds
    Sleep(100);
    EXPECT_THAT(owner.Order(), ElementsAre(1));
    EXPECT_EQ(2u, queue.GetCount());
    EXPECT_TRUE(queue.IsPaused());

    queue.Resume();
    ASSERT_TRUE(WaitUntil([&] { return owner.Order().size() == 3; }));
    EXPECT_THAT(owner.Order(), ElementsAre(1, 2, 3));
    EXPECT_FALSE(queue.IsPaused());
    queue.Stop(false);
}

TEST(WorkerQueue, AnItemArrivingInAnEmptyListLiftsAPause)
{
    Owner owner;
    Queue queue(true, false);
    queue.Start(&owner, &Owner::Handle);
    queue.Pause();
    ASSERT_TRUE(WaitUntil([&] { return queue.IsPaused(); }));
    ASSERT_TRUE(queue.Enqueue(new Item(1)));
    ASSERT_TRUE(WaitUntil([&] { return owner.Order().size() == 1; }));
    EXPECT_FALSE(queue.IsPaused());
    queue.Stop(false);
}

TEST(WorkerQueue, StopWakesAPausedThreadAndDrainsTheQueue)
{
    Owner owner;
    owner.gatedItem = 1;
    Queue queue(true, false);
    queue.Start(&owner, &Owner::Handle);
    ASSERT_TRUE(queue.Enqueue(new Item(1)));
    ASSERT_TRUE(owner.entered.Wait());
    ASSERT_TRUE(queue.Enqueue(new Item(2)));
    queue.Pause();
    owner.gate.Set();
    ASSERT_TRUE(WaitUntil([&] { return queue.IsPaused(); }));
    queue.Stop(false);
    EXPECT_THAT(owner.Order(), ElementsAre(1, 2));
}

class EvenNumbers : public CPredicateBase<Item> {
public:
    bool Test(Item* item) const override { return item->number % 2 == 0; }
};

TEST(WorkerQueue, RemoveItemsTakesOutWhatThePredicateAcceptsAndKeepsTheOrder)
{
    Owner owner;
    owner.gatedItem = 1;
    Queue queue(true, false);
    queue.Start(&owner, &Owner::Handle);
    for (int i = 1; i <= 7; ++i)
        ASSERT_TRUE(queue.Enqueue(new Item(i)));
    ASSERT_TRUE(owner.entered.Wait());
    const int liveBefore = g_liveItems.load();
    EXPECT_EQ(3u, queue.RemoveItems(EvenNumbers()));
    EXPECT_EQ(liveBefore - 3, g_liveItems.load()); // deleted, as the queue deletes its items
    EXPECT_EQ(3u, queue.GetCount());
    EXPECT_EQ(0u, queue.RemoveItems(CPredicateBase<Item>())); // the base accepts nothing
    owner.gate.Set();
    queue.Stop(false);
    EXPECT_THAT(owner.Order(), ElementsAre(1, 3, 5, 7));
    EXPECT_EQ(0, g_liveItems.load());
}

TEST(WorkerQueue, RemovedItemsStayAliveWhenTheQueueDoesNotDeleteThem)
{
    Owner owner;
    owner.gatedItem = 1;
    Queue queue(false, false);
    std::vector<std::unique_ptr<Item>> items;
    for (int i = 1; i <= 4; ++i)
        items.emplace_back(new Item(i));
    queue.Start(&owner, &Owner::Handle);
    for (auto& item : items)
        ASSERT_TRUE(queue.Enqueue(item.get()));
    ASSERT_TRUE(owner.entered.Wait());
    EXPECT_EQ(2u, queue.RemoveItems(EvenNumbers()));
    EXPECT_EQ(4, g_liveItems.load());
    owner.gate.Set();
    queue.Stop(false);
    EXPECT_THAT(owner.Order(), ElementsAre(1, 3));
}

TEST(WorkerQueue, AThrowingHandlerIsLoggedAndTheQueueGoesOn)
{
    testsupport::LogCapture::Path();
    testsupport::LogCapture log;
    Owner owner;
    owner.throwingItem = 2;
    Queue queue(true, false);
    queue.Start(&owner, &Owner::Handle);
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(queue.Enqueue(new Item(i)));
    queue.Stop(false);
    EXPECT_THAT(owner.Order(), ElementsAre(1, 3));
    EXPECT_EQ(0, g_liveItems.load());
    EXPECT_THAT(log.Text(), HasSubstr("handler failed"));
}

// Records the apartment that each item runs in.
class ApartmentOwner {
public:
    void Handle(Item*)
    {
        APTTYPE type = APTTYPE_CURRENT;
        APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
        typeResult = CoGetApartmentType(&type, &qualifier);
        apartment = type;
        // A thread of a single-threaded apartment cannot change to the multi-threaded one.
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        changeRefused = hr == RPC_E_CHANGED_MODE;
        if (SUCCEEDED(hr))
            CoUninitialize();
    }
    HRESULT typeResult = E_FAIL;
    APTTYPE apartment = APTTYPE_CURRENT;
    bool changeRefused = false;
};

TEST(WorkerQueue, TheComVariantRunsItsItemsInASingleThreadedApartment)
{
    ApartmentOwner owner;
    CWorkerQueue<ApartmentOwner, Item> queue(true, true);
    queue.Start(&owner, &ApartmentOwner::Handle);
    ASSERT_TRUE(queue.Enqueue(new Item(1)));
    queue.Stop(false);
    EXPECT_EQ(S_OK, owner.typeResult);
    // The process's first single-threaded apartment counts as its main one.
    EXPECT_TRUE(owner.apartment == APTTYPE_STA || owner.apartment == APTTYPE_MAINSTA) << owner.apartment;
    EXPECT_TRUE(owner.changeRefused);
}

TEST(WorkerQueue, ThePlainVariantEntersNoApartment)
{
    ApartmentOwner owner;
    CWorkerQueue<ApartmentOwner, Item> queue(true, false);
    queue.Start(&owner, &ApartmentOwner::Handle);
    ASSERT_TRUE(queue.Enqueue(new Item(1)));
    queue.Stop(false);
    EXPECT_FALSE(SUCCEEDED(owner.typeResult) &&
                 (owner.apartment == APTTYPE_STA || owner.apartment == APTTYPE_MAINSTA));
    EXPECT_FALSE(owner.changeRefused);
}

// A stream of our own that notes the thread each write runs on; marshalled through the standard
// IStream proxy into another apartment.
class ThreadNotingStream : public IStream {
public:
    virtual ~ThreadNotingStream() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
            *out = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG* read) override
    {
        if (read)
            *read = 0;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG size, ULONG* written) override
    {
        writerThread = GetCurrentThreadId();
        if (written)
            *written = size;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

    std::atomic<DWORD> writerThread{0};

private:
    std::atomic<ULONG> m_references{1};
};

class CrossApartmentCaller {
public:
    void Handle(Item*)
    {
        IStream* proxy = nullptr;
        unmarshalled = CoGetInterfaceAndReleaseStream(marshalled, IID_IStream, reinterpret_cast<void**>(&proxy));
        marshalled = nullptr;
        if (SUCCEEDED(unmarshalled) && proxy) {
            const char data[4] = {1, 2, 3, 4};
            ULONG written = 0;
            // Runs on the stopping thread, which must keep dispatching for it to finish.
            written_hr = proxy->Write(data, sizeof(data), &written);
            proxy->Release();
        }
    }
    IStream* marshalled = nullptr;
    HRESULT unmarshalled = E_FAIL;
    HRESULT written_hr = E_FAIL;
};

TEST(WorkerQueue, StopWithMessagePumpLetsACallIntoTheStoppingApartmentComplete)
{
    testsupport::ComApartment com;
    ASSERT_EQ(S_OK, com.Result());
    ThreadNotingStream* object = new ThreadNotingStream;
    CrossApartmentCaller caller;
    ASSERT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(IID_IStream, object, &caller.marshalled));

    CWorkerQueue<CrossApartmentCaller, Item> queue(true, true);
    queue.Start(&caller, &CrossApartmentCaller::Handle);
    ASSERT_TRUE(queue.Enqueue(new Item(1)));
    // The item's call into this apartment can only run while this thread dispatches.
    queue.Stop(true);

    EXPECT_EQ(S_OK, caller.unmarshalled);
    EXPECT_EQ(S_OK, caller.written_hr);
    EXPECT_EQ(GetCurrentThreadId(), object->writerThread.load());
    object->Release();
}

TEST(CommandRequest, KeepsCodeAndArgument)
{
    const CommandRequest request(24, _bstr_t(L"poll"));
    EXPECT_EQ(24, request.m_code);
    EXPECT_STREQ(L"poll", static_cast<const wchar_t*>(request.m_argument));
    CWorkerQueue<Owner, CommandRequest> queue(true, true);
    CommandRequest refused(3, _bstr_t(L""));
    EXPECT_FALSE(queue.Enqueue(&refused));
}

} // namespace
