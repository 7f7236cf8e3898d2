// The bodies of IDtm and IDtm2: the frame moves the DTM through its life with these.
#include "dtmbase/DTMBase.h"

#include "dtmbase/DTMBaseImpl.h"
#include "dtmbase/DTMStateMachine.h"
#include "dtmbase/DeviceType.h"
#include "dtmbase/FdtVersionExtenderBase.h"
#include "dtmbase/FunctionManagerImpl.h"
#include "dtmbase/MessageDecoupler.h"
#include "dtmbase/PersistenceManager.h"
#include "dtmbase/UIManager.h"
#include "dtmbase/XMLTagFilterBase.h"
#include "foundation/BaseException.h"
#include "foundation/Conversions.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/Logger.h"
#include "foundation/NullNamespaceManager.h"
#include "foundation/XMLLoader.h"
#include "foundation/XMLUtilities.h"

namespace {

// Conditions of the state machine.

// The frame's version as its version document names it, and the FDT version the DTM then speaks.
struct FrameVersion {
    unsigned char major;
    unsigned char minor;
    unsigned char release;
    // Not read from the document: the matching table row supplies it. In ReadFrameFdtVersion's own
    // copy it stays 0 and is not looked at.
    unsigned long fdtVersion;
};
// A frame matches only if all three numbers agree with one row: 1.2.1 is found, 1.3.0 is not and
// is refused with an exception.
const FrameVersion kFrameVersions[] = {
    {1, 2, 0, FdtVersion::Fdt_1_2},
    {1, 2, 1, FdtVersion::Fdt_1_2_1},
};

// The attribute's value as an unsigned 8-bit number; the COM conversion error for anything else.
unsigned char VersionNumber(IXMLDOMNode* document, const wchar_t* xpath)
{
    return static_cast<unsigned char>(CXMLUtilities::GetNodeValueVariant(document, _bstr_t(xpath), false));
}

// Throws instead of returning false, so the frame's call ends as an error and not as a plain
// refusal. The location is the caller's, so the error names the call that was held off.
void RequireNotBusy(CDTMBaseImpl& impl, const wchar_t* location)
{
    if (impl.GetFlag())
        throw CBaseException(CODE_SITE(location), ErrorCode::DtmIsBusy, _bstr_t(L""));
}

} // namespace

// Shared by both environment calls. The tag and the container are stored before the state changes,
// so whatever reacts to the new state already finds them.
void CDTMBase::TakeEnvironment(CDTMBaseImpl& impl, BSTR systemTag, CComPtr<IFdtContainer> container)
{
    impl.SetSystemTag(_bstr_t(systemTag));
    impl.SetContainer(container);
    // A new DTM still lacks its device type and waits in NewEnabled for _InitNew, while a loaded
    // one can run at once. So NewCreated leads to NewEnabled, and ExistingCreated, set by _Load,
    // leads to Running.
    impl.SetState(impl.GetState() == DtmState::NewCreated ? DtmState::NewEnabled : DtmState::Running, false,
                  _bstr_t(L""));
}

// Names no FDT version, unlike _Environment2, and so leaves the version as it is.
HRESULT CDTMBase::_Environment(BSTR systemTag, CComPtr<IFdtContainer> container, VARIANT_BOOL* result)
{
    return RunBoolBody(L"CDTMBase::_Environment", result, DtmCondition::Environment, [&] {
        TakeEnvironment(Impl(L"CDTMBase::_Environment"), systemTag, container);
        return true;
    });
}

// Second half of creating a new data set: _PersistInitNew only set the state, and the device type
// arrives here. Success moves the DTM to Running.
HRESULT CDTMBase::_InitNew(BSTR deviceType, VARIANT_BOOL* result)
{
    return RunBoolBody(L"CDTMBase::_InitNew", result, DtmCondition::InitNew, [&] {
        CDTMBaseImpl& impl = Impl(L"CDTMBase::_InitNew");
        const _bstr_t document(deviceType);
        CDeviceType type(document, this);
        if (!IsDeviceTypeSupported(type)) {
            // The exception object is built only for its description and is not thrown. The frame
            // gets that message and a false result, and the state stays as it was, with no device
            // type stored.
            SignalError(CBaseException(CODE_SITE(L"CDTMBase::_InitNew"), ErrorCode::DeviceTypeNotSupported, _bstr_t(L""))
                            .GetDescription());
            GetLogger()->Log(LOG_LEVEL_ERROR, GetTag(), _bstr_t(L"CDTMBase::_InitNew"),
                             _bstr_t(L"Device type was not accepted!"), document);
            return false;
        }
        // The data set is prepared before the type is stored and the state moves on, so an
        // exception here leaves both untouched.
        InitializeDataSet(type);
        impl.SetDeviceType(type);
        impl.SetState(DtmState::Running, false, _bstr_t(L""));
        return true;
    });
}

