/*
 * Owns the life of the one implementation object and forwards nearly all calls to it. Initialize
 * creates the decoupler window and then the implementation; Terminate deletes the implementation,
 * reached either from the asynchronous release or from ReleaseUnstarted. A null m_impl is the
 * shared sign that the DTM has not started or has ended: calls through Impl then raise, while
 * notifications and the interface getters check the pointer themselves and do nothing or return
 * null. The reference in m_self keeps the COM object alive in between, and each ending gives it up
 * as its last step. The hooks are defaults for a device class to override.
 */
#include "dtmbase/DTMBase.h"

#include "dtmbase/DTMBaseImpl.h"
#include "dtmbase/DTMInformationDocumentImpl.h"
#include "dtmbase/DTMStateMachine.h"
#include "dtmbase/ICommunicationFactory.h"
#include "dtmbase/MessageDecoupler.h"
#include "dtmbase/PersistenceManager.h"
#include "dtmbase/UIManager.h"
#include "foundation/BaseException.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/LogTag.h"
#include "foundation/Logger.h"

CDTMBase::CDTMBase(ICommunicationFactory& communication)
    : m_communication(communication), m_impl(nullptr), m_selfInterface(nullptr), m_decoupler(nullptr)
{
}

CDTMBase::~CDTMBase()
{
    // The tag hook belongs to the device class, which is already gone.
    GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, _bstr_t(L""), _bstr_t(L"CDTMBase::~CDTMBase"), _bstr_t(L""),
                     _bstr_t(L""));
    // Never held here: a held reference keeps the COM object from its destruction.
    m_self.Release();
}

// The one place where a missing implementation turns into an exception. The caller passes its own
// name so that the error names the refused method and not this helper.
CDTMBaseImpl& CDTMBase::Impl(const wchar_t* function)
{
    if (!m_impl)
        throw CBaseException(CODE_SITE(function), ErrorCode::NotInitialized, _bstr_t(L""));
    return *m_impl;
}

// Sets up in dependency order: window, logger configuration, implementation. Only the first
// guarded block decides the result; on failure everything made so far is taken down again before
// false is returned.
bool CDTMBase::Initialize(HINSTANCE module, CComPtr<IDtm> self)
{
    // A raw copy, so it adds no lasting reference. A counted one here would keep the COM object
    // from ever reaching its final release if no frame starts the DTM.
    m_selfInterface = self;
    m_decoupler = new CMessageDecoupler();
    bool ready = false;
    if (m_decoupler->Create(this)) {
        ready = GuardBody(L"CDTMBase::Initialize", __FILE__, __LINE__, [&] {
            // Comes first so that the device's logger settings are in place before the
            // implementation is built and starts its own steps.
            GetLoggerConfiguration();
            // The member is assigned before the implementation's Initialize runs, because that
            // call receives this object and anything it calls back through Impl must already find
            // the pointer.
            m_impl = new CDTMBaseImpl(m_communication);
            m_impl->Initialize(this, module, m_decoupler);
        });
        if (ready) {
            // A guard of its own: a failure while setting the starting language does not touch
            // ready, so the DTM still counts as started. The device's hook runs before the
            // implementation takes over the language.
            GuardBody(L"CDTMBase::Initialize", __FILE__, __LINE__, [&] {
                OnLanguageChanged(_bstr_t(L"1033"));
                m_impl->SetLanguage(_bstr_t(L"1033"));
            });
        }
    } else {
        GuardBody(L"CDTMBase::Initialize", __FILE__, __LINE__, [&] {
            GetLogger()->Log(LOG_LEVEL_ERROR, TagForLog(), CODE_SITE(L"CDTMBase::Initialize"),
                             _bstr_t(L"The message window could not be created"), _bstr_t(L""));
        });
    }
    GuardBody(L"CDTMBase::Initialize", __FILE__, __LINE__, [&] {
        GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, TagForLog(), _bstr_t(L"CDTMBase::Initialize"), _bstr_t(L""),
                         _bstr_t(L""));
    });
    if (!ready)
        AbandonInitialization();
    return ready;
}

