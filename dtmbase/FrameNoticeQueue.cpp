#include "dtmbase/FrameNoticeQueue.h"

#include <process.h>

#include "foundation/CatchConvention.h"
#include "foundation/GITApartmentCache.h"
#include "foundation/MessagePump.h"
#include "foundation/ScopedComApartment.h"
#include "foundation/UniqueEvent.h"

struct CFrameNoticeQueue::Shared {
    std::mutex lock;
    std::deque<Notice> notices;
    CUniqueEvent wake;
    bool stop = false;
    // Set when the owner let the thread go: nothing more is sent.
    bool abandoned = false;
    bool delivering = false;
};

namespace {

// An address inside the DTM library.
void NoticeLibraryAnchor() {}

} // namespace

CFrameNoticeQueue::CFrameNoticeQueue() : m_shared(std::make_shared<Shared>()), m_stopped(false)
{
}

CFrameNoticeQueue::~CFrameNoticeQueue()
{
    Stop();
}

bool CFrameNoticeQueue::Post(Notice notice)
{
    std::lock_guard<std::mutex> guard(m_shared->lock);
    if (m_stopped)
        return false;
    if (!m_thread) {
        if (!m_shared->wake)
            m_shared->wake = CUniqueEvent(EventReset::Automatic);
        if (!m_shared->wake)
            return false;
        auto* reference = new (std::nothrow) std::shared_ptr<Shared>(m_shared);
        if (!reference)
            return false;
        const uintptr_t thread = _beginthreadex(nullptr, 0, &CFrameNoticeQueue::ThreadProc, reference, 0, nullptr);
        if (!thread) {
            delete reference;
            return false;
        }
        m_thread.Reset(reinterpret_cast<HANDLE>(thread));
    }
    m_shared->notices.push_back(std::move(notice));
    m_shared->wake.Set();
    return true;
}

void CFrameNoticeQueue::Stop()
{
    CUniqueHandle thread;
    bool inside = false;
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        if (m_stopped)
            return;
        m_stopped = true;
        thread = std::move(m_thread);
        m_shared->stop = true;
        inside = m_shared->delivering;
        if (inside) {
            m_shared->abandoned = true;
            m_shared->notices.clear();
        }
        m_shared->wake.Set();
    }
    if (!thread)
        return;
    // The notices still queued call into the frame's apartment: keep it dispatching meanwhile.
    if (!inside) {
        const HANDLE running = thread.Get();
        WaitWithMessagePump(1, &running, false, INFINITE);
    }
}

unsigned __stdcall CFrameNoticeQueue::ThreadProc(void* argument)
{
    // A thread let go outlives the DTM, and the frame may unload the library meanwhile.
    HMODULE library = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&NoticeLibraryAnchor),
                       &library);
    {
        std::shared_ptr<Shared> shared(std::move(*static_cast<std::shared_ptr<Shared>*>(argument)));
        delete static_cast<std::shared_ptr<Shared>*>(argument);
        CScopedComApartment apartment(COINIT_APARTMENTTHREADED);
        CGITApartmentCache cache;
        for (;;) {
            Notice notice;
            {
                std::lock_guard<std::mutex> guard(shared->lock);
                shared->delivering = false;
                if (shared->abandoned || (shared->notices.empty() && shared->stop))
                    break;
                if (!shared->notices.empty()) {
                    notice = std::move(shared->notices.front());
                    shared->notices.pop_front();
                    shared->delivering = true;
                }
            }
            if (!notice) {
                shared->wake.Wait();
                continue;
            }
            // A thread's first frame: nothing may unwind out of it.
            CatchAndLog(CODE_SITE(L"CFrameNoticeQueue::ThreadProc"), [&] { notice(); });
            // What the notice held (the frame's interface among it) goes in this apartment.
            notice = nullptr;
        }
        // The cache releases its pointers inside the apartment, which ends with this scope.
        cache.Close();
    }
    if (library)
        FreeLibraryAndExitThread(library, 0);
    return 0;
}