HRESULT CDTMBase::_Config(BSTR userInformation, VARIANT_BOOL* result)
{
    return RunBoolBody(L"CDTMBase::_Config", result, DtmCondition::Config, [&] {
        CDTMBaseImpl& impl = Impl(L"CDTMBase::_Config");
        // Stored before the state changes, so a DTM in Configured already has its user
        // information; _SetParameters depends on the user level.
        impl.SetUserInfo(_bstr_t(userInformation));
        impl.SetState(DtmState::Configured, false, _bstr_t(L""));
        return true;
    });
}

// The pointer and the state are set before the device is asked, so OnSetCommunication already runs
// in CommunicationSet with the communication at hand. If it refuses, both are taken back.
HRESULT CDTMBase::_SetCommunication(CComPtr<IFdtCommunication> communication, VARIANT_BOOL* result)
{
    return RunBoolBody(L"CDTMBase::_SetCommunication", result, DtmCondition::SetCommunication, [&] {
        CDTMBaseImpl& impl = Impl(L"CDTMBase::_SetCommunication");
        impl.SetFdtCommunication(communication);
        impl.SetState(DtmState::CommunicationSet, false, _bstr_t(L""));
        // The device starts its communication here; a failure is a refusal like false.
        bool started = false;
        // The exception must stop here: if it left the body, the steps that take back the pointer
        // and the state would be skipped. The assignment is then not reached and started stays
        // false.
        CatchAndLog(TagForLog(), CODE_SITE(L"CDTMBase::_SetCommunication"),
                    [&] { started = OnSetCommunication(); });
        if (started)
            return true;
        // Undoes the two steps above, so the frame finds the DTM in Configured and may offer a
        // communication again.
        impl.SetFdtCommunication(CComPtr<IFdtCommunication>());
        impl.SetState(DtmState::Configured, false, _bstr_t(L""));
        return false;
    });
}

// Changes neither the state nor the communication pointer; both stay until _ReleaseCommunication.
// A busy DTM ends the call with an error, a device that declines ends it with false.
HRESULT CDTMBase::_PrepareToReleaseCommunication(VARIANT_BOOL* result)
{
    return RunBoolBody(L"CDTMBase::_PrepareToReleaseCommunication", result, DtmCondition::PrepareToReleaseCommunication,
                       [&] {
                           RequireNotBusy(Impl(L"CDTMBase::_PrepareToReleaseCommunication"),
                                          L"CDTMBase::_PrepareToReleaseCommunication");
                           // Passed by reference: a device that needs more time sets it to true
                           // and sends the signal itself later. Left false, the signal goes out
                           // here, before the call returns.
                           bool signalsItself = false;
                           if (!OnPrepareToReleaseCommunication(signalsItself))
                               return false;
                           if (!signalsItself)
                               SignalPreparedToReleaseCommunication();
                           return true;
                       });
}

HRESULT CDTMBase::_ReleaseCommunication(VARIANT_BOOL* result)
{
    return RunBoolBody(L"CDTMBase::_ReleaseCommunication", result, DtmCondition::ReleaseCommunication, [&] {
        CDTMBaseImpl& impl = Impl(L"CDTMBase::_ReleaseCommunication");
        // A device that refuses keeps its communication and its state, since both are given up
        // only below.
        if (!OnReleaseCommunication())
            return false;
        impl.SetFdtCommunication(CComPtr<IFdtCommunication>());
        impl.SetState(DtmState::Configured, false, _bstr_t(L""));
        return true;
    });
}