void CDTMBase::AbandonInitialization()
{
    // CDTMBaseImpl::Initialize has undone its own steps; what is left is the object itself and
    // the window, which must not start a release of a DTM that never started.
    delete m_impl;
    // Must be null before the window goes: destroying the window can lead to
    // AsynchronousReleaseDTM, which stops at a null m_impl and so ends nothing a second time.
    m_impl = nullptr;
    DestroyDecoupler();
    m_self.Release();
    m_selfInterface = nullptr;
}

void CDTMBase::DestroyDecoupler()
{
    // Works on a local copy with the member already cleared, so a call that comes back in during
    // DestroyWindow finds no decoupler and cannot destroy it twice. Without a window nothing would
    // trigger the self-deletion, hence the plain delete in the other branch.
    CMessageDecoupler* decoupler = m_decoupler;
    m_decoupler = nullptr;
    if (decoupler) {
        if (decoupler->GetHandle())
            decoupler->DestroyWindow();  // the decoupler deletes itself with its window
        else
            delete decoupler;
    }
}

// The assignment to the smart pointer is what adds the reference. Calling it again changes
// nothing, since m_self is then set, and after the end there is no implementation left to keep
// alive.
void CDTMBase::HoldSelf()
{
    if (!m_self && m_impl)
        m_self = m_selfInterface;
}

void CDTMBase::ReleaseUnstarted()
{
    TraceEntry(L"CDTMBase::ReleaseUnstarted", __FILE__, __LINE__);
    // After the asynchronous release, or a failed start, nothing is left to end.
    if (!m_impl)
        return;
    // Terminate before DestroyDecoupler: with m_impl already null, the window's end is not taken
    // for an asynchronous release.
    Terminate();
    DestroyDecoupler();
    m_selfInterface = nullptr;
}

// Works by handing over one reference. With the count at 1, held by m_self, the DTM is ended,
// Detach empties m_self and leaves the count at 1, and true tells the caller to bring it to 0.
// False means that the count is not the caller's to touch.
bool CDTMBase::EndSelfHoldAtLastRelease()
{
    // The second test catches nested calls: ending the DTM may take and drop references to the
    // object, and each drop back to one would otherwise begin the ending anew.
    if (!m_self || m_endingAtLastRelease)
        return false;
    bool releasing = false;
    // Zombie marks a release already on its way, and EndAfterPrepare will then drop the reference.
    // With no implementation, releasing stays false and the hold is ended here.
    GuardBody(L"CDTMBase::EndSelfHoldAtLastRelease", __FILE__, __LINE__,
              [&] { releasing = m_impl && m_impl->GetState() == DtmState::Zombie; });
    if (releasing)
        return false;
    TraceEntry(L"CDTMBase::EndSelfHoldAtLastRelease", __FILE__, __LINE__);
    m_endingAtLastRelease = true;
    ReleaseUnstarted();
    // Detach and not Release: a release at this point could destroy this object while the method
    // still has a member to write.
    m_self.Detach();
    m_endingAtLastRelease = false;
    return true;
}

void CDTMBase::Terminate()
{
    TraceEntry(L"CDTMBase::Terminate", __FILE__, __LINE__);
    GuardBody(L"CDTMBase::Terminate", __FILE__, __LINE__, [&] {
        if (m_impl) {
            // The implementation ends its work while m_impl is still set, so notifications it
            // sends on the way still get through. A second Terminate finds null and does nothing.
            m_impl->Terminate();
            delete m_impl;
            m_impl = nullptr;
        }
    });
}

void CDTMBase::SetFdtVersion(unsigned long version) { Impl(L"CDTMBase::SetFdtVersion").SetFdtVersion(version); }

// This and the next getters return the address of a part of the implementation, so the result is
// not null, but it must not be kept beyond Terminate.
CUIManager* CDTMBase::GetUIManager() { return &Impl(L"CDTMBase::GetUIManager").GetUIManager(); }

CFunctionManagerImpl* CDTMBase::GetFunctionManager()
{
    return &Impl(L"CDTMBase::GetFunctionManager").GetFunctionManager();
}

CPersistenceManager* CDTMBase::GetPersistenceManager()
{
    return &Impl(L"CDTMBase::GetPersistenceManager").GetPersistenceManager();
}

CDeviceType* CDTMBase::GetDeviceType() { return &Impl(L"CDTMBase::GetDeviceType").GetDeviceType(); }

