#pragma once
// A hidden window on the frame's thread through which the DTM defers work to the frame's message
// loop, so that it runs after the frame call that asked for it has returned: the asynchronous
// release of the DTM (WM_APP+99) and a control's decoupled close request (WM_APP+100, whose
// first parameter is a heap copy of the control's invoke id).
//
// The decoupler is created with new and deletes itself after its window's last message, right
// after it told its receiver to release the DTM.
#include "dtmbase/IDecoupledMessages.h"
#include "platform/win/WindowImplSafe.h"

#include <comutil.h>

class CMessageDecoupler : public CWindowImplSafe<CMessageDecoupler> {
public:
    static const UINT AsynchronousReleaseMessage = WM_APP + 99;
    static const UINT DecoupledCloseMessage = WM_APP + 100;

    CMessageDecoupler();

    BOOL ProcessWindowMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD messageMapId) override;
    // Does not destroy the window.
    ~CMessageDecoupler() override;
    void OnFinalMessage(HWND hWnd) override;

    // Creates the hidden top-level window, then keeps the receiver (not owned). False when the
    // window could not be created.
    bool Create(IDecoupledMessages* callback);
    // Returns at once; the release follows from the message loop.
    void PostAsynchronousRelease();
    // Posts WM_APP+100 with a heap copy of the invoke id that the receiver takes over with
    // TakeCloseRequest. False when the message could not be posted; the copy is freed then.
    // Any thread may call it.
    bool PostCloseRequest(const _bstr_t& invokeId);
    // The receiver's side of WM_APP+100: the invoke id, with the heap copy freed.
    static _bstr_t TakeCloseRequest(WPARAM wParam);

private:
    LRESULT OnAsynchronousRelease();
    LRESULT OnDecoupledMessage(UINT message, WPARAM wParam, LPARAM lParam);

    IDecoupledMessages* m_callback;
};