// The checks run in a fixed order: busy, the device's own answer, open controls. Only when all
// three pass does the state become Destroyed. The first and the last throw; the device's refusal
// returns false.
HRESULT CDTMBase::_PrepareToDelete(VARIANT_BOOL* result)
{
    return RunBoolBody(L"CDTMBase::_PrepareToDelete", result, DtmCondition::PrepareToDelete, [&] {
        CDTMBaseImpl& impl = Impl(L"CDTMBase::_PrepareToDelete");
        RequireNotBusy(impl, L"CDTMBase::PrepareToDelete");
        if (!OnPrepareToDelete())
            return false;
        // Asked after OnPrepareToDelete, so only controls still open after the device's own step
        // count. _PrepareToRelease does not ask; it shuts the user interfaces down itself.
        if (impl.GetUIManager().HasOpenControls())
            throw CBaseException(CODE_SITE(L"CDTMBase::PrepareToDelete"), ErrorCode::DtmHasOpenViews, _bstr_t(L""));
        impl.SetState(DtmState::Destroyed, false, _bstr_t(L""));
        return true;
    });
}

// The steps must keep their order: the state is compared with Configured to decide about saving,
// and that has to happen before Zombie replaces it.
HRESULT CDTMBase::_PrepareToRelease(VARIANT_BOOL* result)
{
    return RunBoolBody(L"CDTMBase::_PrepareToRelease", result, DtmCondition::PrepareToRelease, [&] {
        CDTMBaseImpl& impl = Impl(L"CDTMBase::_PrepareToRelease");
        RequireNotBusy(impl, L"CDTMBase::PrepareToRelease");
        if (!OnPrepareToRelease())
            return false;
        // Comes after both possible refusals, so a DTM that stays in use keeps its user
        // interfaces.
        impl.GetUIManager().Shutdown();
        // Only a configured DTM has a data set worth offering; a new or deleted one has none.
        if (impl.GetState() == DtmState::Configured)
            impl.GetPersistenceManager().RequestSaveIfDirty();
        // Set before the release is posted, so the posted work finds the DTM already in this
        // state.
        impl.SetState(DtmState::Zombie, false, _bstr_t(L""));
        GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, GetTag(), _bstr_t(L"CDTMBase::_PrepareToRelease"),
                         _bstr_t(L"DTM is in zombie state"), _bstr_t(L""));
        // The rest runs from the frame's message loop, after this call has returned.
        impl.GetMessageDecoupler()->PostAsynchronousRelease();
        return true;
    });
}

HRESULT CDTMBase::_SetLanguage(LONG languageId, VARIANT_BOOL* result)
{
    return RunBoolBody(L"CDTMBase::_SetLanguage", result, DtmCondition::SetLanguage, [&] {
        CDTMBaseImpl& impl = Impl(L"CDTMBase::_SetLanguage");
        // The numeric language id is kept as text: 1033 becomes the string 1033, which is then
        // compared with the stored one.
        const _bstr_t language = CConversions::long_to_string(languageId);
        if (language != GetLanguage()) {
            // The device is told before the new language is stored. If it throws, the old language
            // stays, and the same request runs through these steps again instead of being taken
            // for no change.
            OnLanguageChanged(language);
            impl.SetLanguage(language);
            SignalFunctionChanged();
        }
        // A language that is already set also counts as success, though nothing is signalled.
        return true;
    });
}

HRESULT CDTMBase::_GetFunctions(BSTR operationState, BSTR* functions)
{
    return RunTextBody(L"CDTMBase::_GetFunctions", functions, DtmCondition::GetFunctions, [&](_bstr_t& text) {
        // The operation state selects what the function manager writes. The text may then be
        // changed in place by ValidateForFrame before it goes out.
        text = Impl(L"CDTMBase::_GetFunctions").GetFunctionManager().GetXML(_bstr_t(operationState));
        ValidateForFrame(text, &CXMLTagFilterBase::FilterFunctionsDocument, CODE_SITE(L"CDTMBase::_GetFunctions"));
    });
}

HRESULT CDTMBase::_InvokeFunctionRequest(BSTR invokeId, BSTR functionCall, VARIANT_BOOL* result)
{
    return RunBoolBody(L"CDTMBase::_InvokeFunctionRequest", result, DtmCondition::InvokeFunctionRequest, [&] {
        Impl(L"CDTMBase::_InvokeFunctionRequest").GetFunctionManager().ExecuteFunction(_bstr_t(invokeId),
                                                                                        _bstr_t(functionCall));
        // True means only that ExecuteFunction came back without an exception; a failure leaves
        // through the body instead.
        return true;
    });
}