void CDTMBase::RegisterLibraryNotification(long kind, bool enable)
{
    Impl(L"CDTMBase::RegisterLibraryNotification").RegisterLibraryNotification(kind, enable);
}

// Takes the first source that yields text: the kept document, then the device's template, then a
// document built here and filled by the device's hook. Empty text means "none" at each stage, so
// an empty result is not really kept and the next call tries again.
_bstr_t CDTMBase::GetInformationDocument()
{
    CDTMBaseImpl& impl = Impl(L"CDTMBase::GetInformationDocument");
    _bstr_t text = impl.GetInformationXML();
    if (text.length() != 0)
        return text;
    text = GetInformationTemplate();
    if (text.length() == 0) {
        CDTMInformationDocumentImpl document;
        document.SetDTMStatus(this);
        FillInformationDocument(document);
        text = document.GetXML();
    }
    impl.SetInformationXML(text);
    return text;
}

// --- the end of the DTM, from the frame's message loop ---

void CDTMBase::AsynchronousReleaseDTM()
{
    TraceEntry(L"CDTMBase::AsynchronousReleaseDTM", __FILE__, __LINE__);
    // The window also goes when a start failed; there is no DTM to release then.
    if (!m_impl)
        return;
    // Cleared first so that no later DestroyDecoupler reaches for a window that is already going.
    m_decoupler = nullptr;  // it deletes itself after this call
    // Inside a control's unregistration (its wait dispatched this message) the release runs once
    // that call is done.
    if (m_unregistering > 0) {
        // Only noted here. With m_unregistering at 1, m_impl and m_self stay as they are, and the
        // unregistration can return into objects that still exist.
        m_releaseDeferred = true;
        return;
    }
    EndAfterPrepare();
}

void CDTMBase::EndAfterPrepare()
{
    // Has to precede Terminate: the signal travels through m_impl and would be dropped once that
    // is null.
    SignalPreparedToRelease();
    Terminate();
    // Last: when the frame has already let go, this destroys the COM object and this object.
    CComPtr<IDtm> self;
    // The reference moves to the local without being counted, and m_self is empty from here on. It
    // is released when the local goes out of scope, after the last use of a member.
    self.Attach(m_self.Detach());
}

void CDTMBase::OnDecoupledMessage(UINT message, WPARAM wParam, LPARAM)
{
    if (message != CMessageDecoupler::DecoupledCloseMessage)
        return;
    // The id is taken from the message even when the implementation is gone; only the request
    // itself depends on m_impl.
    const _bstr_t invokeId = CMessageDecoupler::TakeCloseRequest(wParam);
    // Passes false because the message has already brought the request out of the original call,
    // so it need not be decoupled again.
    if (m_impl)
        m_impl->CloseActiveXRequest(invokeId, false);
}

// --- IDTMNotification: a notification after the end is dropped ---

void CDTMBase::SignalParameterChanged()
{
    if (m_impl)
        m_impl->SignalParameterChanged();
}

// Without an implementation the answer is false, the same as for a save request that was refused.
bool CDTMBase::SignalSaveRequest() { return m_impl && m_impl->SignalSaveRequest(); }

void CDTMBase::SignalFunctionChanged()
{
    if (m_impl)
        m_impl->SignalFunctionChanged();
}

void CDTMBase::SignalFunctionFinished(const _bstr_t& invokeId, bool success)
{
    if (m_impl)
        m_impl->SignalFunctionFinished(invokeId, success);
}

void CDTMBase::SingalApplicationClosed(const _bstr_t& invokeId)
{
    if (m_impl)
        m_impl->SingalApplicationClosed(invokeId);
}

void CDTMBase::SignalPreparedToRelease()
{
    if (m_impl)
        m_impl->SignalPreparedToRelease();
}

void CDTMBase::SignalScanResponse(const _bstr_t& invokeId, const _bstr_t& response)
{
    if (m_impl)
        m_impl->SignalScanResponse(invokeId, response);
}

void CDTMBase::SignalError(const _bstr_t& message)
{
    if (m_impl)
        m_impl->SignalError(message);
}

void CDTMBase::SignalOnlineStateChanged(bool online)
{
    if (m_impl)
        m_impl->SignalOnlineStateChanged(online);
}

