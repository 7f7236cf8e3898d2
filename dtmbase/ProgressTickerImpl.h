#pragma once
#include "foundation/CriticalSection.h"
#include "foundation/UniqueEvent.h"
#include "foundation/UniqueHandle.h"
#include "dtmbase/ProgressTicker.h"

#include <atomic>

class CProgressTickerImpl : public CProgressTicker {
public:
    CProgressTickerImpl();
    ~CProgressTickerImpl() override;
    CProgressTickerImpl(const CProgressTickerImpl&) = delete;
    CProgressTickerImpl& operator=(const CProgressTickerImpl&) = delete;

    bool Initialize(IDTMNotification* sink, IProgressTickerCallback* callback, bool show) override;
    void Terminate() override;
    bool RunProgress(unsigned long intervalMs, short percentStep, const _bstr_t& title) override;
    bool RunProgress(unsigned long intervalMs, unsigned long totalMs, const _bstr_t& title) override;
    long StopProgress(bool pumpMessages) override;
    long GetState() override;

private:
    void SetState(long state);
    void ThrowIfNotInitialized();
    bool StartRun(long state);
    _bstr_t GetTitle();
    void SetTitle(const _bstr_t& title);
    void Signal(short percent, bool show);
    void RunSteps();
    void RunTimed();
    void CloseEvents();
    unsigned ThreadProc();

    std::atomic<IDTMNotification*> m_sink;
    std::atomic<IProgressTickerCallback*> m_callback;
    std::atomic<unsigned long> m_totalMs;
    std::atomic<unsigned long> m_intervalMs;
    std::atomic<short> m_percentStep;
    // Guarded by the lock: a time-based request replaces it also while a run reads it.
    _bstr_t m_title;
    CUniqueEvent m_startEvent;
    CUniqueEvent m_stopEvent;
    CUniqueEvent m_terminateEvent;
    // Written under the lock; atomic because StopProgress polls it without the lock.
    std::atomic<long> m_state;
    // Set while no run is on (Ready or NotInitialized): what StopProgress waits for.
    CUniqueEvent m_idleEvent;
    CCriticalSection m_lock;
    CUniqueHandle m_thread;
    DWORD m_threadId;
    std::atomic<bool> m_show;
};
