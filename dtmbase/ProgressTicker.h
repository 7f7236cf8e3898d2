#pragma once
// A made-up progress for long operations without one of their own: a thread of the ticker sends
// percentages with a title to the DTM's notification sink until the operation stops it.
#include "dtmbase/IDTMNotification.h"

#include <windows.h>
#include <comutil.h>

// Told once, on the ticker's thread, when a time-based run reaches its total time.
class IProgressTickerCallback {
public:
    virtual void OnProgressComplete() = 0;

protected:
    ~IProgressTickerCallback() = default;
};

class CProgressTicker {
public:
    enum State : long {
        TimeBasedRun = 0,
        StepBasedRun = 1,
        NotInitialized = 2,
        Ready = 3,
    };

    virtual ~CProgressTicker() = default;
    // Sink and callback are not owned; the callback may be null.
    virtual bool Initialize(IDTMNotification* sink, IProgressTickerCallback* callback, bool show) = 0;
    virtual void Terminate() = 0;
    // Adds percentStep every intervalMs, starting again after 100, until stopped. Pass the step as
    // a short and the total below as an unsigned long: the two runs differ only by that type.
    virtual bool RunProgress(unsigned long intervalMs, short percentStep, const _bstr_t& title) = 0;
    // Shows the elapsed part of totalMs every intervalMs.
    virtual bool RunProgress(unsigned long intervalMs, unsigned long totalMs, const _bstr_t& title) = 0;
    // Ends the run and returns the state once it is Ready (or NotInitialized).
    virtual long StopProgress(bool pumpMessages) = 0;
    virtual long GetState() = 0;
};

// A new ticker, owned by the caller, who deletes it after Terminate.
CProgressTicker* CreateProgressTicker();