void CDTMBase::SignalPreparedToReleaseCommunication()
{
    if (m_impl)
        m_impl->SignalPreparedToReleaseCommunication();
}

void CDTMBase::SignalProgress(const _bstr_t& title, short percentage, bool show)
{
    if (m_impl)
        m_impl->SignalProgress(title, percentage, show);
}

void CDTMBase::SignalUploadFinished(const _bstr_t& invokeId, bool success)
{
    if (m_impl)
        m_impl->SignalUploadFinished(invokeId, success);
}

void CDTMBase::SignalDownloadFinished(const _bstr_t& invokeId, bool success)
{
    if (m_impl)
        m_impl->SignalDownloadFinished(invokeId, success);
}

void CDTMBase::SignalPrint(unsigned long functionId, bool check)
{
    if (m_impl)
        m_impl->SignalPrint(functionId, check);
}

// As with the save request, false covers both a refusal and a DTM that has ended.
bool CDTMBase::SignalAuditTrailTransaction(bool start) { return m_impl && m_impl->SignalAuditTrailTransaction(start); }

void CDTMBase::SignalAuditTrailEvent(const _bstr_t& eventDocument)
{
    if (m_impl)
        m_impl->SignalAuditTrailEvent(eventDocument);
}

void CDTMBase::SignalExplorerEvent1(const _bstr_t& text1, const _bstr_t& text2)
{
    if (m_impl)
        m_impl->SignalExplorerEvent1(text1, text2);
}

void CDTMBase::SignalExplorerEvent2(const _bstr_t& text1, const _bstr_t& text2)
{
    if (m_impl)
        m_impl->SignalExplorerEvent2(text1, text2);
}

void CDTMBase::SignalExplorerEvent3(const _bstr_t& text1, const _bstr_t& text2)
{
    if (m_impl)
        m_impl->SignalExplorerEvent3(text1, text2);
}

// --- IContainerServices: 528 once the implementation is gone ---

bool CDTMBase::OpenActiveXRequest(const _bstr_t& functionCall)
{
    return Impl(L"CDTMBase::OpenActiveXRequest").OpenActiveXRequest(functionCall);
}

// Raises after the end, unlike the notifications above: the caller asked for something to be done
// and would otherwise take silence for an answer.
bool CDTMBase::CloseActiveXRequest(const _bstr_t& invokeId, bool decoupled)
{
    return Impl(L"CDTMBase::CloseActiveXRequest").CloseActiveXRequest(invokeId, decoupled);
}

bool CDTMBase::LockDataSet() { return Impl(L"CDTMBase::LockDataSet").LockDataSet(); }

bool CDTMBase::UnlockDataSet() { return Impl(L"CDTMBase::UnlockDataSet").UnlockDataSet(); }

CComPtr<IDtm> CDTMBase::GetDTMForSystemTag(const _bstr_t& systemTag)
{
    return Impl(L"CDTMBase::GetDTMForSystemTag").GetDTMForSystemTag(systemTag);
}

void CDTMBase::ReleaseDTMForSystemTag(const _bstr_t& systemTag)
{
    Impl(L"CDTMBase::ReleaseDTMForSystemTag").ReleaseDTMForSystemTag(systemTag);
}

bool CDTMBase::IsProtocolRequired(const _bstr_t& systemTag, const _bstr_t& protocolId)
{
    return Impl(L"CDTMBase::IsProtocolRequired").IsProtocolRequired(systemTag, protocolId);
}

void CDTMBase::GetLinkedDTMs(const _bstr_t& text1, const _bstr_t& text2, std::vector<_bstr_t>& systemTags)
{
    Impl(L"CDTMBase::GetLinkedDTMs").GetLinkedDTMs(text1, text2, systemTags);
}

_bstr_t CDTMBase::UserDialog(const _bstr_t& userMessage) { return Impl(L"CDTMBase::UserDialog").UserDialog(userMessage); }

CComPtr<IFdtContainer> CDTMBase::GetFdtContainer()
{
    // Returns null instead of raising, because this method also serves IFdtInterfaceAccess, whose
    // getters all report a missing implementation that way.
    return m_impl ? m_impl->GetFdtContainer() : CComPtr<IFdtContainer>();
}

void CDTMBase::GetChildren(const _bstr_t& channelName, std::vector<_bstr_t>& children)
{
    Impl(L"CDTMBase::GetChildren").GetChildren(channelName, children);
}

