#pragma once
// The DTM's notices to the frame from its own threads (worker, shutdown, progress ticker, the
// communication thread), sent in their order by one thread of the queue's own. The frame may
// answer a notice by calling the DTM back, releasing its communication or the DTM itself; a
// thread of the DTM that the frame's thread joins then never waits inside a call to the frame.
#include "foundation/UniqueHandle.h"

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class CFrameNoticeQueue {
public:
    // A notice that needs nothing of the DTM: it fetches the frame's interface itself and holds
    // copies of everything it sends, since the DTM may be gone when it runs.
    typedef std::function<void()> Notice;

    CFrameNoticeQueue();
    ~CFrameNoticeQueue();
    CFrameNoticeQueue(const CFrameNoticeQueue&) = delete;
    CFrameNoticeQueue& operator=(const CFrameNoticeQueue&) = delete;

    // Queues the notice, starting the thread with the first; false when there is no thread (not
    // startable, or stopped), and the caller sends the notice itself.
    bool Post(Notice notice);
    // On the frame's thread: the notices queued so far are sent, then the thread ends. When the
    // thread is inside a call to the frame, this call may come from inside that call: the thread is
    // not waited for, it drops what is left and ends on its own once the frame has answered.
    void Stop();

    // The shared state: the thread's own reference keeps it when it is let go.
    struct Shared;

private:
    static unsigned __stdcall ThreadProc(void* argument);

    std::shared_ptr<Shared> m_shared;
    CUniqueHandle m_thread;
    bool m_stopped;
};
