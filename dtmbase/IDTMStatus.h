#pragma once
// The DTM's state and status values, and the checks of what may run in the current state.
#include <windows.h>
#include <comutil.h>

class IDTMStatus {
public:
    virtual ~IDTMStatus() = default;

    // Moves the state machine; a move to the current state does nothing. A transition that the
    // machine does not allow raises 518 unless forced. reason reaches the state observers (after
    // a communication abort it carries the frame's communication-error document).
    virtual void SetState(unsigned long newState, bool force, const _bstr_t& reason) = 0;
    // 0 default, 1 validModified, 2 invalidModified, 3 allDataLoaded.
    virtual void SetDataSetState(unsigned long dataSetState) = 0;
    virtual void SetIsCommunicating(bool communicating) = 0;
    // 0 Up to 11 Zombie.
    virtual unsigned long GetState() = 0;
    virtual unsigned long GetDataSetState() = 0;
    // Raises 525 when the DTM may not call the frame that way now (frame condition 0 to 29).
    virtual void VerifyOutgoingCondition(unsigned long frameCondition) = 0;
    // Raises 525 when the current state does not allow the DTM condition (0 to 57).
    virtual void VerifyCondition(unsigned long dtmCondition) = 0;
    // The busy mark: while set, the release and delete methods are refused.
    virtual bool GetFlag() = 0;
    virtual void SetFlag(bool busy) = 0;
    // The device tag that every log entry of the DTM base carries as its context.
    virtual _bstr_t GetTag() = 0;
    virtual _bstr_t GetSystemTag() = 0;
    virtual _bstr_t GetVersionInfo() = 0;
    virtual bool IsPrivateDialogEnabled() = 0;
    virtual void CanOpenPrivateDialog(bool enabled) = 0;
    // 0 FDT 1.2, 1 FDT 1.2.1.
    virtual unsigned long GetFdtVersion() = 0;
    virtual _bstr_t GetSystemGuiLabel() = 0;
    virtual void SetSystemGuiLabel(const _bstr_t& label) = 0;
    virtual void SetIsModifiedInDevice(bool modified) = 0;
    virtual bool IsModifiedInDevice() = 0;
    // Decimal LCID text, "1033" after start.
    virtual _bstr_t GetLanguage() = 0;
};
