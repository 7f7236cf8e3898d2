#pragma once
// The receiver of the message decoupler: requests that must reach the frame from the message
// loop rather than from inside a frame call.
#include <windows.h>

class IDecoupledMessages {
public:
    virtual ~IDecoupledMessages() = default;

    // A deferred request (WM_APP+100: close a control).
    virtual void OnDecoupledMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // The deferred end of the DTM (WM_APP+99).
    virtual void AsynchronousReleaseDTM() = 0;
};
