#include "platform/win/MessageMap.h"

BOOL ReflectNotification(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    HWND control = nullptr;
    switch (message) {
    case WM_COMMAND:
        control = reinterpret_cast<HWND>(lParam);
        break;
    case WM_NOTIFY:
        control = lParam ? reinterpret_cast<NMHDR*>(lParam)->hwndFrom : nullptr;
        break;
    case WM_DRAWITEM:
        control = (wParam && lParam) ? reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem : nullptr;
        break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_HSCROLL:
    case WM_VSCROLL:
        control = reinterpret_cast<HWND>(lParam);
        break;
    default:
        return FALSE;
    }
    // Only our own children: a notification of a foreign window is not ours to send back.
    if (!control || !::IsWindow(control) || ::GetParent(control) != parent)
        return FALSE;
    result = ::SendMessageW(control, OCM_BASE + message, wParam, lParam);
    return TRUE;
}