HRESULT CDTMBase::_PrivateDialogEnabled(VARIANT_BOOL enabled, VARIANT_BOOL* result)
{
    return RunBoolBody(L"CDTMBase::_PrivateDialogEnabled", result, DtmCondition::PrivateDialogEnabled, [&] {
        // Compared with VARIANT_FALSE because VARIANT_TRUE is -1; a frame that passes 1 is
        // understood as well.
        Impl(L"CDTMBase::_PrivateDialogEnabled").CanOpenPrivateDialog(enabled != VARIANT_FALSE);
        return true;
    });
}

// Turns the version document into one of the FDT versions in the table, or throws for a version
// that is not listed there.
unsigned long CDTMBase::ReadFrameFdtVersion(const _bstr_t& versionDocument)
{
    // A frame that names no version speaks the newest one we know.
    if (versionDocument.length() == 0)
        return FdtVersion::Fdt_1_2_1;
    // The start values stand in for numbers that cannot be read. If major is 1, minor is 2 and
    // release fails, the result is 1.2.1. If major is 2 and minor fails, it is 2.2.1, which no row
    // matches.
    FrameVersion read = {1, 2, 1, 0};
    // A document that cannot be read keeps the numbers read so far; the build number is not
    // used, so its failure, the last step, only leaves an entry in the log.
    CatchAndLog(TagForLog(), CODE_SITE(L"CDTMBase::_Environment2"), [&] {
        CComPtr<IXMLDOMDocument2> document;
        GetXMLLoader()->LoadFromString(document, versionDocument, false, GetNullNamespaceManager());
        // The order matters: the first number that fails ends the reading, and those after it keep
        // their start values.
        read.major = VersionNumber(document, L"//@major");
        read.minor = VersionNumber(document, L"//@minor");
        read.release = VersionNumber(document, L"//@release");
        VersionNumber(document, L"//@build");
    });
    for (const FrameVersion& known : kFrameVersions) {
        if (known.major == read.major && known.minor == read.minor && known.release == read.release)
            return known.fdtVersion;
    }
    // The message shows the numbers that were compared, which may include start values. They widen
    // to long, so they appear as digits and not as characters.
    throw CBaseException(CODE_SITE(L"CDTMBase::_Environment2"), ErrorCode::UnsupportedFdtVersion,
                         CConversions::long_to_string(read.major) + L"." + CConversions::long_to_string(read.minor) +
                             L"." + CConversions::long_to_string(read.release));
}

HRESULT CDTMBase::_Environment2(BSTR systemTag, CComPtr<IFdtContainer> container, BSTR frameVersion,
                                VARIANT_BOOL* result)
{
    return RunBoolBody(L"CDTMBase::_Environment2", result, DtmCondition::Environment2, [&] {
        CDTMBaseImpl& impl = Impl(L"CDTMBase::_Environment2");
        // Done first: an unsupported version throws here, before the tag, the container or the
        // state is touched.
        impl.SetFdtVersion(ReadFrameFdtVersion(_bstr_t(frameVersion)));
        TakeEnvironment(impl, systemTag, container);
        return true;
    });
}

HRESULT CDTMBase::_SetSystemGuiLabel(BSTR label, VARIANT_BOOL* result)
{
    return RunBoolBody(L"CDTMBase::_SetSystemGuiLabel", result, DtmCondition::SetSystemGuiLabel, [&] {
        Impl(L"CDTMBase::_SetSystemGuiLabel").SetSystemGuiLabel(_bstr_t(label));
        return true;
    });
}

// Text that is valid as it stands goes out unchanged. Only after a failed check is it filtered in
// place, with the filter the caller chose for its kind of document, and checked again.
void CDTMBase::ValidateForFrame(_bstr_t& text, void (CXMLTagFilterBase::*filter)(_bstr_t&), const CodeSite& site)
{
    CDTMBaseImpl& impl = Impl(L"CDTMBase::ValidateForFrame");
    try {
        GetXMLLoader()->Validate(_bstr_t(L""), text, true);
        return;
    } catch (const CBaseException&) {
        // What the frame's FDT version does not know is taken out below.
    }
    CFdtVersionExtenderBase* extender = impl.GetFdtVersionExtender();
    // Without an extender or a tag filter the text stays as it is and the second check decides
    // alone.
    if (extender && extender->GetTagFilter())
        (extender->GetTagFilter()->*filter)(text);
    // Not caught here: text that is still invalid ends the caller's body with an error that
    // carries the caller's own location.
    GetXMLLoader()->Validate(site, text, true);
}
