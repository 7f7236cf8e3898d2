// The DTM's state and status values, and the checks of what may run in the current state. The
// setters tell every registered user interface of a changed value with a one-attribute DTMInfo.
#include "dtmbase/DTMBaseImpl.h"

#include "dtmbase/DTMStateMachine.h"
#include "dtmbase/FdtEnumerations.h"
#include "dtmbase/FdtVersionExtenderBase.h"
#include "dtmbase/IDTMBaseCallback.h"
#include "dtmbase/PersistenceManager.h"
#include "dtmbase/UIManager.h"
#include "foundation/AutoLock.h"
#include "foundation/BaseException.h"
#include "foundation/CatchConvention.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/LogTag.h"
#include "foundation/SourceLocation.h"

namespace {

// NotifyAll gets this code along with each status text; the setters below share it and differ only
// in the attribute they send.
const long StateDocumentCode = 1;

// The value goes between single quotes unescaped, so callers pass only flag digits or state names.
// For isCommunicating and 1 the result is an empty DTMInfo element with isCommunicating='1'.
_bstr_t StatusText(const wchar_t* attribute, const _bstr_t& value)
{
    // The leading _bstr_t makes each + a string concatenation; two plain wide literals could not
    // be added.
    return _bstr_t(L"<DTMInfo ") + attribute + L"='" + value + L"' />";
}

_bstr_t FlagText(bool value)
{
    return _bstr_t(value ? L"1" : L"0");
}

// Stores the value and answers whether it changed.
template <class T>
bool Exchange(CCriticalSection* lock, T& member, T value)
{
    // Compare and store share one lock, so when two threads set the same new value only one of
    // them is told it changed. The lock ends with this function, so callers notify without holding
    // it.
    CAutoLock guard(lock);
    const bool changed = member != value;
    member = value;
    return changed;
}

} // namespace

// Setting the current state again does nothing, whatever force and reason say.
void CDTMBaseImpl::SetState(unsigned long newState, bool force, const _bstr_t& reason)
{
    CatchAndRethrow(CODE_SITE(L"CDTMBaseImpl::SetState"), [&] {
        if (newState == m_stateMachine->GetState())
            return;
        m_stateMachine->SetState(newState, force, reason);
        // Sent only after the state machine has taken the new state; an exception from it skips
        // the notice.
        NotifyLibrary(LibraryNotificationStateChanged);
    });
}

void CDTMBaseImpl::SetDataSetState(unsigned long dataSetState)
{
    CatchAndRethrow(CODE_SITE(L"CDTMBaseImpl::SetDataSetState"), [&] {
        if (!Exchange(&m_statusLock, m_dataSetState, dataSetState))
            return;
        // Marked before the user interfaces are told, so an exception from a notification cannot
        // lose the mark.
        m_persistenceManager->SetModified();
        m_uiManager->NotifyAll(StateDocumentCode,
                               StatusText(L"dataSetState", DataSetStateToString(static_cast<long>(dataSetState))));
    });
}

// Unlike the data set state, this flag does not mark the persistent data as modified.
void CDTMBaseImpl::SetIsCommunicating(bool communicating)
{
    CatchAndRethrow(CODE_SITE(L"CDTMBaseImpl::SetIsCommunicating"), [&] {
        if (Exchange(&m_statusLock, m_communicating, communicating))
            m_uiManager->NotifyAll(StateDocumentCode, StatusText(L"isCommunicating", FlagText(communicating)));
    });
}

unsigned long CDTMBaseImpl::GetState()
{
    return m_stateMachine->GetState();
}

unsigned long CDTMBaseImpl::GetDataSetState()
{
    CAutoLock lock(&m_statusLock);
    return m_dataSetState;
}

// Asks the version extender, not the state machine, whether a call may go out in the current
// state. A refusal is thrown, so a caller that gets control back may go on.
void CDTMBaseImpl::VerifyOutgoingCondition(unsigned long frameCondition)
{
    // Before the extender exists the DTM runs as for an FDT 1.2 frame, which allows every call.
    CFdtVersionExtenderBase* extender = m_versionExtender;
    if (!extender || extender->VerifyCondition(frameCondition))
        return;
    throw CBaseException(CODE_SITE(L"CDTMBaseImpl::VerifyOutgoingCondition"), ErrorCode::StateMachine,
                         extender->GetConditionName(frameCondition) + L" [State:" +
                             CDTMStateMachine::GetStateName(GetState()) + L"]");
}

