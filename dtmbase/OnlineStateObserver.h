#pragma once
// Turns the DTM's moves between the communication states into notices: to the frame in the form
// its FDT version asks for (IDtmEvents::OnOnlineStateChanged under FDT 1.2, a DTMStateSchema
// state-transition document through IDtmEvents2 under FDT 1.2.1), and to the DTM's own open
// controls as a "<DTMInfo state='...' />" text with update code 1.
#include "dtmbase/IStateObserver.h"

#include <windows.h>
#include <comutil.h>

#include <functional>

#include "Fdt100.h"

class CStateTracker;
class IContainerServices;
class IDTMStatus;
class CUIManager;

class COnlineStateObserver : public IStateObserver {
public:
    COnlineStateObserver();
    // Does not unregister: Terminate runs first.
    ~COnlineStateObserver() override;

    // None is owned; all stay valid until Terminate. Registers for Online, CommunicationSet,
    // GoingOffline, GoingOnline and Configured.
    void Initialize(CStateTracker* tracker, IContainerServices* services, IDTMStatus* status, CUIManager* uiManager);
    void Terminate();
    // How the frame's notices are sent (the DTM's notice queue); call answers the frame's HRESULT.
    // Without a sender they are made on the thread that moved the state.
    typedef std::function<void(const wchar_t* function, std::function<HRESULT(IFdtContainer&)> call)> NoticeSender;
    void SetNoticeSender(NoticeSender sender) { m_sender = std::move(sender); }

    // A move into or out of Configured is never reported to the frame; the controls hear of
    // every move.
    void OnStateChanged(unsigned long previousState, unsigned long newState, const _bstr_t& reason) override;

    // The state-transition document; the first fdt:CommunicationError of the reason, if any, goes
    // at the end of DtmStateTransition.
    _bstr_t MakeTransitionDocument(unsigned long previousState, unsigned long newState, const _bstr_t& reason);
    // The fdt:dtmStateMachine text of a communication state; empty for any other state.
    static _bstr_t GetOnlineStateText(unsigned long state);

    // The notices to the frame; neither raises: a failure is logged and the state change goes on.
    void UseIDtmEvents(unsigned long previousState, unsigned long newState);
    void UseIDtmEvents2(unsigned long previousState, unsigned long newState, const _bstr_t& reason);

private:
    void LogFailure(const _bstr_t& location, HRESULT hr);
    void Send(const wchar_t* function, std::function<HRESULT(IFdtContainer&)> call);
    _bstr_t GetTag();

    IContainerServices* m_services;
    CStateTracker* m_tracker;
    IDTMStatus* m_status;
    CUIManager* m_uiManager;
    unsigned long m_registrations[5];
    NoticeSender m_sender;
};
