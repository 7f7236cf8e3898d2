#pragma once
// One worker thread over a first-in-first-out list of heap items, each handed to a member function
// of the owner, strictly one at a time and in the order accepted. An accepted item belongs to the
// queue (deleted after it ran when asked); a refused item stays the caller's. Items still listed
// when the queue is destroyed are not deleted: the owner stops the queue first, which drains it.
//
// Lock order: start lock, then list lock. The worker thread takes only the list lock, and no one
// waits for the thread while holding either.
#include "foundation/AutoLock.h"
#include "foundation/CatchConvention.h"
#include "foundation/CriticalSection.h"
#include "foundation/GITApartmentCache.h"
#include "foundation/MessagePump.h"
#include "foundation/PredicateBase.h"
#include "foundation/ScopedComApartment.h"
#include "foundation/ThreadStart.h"
#include "foundation/UniqueEvent.h"
#include "foundation/UniqueHandle.h"

#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <list>
#include <optional>
#include <stdexcept>

namespace Threading {

template <class Owner, class Item>
class CWorkerQueue {
public:
    typedef void (Owner::*Handler)(Item* item);

    CWorkerQueue(bool deleteItems, bool initializeCom)
        : m_owner(nullptr), m_handler(nullptr), m_thread(nullptr), m_threadId(0),
          m_stopEvent(EventReset::Manual), m_itemEvent(EventReset::Manual),
          m_pauseEvent(EventReset::Automatic), m_resumeEvent(EventReset::Automatic), m_accepting(false),
          m_deleteItems(deleteItems), m_paused(false), m_initializeCom(initializeCom)
    {
    }

    // Does not stop the thread: the owner calls Stop first.
    virtual ~CWorkerQueue() = default;

    CWorkerQueue(const CWorkerQueue&) = delete;
    CWorkerQueue& operator=(const CWorkerQueue&) = delete;

    // Starts the thread unless one runs. Throws std::runtime_error when it cannot be created.
    void Start(Owner* owner, Handler handler)
    {
        CAutoLock start(&m_startLock);
        if (HasThread())
            return;
        m_owner = owner;
        m_handler = handler;
        DWORD id = 0;
        HANDLE thread = StartThreadOnObject(this, &CWorkerQueue::ThreadProc, &id);
        if (!thread) {
            m_accepting = false;
            throw std::runtime_error("CWorkerQueue: Thread creation failed!");
        }
        m_threadId = id;
        m_threadOwner.Reset(thread);
        m_thread.store(thread);
        m_accepting = true;
        {
            CAutoLock list(&m_listLock);
            m_paused = false;
        }
    }

    // False (the item stays the caller's) when no thread runs or the queue is stopping.
    bool Enqueue(Item* item)
    {
        CAutoLock start(&m_startLock);
        if (!HasThread() || !m_accepting)
            return false;
        CAutoLock list(&m_listLock);
        m_items.push_back(item);
        if (m_items.size() == 1) {
            list.Unlock();
            // An item arriving in an empty list also lifts a pause.
            m_pauseEvent.Reset();
            m_resumeEvent.Set();
            m_itemEvent.Set();
        }
        return true;
    }

    // The oldest item, or null; the item event goes down with the last item.
    virtual Item* Dequeue()
    {
        if (!HasThread())
            return nullptr;
        CAutoLock list(&m_listLock);
        Item* item = nullptr;
        if (!m_items.empty()) {
            item = m_items.front();
            m_items.pop_front();
        }
        if (m_items.empty())
            m_itemEvent.Reset();
        return item;
    }

    // Waiting items; the one the handler runs is not counted.
    size_t GetCount()
    {
        CAutoLock list(&m_listLock);
        return m_items.size();
    }

