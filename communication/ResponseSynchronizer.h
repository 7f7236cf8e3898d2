#pragma once
// Hands the frame's answers, which arrive on the communication thread, to the one worker thread
// that waits for them. Answers delivered while nobody waits for them are kept until a wait takes
// them; while the synchroniser is disabled (the provider terminated) every wait ends at once.
#include "foundation/CriticalSection.h"
#include "foundation/UniqueEvent.h"

#include <windows.h>

#include <list>
#include <memory>

#include "communication/PendingRequest.h"

namespace WaitResult {
enum : unsigned long {
    TimedOut = 0,
    Terminated = 1,
    OtherWaiter = 2,
    Answered = 3,
};
} // namespace WaitResult

class CResponseSynchronizer {
public:
    CResponseSynchronizer();
    virtual ~CResponseSynchronizer();
    CResponseSynchronizer(const CResponseSynchronizer&) = delete;
    CResponseSynchronizer& operator=(const CResponseSynchronizer&) = delete;

    // Disabling wakes the current waiter and every later one with Terminated.
    void Enable(bool enable);
    bool IsEnabled();
    void SetPumpMessages(bool pump);

    // Blocks until an answer matching the filter is copied into it, the time runs out or the
    // synchroniser is disabled; one waiter at a time.
    unsigned long Wait(CPendingRequest* filter, DWORD timeout);
    // Takes ownership of the record; false when it was thrown away (null, or disabled).
    bool Deliver(CPendingRequest* record);
    void DropEarlyResponse(const _bstr_t& invokeId);
    void ClearEarlyResponses();
    size_t EarlyResponseCount();
    bool IsWaiting();

private:
    // Under the lock.
    bool TakeEarlyResponse(CPendingRequest* filter);
    bool BeginWait(CPendingRequest* filter);
    void EndWait();

    CUniqueEvent m_abortEvent;
    CCriticalSection m_lock;
    std::list<std::unique_ptr<CPendingRequest>> m_earlyResponses;
    bool m_enabled = true;
    bool m_pumpMessages = false;
    CPendingRequest* m_waiter = nullptr;
    CUniqueEvent m_responseEvent;
};
