#pragma once
// Message maps for the window layer. A map is one ProcessWindowMessage function built from entries
// that are tried in order. Each handler receives the handled flag set to TRUE; a handler that
// clears it lets the message go on to the later entries, to a chained map and finally to the
// window's default handling.
//
// Handler shapes:
//   message:       LRESULT OnX(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
//   command:       LRESULT OnX(WORD code, WORD id, HWND control, BOOL& handled)
//   notification:  LRESULT OnX(int id, NMHDR* header, BOOL& handled)
#include <windows.h>
#include <commctrl.h>

// Notifications handed back to the control that sent them ("reflected") arrive with OCM__BASE
// added; the OCM_ codes come with the system's control headers.
#include <olectl.h>

constexpr UINT OCM_BASE = OCM__BASE;

// Sends a control's notification back to the control (message + OCM_BASE). True when the message
// is one that names a sending control and that control answered it; result holds its answer.
BOOL ReflectNotification(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

#define BEGIN_MSG_MAP(cls)                                                                          \
public:                                                                                             \
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult, \
                              DWORD dwMsgMapID = 0) override                                        \
    {                                                                                               \
        (void)hWnd;                                                                                 \
        (void)lResult;                                                                              \
        BOOL bHandled = TRUE;                                                                       \
        (void)bHandled;                                                                             \
        switch (dwMsgMapID) {                                                                       \
        case 0:

// The same, for a class that adds a map without overriding a virtual one (a mixin chained in).
#define BEGIN_MSG_MAP_MIXIN(cls)                                                                    \
public:                                                                                             \
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult, \
                              DWORD dwMsgMapID = 0)                                                 \
    {                                                                                               \
        (void)hWnd;                                                                                 \
        (void)lResult;                                                                              \
        BOOL bHandled = TRUE;                                                                       \
        (void)bHandled;                                                                             \
        switch (dwMsgMapID) {                                                                       \
        case 0:

// One entry: when the condition holds, the call runs with the flag set; a kept flag ends the map.
#define MSG_MAP_ENTRY(condition, call) \
    if (condition) {                    \
        bHandled = TRUE;                \
        lResult = call;                 \
        if (bHandled)                   \
            return TRUE;                \
    }

#define MSG_MAP_COMMAND_CALL(func) func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled)
#define MSG_MAP_NOTIFY_CALL(func) func(static_cast<int>(wParam), reinterpret_cast<NMHDR*>(lParam), bHandled)

#define MESSAGE_HANDLER(msg, func) MSG_MAP_ENTRY(uMsg == (msg), func(uMsg, wParam, lParam, bHandled))
#define MESSAGE_RANGE_HANDLER(first, last, func) \
    MSG_MAP_ENTRY(uMsg >= (first) && uMsg <= (last), func(uMsg, wParam, lParam, bHandled))
#define COMMAND_HANDLER(id, code, func)                                                        \
    MSG_MAP_ENTRY(uMsg == WM_COMMAND && LOWORD(wParam) == (id) && HIWORD(wParam) == (code), \
                  MSG_MAP_COMMAND_CALL(func))
#define COMMAND_ID_HANDLER(id, func) \
    MSG_MAP_ENTRY(uMsg == WM_COMMAND && LOWORD(wParam) == (id), MSG_MAP_COMMAND_CALL(func))
#define COMMAND_CODE_HANDLER(code, func) \
    MSG_MAP_ENTRY(uMsg == WM_COMMAND && HIWORD(wParam) == (code), MSG_MAP_COMMAND_CALL(func))
#define NOTIFY_CODE_HANDLER(notifyCode, func)                                                                   \
    MSG_MAP_ENTRY(uMsg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(notifyCode), \
                  MSG_MAP_NOTIFY_CALL(func))
#define REFLECTED_COMMAND_CODE_HANDLER(code, func) \
    MSG_MAP_ENTRY(uMsg == OCM_COMMAND && HIWORD(wParam) == (code), MSG_MAP_COMMAND_CALL(func))
#define REFLECTED_NOTIFY_CODE_HANDLER(notifyCode, func)                                                          \
    MSG_MAP_ENTRY(uMsg == OCM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(notifyCode), \
                  MSG_MAP_NOTIFY_CALL(func))

// Another map (a base class's or a member's) gets the message next.
#define CHAIN_MSG_MAP(base)                                                            \
    if (base::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID))  \
        return TRUE;

#define CHAIN_MSG_MAP_MEMBER(member)                                                   \
    if ((member).ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID)) \
        return TRUE;

// Control notifications go back to the controls that sent them.
#define REFLECT_NOTIFICATIONS()                                              \
    if (ReflectNotification(hWnd, uMsg, wParam, lParam, lResult))           \
        return TRUE;

// A reflected notification that nobody handled gets the default window procedure's answer.
#define DEFAULT_REFLECTION_HANDLER()                                                       \
    if (uMsg >= OCM_BASE && uMsg < OCM_BASE + 0x400) {                                     \
        lResult = ::DefWindowProcW(hWnd, uMsg - OCM_BASE, wParam, lParam);                 \
        return TRUE;                                                                       \
    }

#define ALT_MSG_MAP(id) \
    break;              \
    case id:

#define END_MSG_MAP() \
    break;            \
    default:          \
        break;        \
        }             \
        return FALSE; \
        }
