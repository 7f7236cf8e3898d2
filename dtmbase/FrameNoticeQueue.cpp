#include "dtmbase/FrameNoticeQueue.h"

#include <process.h>

#include "dtmbase/MessagePump.h"
#include "foundation/CatchConvention.h"
#include "foundation/GITApartmentCache.h"

struct CFrameNoticeQueue::Shared {
    std::mutex lock;
    std::deque<Notice> notices;
    HANDLE wake = nullptr;
    bool stop = false;
    // Set when the owner let the thread go: nothing more is sent.
    bool abandoned = false;
    bool delivering = false;

    ~Shared()
    {
        if (wake)
            CloseHandle(wake);
    }
};

namespace {

// An address inside the DTM library.
void NoticeLibraryAnchor() {}

} // namespace

CFrameNoticeQueue::CFrameNoticeQueue() : m_shared(std::make_shared<Shared>()), m_thread(nullptr), m_stopped(false)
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
            m_shared->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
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
        m_thread = reinterpret_cast<HANDLE>(thread);
    }
    m_shared->notices.push_back(std::move(notice));
    SetEvent(m_shared->wake);
    return true;
}

void CFrameNoticeQueue::Stop()
{
    HANDLE thread = nullptr;
    bool inside = false;
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        if (m_stopped)
            return;
        m_stopped = true;
        thread = m_thread;
        m_thread = nullptr;
        m_shared->stop = true;
        inside = m_shared->delivering;
        if (inside) {
            m_shared->abandoned = true;
            m_shared->notices.clear();
        }
        if (m_shared->wake)
            SetEvent(m_shared->wake);
    }
    if (!thread)
        return;
    // The notices still queued call into the frame's apartment: keep it dispatching meanwhile.
    if (!inside)
        WaitWithMessagePump(1, &thread, false, INFINITE);
    CloseHandle(thread);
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
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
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
                WaitForSingleObject(shared->wake, INFINITE);
                continue;
            }
            // A thread's first frame: nothing may unwind out of it.
            CatchAndLog(CODE_SITE(L"CFrameNoticeQueue::ThreadProc"), [&] { notice(); });
            // What the notice held (the frame's interface among it) goes in this apartment.
            notice = nullptr;
        }
        cache.Close();
        if (SUCCEEDED(com))
            CoUninitialize();
    }
    if (library)
        FreeLibraryAndExitThread(library, 0);
    return 0;
}