void CDTMBase::DeleteChild(const _bstr_t& channelName, const _bstr_t& child)
{
    Impl(L"CDTMBase::DeleteChild").DeleteChild(channelName, child);
}

_bstr_t CDTMBase::CreateChild(const _bstr_t& channelName, const _bstr_t& child)
{
    return Impl(L"CDTMBase::CreateChild").CreateChild(channelName, child);
}

// --- IDTMStatus ---

void CDTMBase::SetState(unsigned long newState, bool force, const _bstr_t& reason)
{
    Impl(L"CDTMBase::SetState").SetState(newState, force, reason);
}

void CDTMBase::SetDataSetState(unsigned long dataSetState)
{
    Impl(L"CDTMBase::SetDataSetState").SetDataSetState(dataSetState);
}

void CDTMBase::SetIsCommunicating(bool communicating)
{
    Impl(L"CDTMBase::SetIsCommunicating").SetIsCommunicating(communicating);
}

unsigned long CDTMBase::GetState() { return Impl(L"CDTMBase::GetState").GetState(); }

unsigned long CDTMBase::GetDataSetState() { return Impl(L"CDTMBase::GetDataSetState").GetDataSetState(); }

void CDTMBase::VerifyOutgoingCondition(unsigned long frameCondition)
{
    Impl(L"CDTMBase::VerifyOutgoingCondition").VerifyOutgoingCondition(frameCondition);
}

// The conditions of the method bodies arrive here too, through VerifyBodyCondition. A body that
// runs after the end is therefore refused by Impl before any state is looked at.
void CDTMBase::VerifyCondition(unsigned long dtmCondition)
{
    Impl(L"CDTMBase::VerifyCondition").VerifyCondition(dtmCondition);
}

bool CDTMBase::GetFlag() { return Impl(L"CDTMBase::GetFlag").GetFlag(); }

void CDTMBase::SetFlag(bool busy) { Impl(L"CDTMBase::SetFlag").SetFlag(busy); }

_bstr_t CDTMBase::GetSystemTag() { return Impl(L"CDTMBase::GetSystemTag").GetSystemTag(); }

bool CDTMBase::IsPrivateDialogEnabled() { return Impl(L"CDTMBase::IsPrivateDialogEnabled").IsPrivateDialogEnabled(); }

// Stores the permission and answers nothing; IsPrivateDialogEnabled is the question that goes with
// it.
void CDTMBase::CanOpenPrivateDialog(bool enabled)
{
    Impl(L"CDTMBase::CanOpenPrivateDialog").CanOpenPrivateDialog(enabled);
}

unsigned long CDTMBase::GetFdtVersion() { return Impl(L"CDTMBase::GetFdtVersion").GetFdtVersion(); }

_bstr_t CDTMBase::GetSystemGuiLabel() { return Impl(L"CDTMBase::GetSystemGuiLabel").GetSystemGuiLabel(); }

void CDTMBase::SetSystemGuiLabel(const _bstr_t& label) { Impl(L"CDTMBase::SetSystemGuiLabel").SetSystemGuiLabel(label); }

void CDTMBase::SetIsModifiedInDevice(bool modified)
{
    Impl(L"CDTMBase::SetIsModifiedInDevice").SetIsModifiedInDevice(modified);
}

bool CDTMBase::IsModifiedInDevice() { return Impl(L"CDTMBase::IsModifiedInDevice").IsModifiedInDevice(); }

_bstr_t CDTMBase::GetLanguage() { return Impl(L"CDTMBase::GetLanguage").GetLanguage(); }

// --- IDTMBaseCallback defaults ---

void CDTMBase::OnLanguageChanged(const _bstr_t&) {}

// A device class that does not override this supports no device type at all.
bool CDTMBase::IsDeviceTypeSupported(CDeviceType&) { return false; }

_bstr_t CDTMBase::GetVersionInfo() { return _bstr_t(L""); }

void CDTMBase::FillInformationDocument(CDTMInformationDocumentImpl&) {}

// Empty text sends GetInformationDocument on to build the document through
// FillInformationDocument, so a device class needs to supply only one of the two.
_bstr_t CDTMBase::GetInformationTemplate() { return _bstr_t(L""); }

