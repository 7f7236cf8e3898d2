#pragma once
// What the dialog "Manual Find Stops" needs of the page that opened it: the page writes the step
// items for it and forwards each step's result to it as kManualStepResult (wParam the step, lParam
// the result code, 0 for success).
#include <windows.h>

constexpr UINT kManualStepResult = WM_USER + 1;

class IManualStops {
public:
    // The open dialog's window; null when it closes.
    virtual void SetWindow(HWND dialog) = 0;
    // Starts the device operation of that number.
    virtual void DoStep(int step) = 0;

protected:
    ~IManualStops() = default;
};
