#pragma once
// The DTM's own user-interface controls that are open in the frame, and the thread that tells
// them of results and state changes. Senders only queue; a single-threaded apartment of the
// manager's own calls each control's IUpdateUI::Update, marshalled into the control's apartment,
// so no sender ever waits for a control.
//
// Lock order: the manager lock before the notification queue's own locks. The notification
// thread never takes the manager lock.
#include "foundation/CriticalSection.h"
#include "dtmbase/Notification.h"
#include "foundation/WorkerQueue.h"

#include <windows.h>
#include <comutil.h>

#include <list>
#include <memory>
#include <vector>

#include "Fdt100.h"

class CCloseRequestGate;
class IContainerServices;
class IDTMNotification;
class IFunction;
class _RegisteredUserControl;

class CUIManager {
public:
    CUIManager();
    // Shutdown does the wind-down; a notification thread still running is stopped here only so
    // that it cannot outlive its queue.
    virtual ~CUIManager();
    CUIManager(const CUIManager&) = delete;
    CUIManager& operator=(const CUIManager&) = delete;

    // Neither is owned. Starts the notification thread; raises the queue's error when it cannot.
    void Initialize(IContainerServices* services, IDTMNotification* notification);

    // Raises 548 when the control cannot be put in the global interface table, neither as its
    // IUpdateUI nor as itself; nothing is registered then.
    void RegisterControl(const _bstr_t& progId, const _bstr_t& invokeId, IDtmActiveXControl* control);
    // The invoke id is compared ignoring case; an unknown one does nothing.
    void UnregisterControl(const _bstr_t& invokeId);

    // Queue one notification for every registered control (nothing once shutting down).
    void NotifyAll(long code, const _bstr_t& text);
    // The same for the first control registered under exactly that ProgID.
    void NotifyControl(const _bstr_t& progId, long code, const _bstr_t& text);

    // Some open control registered under exactly that ProgID (case-sensitive).
    bool IsControlRegistered(const _bstr_t& progId);
    bool HasOpenControls();

    // Asks the frame to open the control of a user-interface function; false without container
    // services, when the frame refuses or on any failure (logged).
    bool OpenActiveXRequest(IFunction* function);
    // Asks the frame from a thread of its own to close one control; true as soon as that thread
    // runs, before the frame has answered. False once shutting down.
    bool CloseRequest(const _bstr_t& invokeId);
    // Asks the frame to close every open control and waits a little (100 ms) for them to go.
    void CloseAll();
    // The final wind-down, once: drops queued notifications, waits for the close requests under
    // way (dropping those that have not reached the frame), closes the controls and stops the
    // notification thread.
    void Shutdown();

private:
    // The first record whose ProgID equals progId exactly, or null; call under the manager lock.
    _RegisteredUserControl* FindControlByProgId(const _bstr_t& progId);
    void QueueNotification(const _RegisteredUserControl& record, long code, const _bstr_t& text);
    // Drops the queued notifications of one control (cookie 0: of all).
    void RemoveNotifications(DWORD cookie);
    void DestroyControl(_RegisteredUserControl* record);
    void GetInvokeIds(std::vector<_bstr_t>& invokeIds);
    void OnNotification(_Notification* item);

    // Keeps the caller's messages flowing while it waits at most 100 ms for done() to hold.
    template <class Done>
    static void WaitBriefly(Done done);

    IContainerServices* m_services;
    // Shared with the close requests, which may outlive the manager.
    std::shared_ptr<CCloseRequestGate> m_closeGate;
    IDTMNotification* m_notification;
    std::list<_RegisteredUserControl*> m_controls;
    CCriticalSection m_lock;
    Threading::CWorkerQueue<CUIManager, _Notification> m_worker;
    bool m_shuttingDown;
    unsigned long m_openControls;
};