    // Stops accepting, lets the thread run every waiting item and waits for it to end. With
    // pumpMessages the calling thread keeps dispatching its messages meanwhile, so that a handler
    // calling into the caller's apartment can finish.
    void Stop(bool pumpMessages)
    {
        CAutoLock start(&m_startLock);
        HANDLE thread = m_thread.load();
        if (!IsThreadHandle(thread)) {
            m_handler = nullptr;
            return;
        }
        m_accepting = false;
        start.Unlock();

        m_pauseEvent.Reset();
        m_resumeEvent.Set();
        m_itemEvent.Set();
        m_stopEvent.Set();
        if (pumpMessages)
            WaitWithMessagePump(1, &thread, false, INFINITE);
        else
            WaitForSingleObject(thread, INFINITE);

        CAutoLock again(&m_startLock);
        // A second stopper that waited on the same thread leaves the bookkeeping to the first.
        if (m_thread.load() != thread)
            return;
        m_stopEvent.Reset();
        m_threadOwner.Reset();
        m_thread.store(nullptr);
        m_threadId = 0;
        m_handler = nullptr;
    }

    // The worker pauses after the item it is running; see IsPaused.
    void Pause()
    {
        m_resumeEvent.Reset();
        m_pauseEvent.Set();
    }

    bool IsPaused()
    {
        CAutoLock list(&m_listLock);
        return m_paused;
    }

    void Resume()
    {
        m_pauseEvent.Reset();
        m_resumeEvent.Set();
    }

    // Takes out every waiting item the predicate accepts (deleting it when the queue deletes its
    // items) and keeps the others in their order. Returns how many went.
    size_t RemoveItems(const CPredicateBase<Item>& predicate)
    {
        CAutoLock list(&m_listLock);
        size_t removed = 0;
        for (auto it = m_items.begin(); it != m_items.end();) {
            if (predicate.Test(*it)) {
                if (m_deleteItems)
                    delete *it;
                it = m_items.erase(it);
                ++removed;
            } else {
                ++it;
            }
        }
        return removed;
    }

private:
    static bool IsThreadHandle(HANDLE thread) { return CUniqueHandle::IsHandle(thread); }

    bool HasThread() const { return IsThreadHandle(m_thread.load()); }

    void SetPaused(bool paused)
    {
        CAutoLock list(&m_listLock);
        m_paused = paused;
    }

    void RunItem(Item* item)
    {
        // The handler must not throw; if it does, the failure is logged and the queue goes on
        // rather than losing its thread and every item behind this one.
        CatchAndLog(CODE_SITE(L"CWorkerQueue::ThreadProc"),
                    [&] { (m_owner->*m_handler)(item); });
        if (m_deleteItems)
            delete item;
    }

    unsigned ThreadProc()
    {
        std::optional<CScopedComApartment> apartment;
        if (m_initializeCom)
            apartment.emplace(COINIT_APARTMENTTHREADED);
        // In this order: a pause goes before items, and every waiting item runs before a stop.
        HANDLE events[3] = {m_pauseEvent.Get(), m_itemEvent.Get(), m_stopEvent.Get()};
        CGITApartmentCache cache;
        for (bool running = true; running;) {
            switch (WaitForMultipleObjects(3, events, FALSE, INFINITE)) {
            case WAIT_OBJECT_0:
                SetPaused(true);
                m_resumeEvent.Wait();
                SetPaused(false);
                break;
            case WAIT_OBJECT_0 + 1:
                if (Item* item = Dequeue())
                    RunItem(item);
                break;
            case WAIT_OBJECT_0 + 2:
                running = false;
                break;
            default:
                break;
            }
        }
        // The cache releases its pointers inside the apartment, which ends with this scope.
        cache.Close();
        return 0;
    }

    std::list<Item*> m_items;
    CCriticalSection m_listLock;
    CCriticalSection m_startLock;
    Owner* m_owner;
    Handler m_handler;
    // The thread's handle, read without a lock by HasThread; m_threadOwner closes it.
    std::atomic<HANDLE> m_thread;
    CUniqueHandle m_threadOwner;
    DWORD m_threadId;
    CUniqueEvent m_stopEvent;
    CUniqueEvent m_itemEvent;
    CUniqueEvent m_pauseEvent;
    CUniqueEvent m_resumeEvent;
    bool m_accepting;
    bool m_deleteItems;
    bool m_paused;
    bool m_initializeCom;
};

} // namespace Threading