// Only asks and never changes the state. The exception names both the condition and the state that
// refused it.
void CDTMBaseImpl::VerifyCondition(unsigned long dtmCondition)
{
    if (m_stateMachine->VerifyCondition(dtmCondition))
        return;
    throw CBaseException(CODE_SITE(L"CDTMBaseImpl::VerifyCondition"), ErrorCode::StateMachine,
                         CDTMStateMachine::GetConditionName(dtmCondition) + L" [State:" +
                             CDTMStateMachine::GetStateName(GetState()) + L"]");
}

// RequireNotBusy reads this to hold off release and deletion.
bool CDTMBaseImpl::GetFlag()
{
    CAutoLock lock(&m_statusLock);
    return m_busy;
}

// A plain flag, not a counter: after two calls with true, a single false clears it.
void CDTMBaseImpl::SetFlag(bool busy)
{
    CAutoLock lock(&m_statusLock);
    m_busy = busy;
}

_bstr_t CDTMBaseImpl::GetTag()
{
    return m_hooks ? m_hooks->GetTag() : _bstr_t(kTagNotAvailable);
}

// An exception leaving a noexcept function would end the process, so the tag is read through
// ReadLogTag and not directly.
_bstr_t CDTMBaseImpl::TagForLog() noexcept
{
    return ReadLogTag([this] { return GetTag(); });
}

_bstr_t CDTMBaseImpl::GetSystemTag()
{
    return CopyUnderLock(m_systemTag);
}

// GetTag has a substitute text when there are no hooks; here their absence is an error.
_bstr_t CDTMBaseImpl::GetVersionInfo()
{
    if (!m_hooks)
        throw CBaseException(CODE_SITE(L"CDTMBaseImpl::GetVersionInfo"), ErrorCode::NotInitialized, _bstr_t(L""));
    return m_hooks->GetVersionInfo();
}

bool CDTMBaseImpl::IsPrivateDialogEnabled()
{
    CAutoLock lock(&m_statusLock);
    return m_privateDialogEnabled;
}

// A setter in spite of its name; an unchanged value sends neither the status nor the function
// signal.
void CDTMBaseImpl::CanOpenPrivateDialog(bool enabled)
{
    CatchAndRethrow(CODE_SITE(L"CDTMBaseImpl::CanOpenPrivateDialog"), [&] {
        if (!Exchange(&m_statusLock, m_privateDialogEnabled, enabled))
            return;
        m_uiManager->NotifyAll(StateDocumentCode, StatusText(L"isPrivateDialogEnabled", FlagText(enabled)));
        // The functions on offer depend on it.
        SignalFunctionChanged();
    });
}

// Without an extender the answer is FDT 1.2, in line with VerifyOutgoingCondition.
unsigned long CDTMBaseImpl::GetFdtVersion()
{
    CFdtVersionExtenderBase* extender = m_versionExtender;
    return extender ? extender->GetFdtVersion() : FdtVersion::Fdt_1_2;
}

_bstr_t CDTMBaseImpl::GetSystemGuiLabel()
{
    return CopyUnderLock(m_systemGuiLabel);
}

void CDTMBaseImpl::SetSystemGuiLabel(const _bstr_t& label)
{
    {
        // The inner block frees the lock before the library is notified, so a listener may read
        // the label from another thread.
        CAutoLock lock(&m_statusLock);
        m_systemGuiLabel = label;
    }
    // Sent even when the label is the same as before, since nothing is compared here.
    NotifyLibrary(LibraryNotificationSystemGuiLabelChanged);
}

void CDTMBaseImpl::SetIsModifiedInDevice(bool modified)
{
    CatchAndRethrow(CODE_SITE(L"CDTMBaseImpl::SetIsModifiedInDevice"), [&] {
        if (!Exchange(&m_statusLock, m_modifiedInDevice, modified))
            return;
        // The flag counts as a change of the persistent data, as the data set state does.
        m_persistenceManager->SetModified();
        m_uiManager->NotifyAll(StateDocumentCode, StatusText(L"modifiedInDevice", FlagText(modified)));
    });
}

bool CDTMBaseImpl::IsModifiedInDevice()
{
    CAutoLock lock(&m_statusLock);
    return m_modifiedInDevice;
}

// Hands out a copy made under the lock, so a later language change does not touch the caller's
// text.
_bstr_t CDTMBaseImpl::GetLanguage()
{
    return CopyUnderLock(m_language);
}