// Tolerates a null pointer; otherwise the caller gets GUID_NULL, so the output is defined even
// without an override.
void CDTMBase::GetClassID(CLSID* classId)
{
    if (classId)
        *classId = GUID_NULL;
}

void CDTMBase::InitializeDataSet(CDeviceType&) {}

// Also the tag in the log entries of the method bodies, through BodyTag, so it must give usable
// text at any time.
_bstr_t CDTMBase::GetTag() { return _bstr_t(kTagNotAvailable); }

// This hook and the release and delete hooks below agree by default, so a device class overrides
// them only to do work or to refuse.
bool CDTMBase::OnSetCommunication() { return true; }

bool CDTMBase::OnPrepareToReleaseCommunication(bool&) { return true; }

bool CDTMBase::OnReleaseCommunication() { return true; }

bool CDTMBase::OnPrepareToRelease() { return true; }

bool CDTMBase::OnPrepareToDelete() { return true; }

// The default runs no function and says so in both outputs: reportsItself is written explicitly,
// so the caller never reads a leftover value.
bool CDTMBase::OnExecuteFunction(unsigned long, const _bstr_t&, _bstr_t&, bool& reportsItself)
{
    reportsItself = false;
    return false;
}

void CDTMBase::GetBusInformation(CDTMParameterDocumentImpl&) {}

// False by default, unlike SetItem, which accepts a value and ignores it.
bool CDTMBase::SetBusInformation(CDTMParameterDocumentImpl&) { return false; }

void CDTMBase::OnLibraryNotification(long) {}

void CDTMBase::ModifyFunctionsDocument(CComPtr<IXMLDOMDocument2>, long) {}

void CDTMBase::GetItem(const _bstr_t&, _variant_t&) {}

bool CDTMBase::SetItem(const _bstr_t&, const _variant_t&) { return true; }

void CDTMBase::OnChildParameterChanged(const _bstr_t&) {}

_bstr_t CDTMBase::GetDeviceIdentificationInformation(CDeviceType&, const _bstr_t&) { return _bstr_t(L""); }

// --- IFdtInterfaceAccess ---

CComPtr<IFdtCommunication> CDTMBase::GetFdtCommunication()
{
    return m_impl ? m_impl->GetFdtCommunication() : CComPtr<IFdtCommunication>();
}

CComPtr<IDtmEvents> CDTMBase::GetDtmEvents() { return m_impl ? m_impl->GetDtmEvents() : CComPtr<IDtmEvents>(); }

CComPtr<IDtmEvents2> CDTMBase::GetDtmEvents2() { return m_impl ? m_impl->GetDtmEvents2() : CComPtr<IDtmEvents2>(); }

CComPtr<IScanResponseEvents> CDTMBase::GetScanResponseEvents()
{
    return m_impl ? m_impl->GetScanResponseEvents() : CComPtr<IScanResponseEvents>();
}

CComPtr<IDtmAuditTrailEvents> CDTMBase::GetDtmAuditTrailEvents()
{
    return m_impl ? m_impl->GetDtmAuditTrailEvents() : CComPtr<IDtmAuditTrailEvents>();
}

// --- IChannelAdministration ---

void CDTMBase::RegisterChannel(const _bstr_t& channelName, CComPtr<IFdtChannel> channel)
{
    Impl(L"CDTMBase::RegisterChannel").RegisterChannel(channelName, channel);
}

// Goes straight to the factory and not through Impl, so it does not depend on the implementation
// being there; it relies on the factory outliving this object.
CComPtr<IFdtChannel> CDTMBase::CreateChannel(unsigned long channelModes, IChannelOwner* owner,
                                             IChannelRequestHandler* requestHandler, IChannelHandler* channelHandler,
                                             void* requestContext)
{
    return m_communication.CreateChannel(channelModes, owner, requestHandler, channelHandler, requestContext);
}

CComPtr<IChannelDictionary> CDTMBase::GetChannelDictionary()
{
    return m_impl ? m_impl->GetChannelDictionary() : CComPtr<IChannelDictionary>();
}

// Silent after the end, when the dictionary getter above returns null anyway.
void CDTMBase::ResetChannelDictionary()
{
    if (m_impl)
        m_impl->ResetChannelDictionary();
}
