// The bodies of IPersistStreamInit, IDtmParameter, IDtmInformation, IDtmInformation2,
// IDtmActiveXInformation and IFdtEvents.
#include "dtmbase/DTMBase.h"

#include "dtmbase/DTMBaseImpl.h"
#include "dtmbase/DTMParameterDocumentImpl.h"
#include "dtmbase/DTMStateMachine.h"
#include "dtmbase/DeviceType.h"
#include "dtmbase/FdtEnumerationTypes.h"
#include "dtmbase/FunctionManagerImpl.h"
#include "dtmbase/PersistenceManager.h"
#include "dtmbase/UserInfo.h"
#include "dtmbase/XMLTagFilterBase.h"
#include "foundation/BaseException.h"
#include "foundation/CatchConvention.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/FdtCommonNamespaceManager.h"
#include "foundation/Logger.h"
#include "foundation/PathUtilities.h"
#include "foundation/ScopeGuard.h"
#include "foundation/XMLLoader.h"
#include "foundation/XMLUtilities.h"

#include <utility>

namespace {

// Conditions of the state machine.

const long kUserLevelObserver = 0;

// TakeParameters refuses an incoming document that does not use this namespace.
const wchar_t kParameterNamespace[] = L"x-schema:DTMParameterSchema.xml";
// The double slash finds variables at any depth below DtmVariables, so nested groups are covered.
// The fdt prefix must be known to the document that is searched.
const wchar_t kExportedVariables[] = L"/FDT/DtmDevice/ExportedVariables/fdt:DtmVariables//fdt:DtmVariable";
// Both refusal texts end in a line break because TellRefusal puts the reason straight after them.
const wchar_t kParametersNotAccepted[] = L"New parameter document is not accepted by user: \r\n";
const wchar_t kParametersInvalid[] = L"New parameter document is not valid: \r\n";

// Runs work; a failure is told to the frame as the refusal followed by its reason, then goes on
// to the body's catch set.
template <class Signal, class Work>
void TellRefusal(const wchar_t* refusal, Signal&& signal, Work&& work)
{
    // Filled only when work fails; on success it is dropped unused.
    CBaseException failure;
    if (CatchAndStore(failure, CODE_SITE(L"CDTMBase::_SetParameters"), std::forward<Work>(work)))
        return;
    // The signal goes first because the throw ends this function. The frame therefore gets the
    // readable reason as well as the failed call.
    signal(_bstr_t(refusal) + failure.GetReason());
    // What leaves is the stored CBaseException, not the object that work threw.
    throw failure;
}

} // namespace

// --- IPersistStreamInit ---

HRESULT CDTMBase::_GetClassID(CLSID* classId)
{
    return RunHresultBody(L"CDTMBase::_GetClassID", classId, NoCondition, [&] {
        *classId = GUID_NULL;
        // The id was set to GUID_NULL just before, so the frame reads a defined value even if this
        // call writes nothing.
        GetClassID(classId);
    });
}

// The answer is in the success code: S_OK means there are changes to save, S_FALSE means none. The
// body's own result is dropped, so a failure leaves dirty at false and is answered with S_FALSE.
HRESULT CDTMBase::_IsDirty()
{
    bool dirty = false;
    RunHresultBody(L"CDTMBase::_IsDirty", NoCondition,
                   [&] { dirty = Impl(L"CDTMBase::_IsDirty").GetPersistenceManager().IsDirty(); });
    return dirty ? S_OK : S_FALSE;
}

// Start of life for a stored DTM, where _PersistInitNew is the start for a new one. The state
// changes only after the stream has been read, so a failed load leaves it alone and does not reach
// HoldSelf.
HRESULT CDTMBase::_Load(IStream* stream)
{
    return RunHresultBody(L"CDTMBase::_Load", DtmCondition::PersistLoad, [&] {
        CDTMBaseImpl& impl = Impl(L"CDTMBase::_Load");
        impl.GetPersistenceManager().Load(stream);
        impl.SetState(DtmState::ExistingCreated, false, _bstr_t(L""));
        HoldSelf();
    });
}

HRESULT CDTMBase::_Save(IStream* stream, BOOL clearDirty)
{
    return RunHresultBody(L"CDTMBase::_Save", DtmCondition::PersistSave, [&] {
        // Any nonzero BOOL counts as true, hence the comparison with FALSE.
        Impl(L"CDTMBase::_Save").GetPersistenceManager().Save(stream, clearDirty != FALSE);
    });
}

HRESULT CDTMBase::_GetSizeMax(ULARGE_INTEGER* size)
{
    return RunHresultBody(L"CDTMBase::_GetSizeMax", size, NoCondition, [&] {
        // Clears all 64 bits first; the next line writes only the lower 32, and the upper half
        // would otherwise keep whatever the caller had there.
        size->QuadPart = 0;
        size->LowPart = Impl(L"CDTMBase::_GetSizeMax").GetPersistenceManager().CalculatePersistSize();
    });
}

HRESULT CDTMBase::_PersistInitNew()
{
    // The new data set is prepared later, when IDtm::InitNew brings the device type.
    return RunHresultBody(L"CDTMBase::_InitNew (IPersistInit)", DtmCondition::PersistInitNew,
                          [&] {
                              // From here the path is NewCreated, then NewEnabled with the
                              // environment, then Running once _InitNew has the device type.
                              SetState(DtmState::NewCreated, false, _bstr_t(L""));
                              HoldSelf();
                          });
}

// --- IDtmParameter ---

HRESULT CDTMBase::_GetParameters(BSTR, BSTR* document)
{
    // The whole document, whatever part the path names.
    return RunTextBody(
        L"CDTMBase::_GetParameters", document, DtmCondition::Parameter,
        [&](_bstr_t& text) {
            // Takes the current document as text; ValidateForFrame may then remove what the
            // frame's version does not know, in this copy only.
            text = Impl(L"CDTMBase::_GetParameters").GetParameterDocument().GetParameters();
            ValidateForFrame(text, &CXMLTagFilterBase::FilterParameterDocument,
                             CODE_SITE(L"CDTMBase::_GetParameters"));
        },
        L"Returned parameter document");
}

// Checks the user, the state and the document before it locks the data set, so a request refused
// for one of these never takes the lock. A refusal by user level, lock or device returns false; a
// wrong state or a bad document is an error.
HRESULT CDTMBase::_SetParameters(BSTR, BSTR document, VARIANT_BOOL* accepted)
{
    return RunBoolBody(L"CDTMBase::_SetParameters", accepted, NoCondition, [&] {
        CDTMBaseImpl& impl = Impl(L"CDTMBase::_SetParameters");
        // An observer is refused before anything else, in any state.
        if (impl.GetUserInfo().GetUserLevel() == kUserLevelObserver) {
            // The observer gets no error message through the frame, only the false result and this
            // entry in the log.
            GetLogger()->Log(LOG_LEVEL_WARNING, GetTag(), _bstr_t(L"CDTMBase::_SetParameters"),
                             _bstr_t(L"SetParameters not accepted. (User level = observer)"), _bstr_t(L""));
            return false;
        }
        // Checked by hand because the body was started with NoCondition; a condition given there
        // would come before the observer check.
        VerifyCondition(DtmCondition::Parameter);
        const _bstr_t text(document);
        CDTMParameterDocumentImpl incoming;
        // The document object is filled before the lock is requested. If the text cannot be taken
        // in, the frame is told why and the exception ends the call.
        TellRefusal(kParametersInvalid, [this](const _bstr_t& m) { SignalError(m); },
                    [&] { incoming.Initialize(nullptr, text); });
        CPersistenceManager& persistence = impl.GetPersistenceManager();
        // A data set that cannot be locked is a plain refusal, and there is nothing to unlock yet.
        if (!persistence.LockDataSet())
            return false;
        // On a failure the lock is given back while the failure leaves; an unlock that fails then
        // is logged, and the first failure is the one reported.
        CScopeGuard unlockOnFailure([&] {
            // Runs from a destructor while another exception is on its way; a second one escaping
            // here would end the process.
            GuardBody(L"CDTMBase::_SetParameters", __FILE__, __LINE__, [&] { persistence.UnlockDataSet(); });
        });
        const bool taken = TakeParameters(impl, incoming, text);
        // Dismissed before the normal unlock: if that unlock throws, the guard must not try a
        // second time, and the failure is reported through the body.
        unlockOnFailure.Dismiss();
        persistence.UnlockDataSet();
        return taken;
    }, document);
}

// The caller holds the data set lock throughout. The checks come first and the device is asked
// last, so a document that fails a check never reaches SetBusInformation.
bool CDTMBase::TakeParameters(CDTMBaseImpl& impl, CDTMParameterDocumentImpl& incoming, const _bstr_t& text)
{
    const auto signal = [this](const _bstr_t& message) { SignalError(message); };
    CComPtr<IXMLDOMDocument2> parsed;
    TellRefusal(kParametersInvalid, signal, [&] {
        // The text is parsed a second time into a plain document, with the common namespaces, so
        // that the exported variables can be searched in it.
        GetXMLLoader()->LoadFromString(parsed, text, true, GetFdtCommonNamespaceManager());
        GetXMLLoader()->CheckNamespace(parsed, _bstr_t(kParameterNamespace));
    });
    if (incoming.HasExportedVariables())
        RequireKnownExportedVariables(impl, parsed);
    bool taken = false;
    // An exception from the device is signalled and passed on, while a false answer goes back to
    // the frame without a message.
    TellRefusal(kParametersNotAccepted, signal, [&] { taken = SetBusInformation(incoming); });
    // The device's own answer, not merely that it was asked: a refusal is no acceptance.
    if (taken) {
        // Must come before the save request: when the state changes, SetDataSetState marks the
        // data as modified, and the request below looks at whether there is something to save.
        impl.SetDataSetState(DataSetValidModified);
        impl.GetPersistenceManager().RequestSaveIfDirty();
    }
    return taken;
}

// Every exported variable in the incoming document must have a namesake in the DTM's own document.
// With A and B known, a document with A and C is refused as a whole because of C.
void CDTMBase::RequireKnownExportedVariables(CDTMBaseImpl& impl, IXMLDOMDocument2* parsed)
{
    CComPtr<IXMLDOMDocument2> own = impl.GetParameterDocument().GetDocument();
    std::vector<_bstr_t> known;
    // Without an own document the list stays empty, so the first exported variable that comes in
    // is refused.
    if (own) {
        // Collects the names from the whole own document, not just from its exported part.
        for (const CComPtr<IXMLDOMNode>& variable : SelectAll(own, L"//fdt:DtmVariable"))
            known.push_back(CXMLUtilities::GetAttributeValue(variable, _bstr_t(L""), _bstr_t(L"name"), false));
    }
    for (const CComPtr<IXMLDOMNode>& variable : SelectAll(parsed, kExportedVariables)) {
        const _bstr_t name = CXMLUtilities::GetAttributeValue(variable, _bstr_t(L""), _bstr_t(L"name"), false);
        bool found = false;
        for (const _bstr_t& candidate : known)
            found = found || candidate == name;
        if (!found) {
            // The frame gets this message before the exception. The call is not wrapped in
            // TellRefusal, so the text is signalled here.
            SignalError(_bstr_t(L"Error: Unknown exported variable detected in parameters document. Reject!"));
            throw CBaseException(CODE_SITE(L"CDTMBase::_SetParameters"), ErrorCode::UnknownParameter,
                                 _bstr_t(L"Unknown exported parameter detected in Parameter Document."));
        }
    }
}

// --- IDtmInformation, IDtmInformation2 ---

HRESULT CDTMBase::_GetInformation(BSTR* document)
{
    return RunTextBody(
        L"CDTMBase::_GetInformation", document, DtmCondition::Information,
        [&](_bstr_t& text) {
            // The device supplies the text; the check and the filter are the same steps as for
            // parameters, with the filter for information documents.
            text = GetInformationDocument();
            ValidateForFrame(text, &CXMLTagFilterBase::FilterInformationDocument,
                             CODE_SITE(L"CDTMBase::_GetInformation"));
        },
        L"Returned information XML");
}

// Protocol and device type are checked before the device is asked. A refusal returns from the body
// normally, so the call itself does not fail and only the signalled message tells the reason.
HRESULT CDTMBase::_GetDeviceIdentificationInformation(BSTR deviceType, BSTR protocolId, BSTR* document)
{
    return RunTextBody(L"CDTMBase::_GetDeviceIdentificationInformation", document, DtmCondition::Information2,
                       [&](_bstr_t& text) {
        CDTMBaseImpl& impl = Impl(L"CDTMBase::_GetDeviceIdentificationInformation");
        const _bstr_t protocol(protocolId);
        CDeviceType type(_bstr_t(deviceType), this);
        // Formatted once, because the same place is named in several errors and in the log entry.
        const _bstr_t location = FormatCodeSite(CODE_SITE(L"CDTMBase::_GetDeviceIdentificationInformation"));
        // Refusals reach the frame as error messages; the answer is then empty.
        if (!type.HasProtocol(protocol)) {
            // The protocol that was asked for goes into the error as its detail.
            SignalError(CBaseException(location, ErrorCode::ProtocolNotSupported, protocol).GetDescription());
            return;
        }
        if (!IsDeviceTypeSupported(type)) {
            SignalError(CBaseException(location, ErrorCode::DeviceTypeNotSupported, _bstr_t(L"")).GetDescription());
            return;
        }
        text = GetDeviceIdentificationInformation(type, protocol);
        // The frame's schemas only warn: the answer goes out all the same.
        const _bstr_t schemaFolder = CombinePath(impl.GetSchemaPath(), protocol);
        // The schema folder carries the protocol id as its last part. If it is missing, the frame
        // is told and the validation is skipped.
        if (!FileExists(schemaFolder)) {
            SignalError(CBaseException(location, ErrorCode::ProtocolSchemaNotFound, schemaFolder).GetDescription());
        } else if (!GetXMLLoader()->IsValid(location, text, true)) {
            // Built for its description only: IsValid answers with a bool, and throwing here would
            // hold back a text that should still go out.
            const CBaseException invalid(location, ErrorCode::InvalidXml, _bstr_t(L""));
            GetLogger()->Log(LOG_LEVEL_WARNING, GetTag(), location, invalid.GetDescription(), _bstr_t(L""));
            SignalError(invalid.GetDescription());
        }
    });
}

// --- IDtmActiveXInformation ---

HRESULT CDTMBase::_GetActiveXGuid(BSTR functionCall, BSTR* classId)
{
    return RunTextBody(L"CDTMBase::_GetActiveXGuid", classId, DtmCondition::ActiveXInformation, [&](_bstr_t& text) {
        // The function call is looked up by the function manager, which also serves the ProgID
        // request; either method only passes the text on.
        text = Impl(L"CDTMBase::_GetActiveXGuid").GetFunctionManager().FindActiveXClassId(_bstr_t(functionCall));
    });
}

HRESULT CDTMBase::_GetActiveXProgId(BSTR functionCall, BSTR* progId)
{
    return RunTextBody(L"CDTMBase::_GetActiveXProgId", progId, DtmCondition::ActiveXInformation, [&](_bstr_t& text) {
        text = Impl(L"CDTMBase::_GetActiveXProgId").GetFunctionManager().FindActiveXProgId(_bstr_t(functionCall));
    });
}

// --- IFdtEvents: notices from the frame, always answered S_OK ---

HRESULT CDTMBase::_OnChildParameterChanged(BSTR systemTag)
{
    // The body's result is dropped on purpose: a failure in the device's handler does not change
    // the answer to the frame.
    RunHresultBody(L"CDTMBase::_OnChildParameterChanged", NoCondition,
                   [&] { OnChildParameterChanged(_bstr_t(systemTag)); });
    return S_OK;
}

HRESULT CDTMBase::_OnParameterChanged(BSTR systemTag, BSTR parameter)
{
    RunHresultBody(L"CDTMBase::_OnParameterChanged", NoCondition, [&] {
        const _bstr_t tag(systemTag);
        const _bstr_t changed(parameter);
    });
    return S_OK;
}

HRESULT CDTMBase::_OnLockDataSet(BSTR, BSTR)
{
    // Records that the frame holds the data set. The two arguments are not looked at, and
    // _OnUnlockDataSet takes the mark back.
    RunHresultBody(L"CDTMBase::_OnLockDataSet", NoCondition,
                   [&] { Impl(L"CDTMBase::_OnLockDataSet").GetPersistenceManager().SetLockedByFrame(true); });
    return S_OK;
}

HRESULT CDTMBase::_OnUnlockDataSet(BSTR, BSTR, VARIANT_BOOL* result)
{
    // VARIANT_TRUE once the frame's hold is cleared; VARIANT_FALSE only after a failure.
    return RunBoolBody(L"CDTMBase::_OnUnlockDataSet", result, NoCondition, [&] {
        // Clears a flag and does not count: one unlock notice ends the hold, however many lock
        // notices came before.
        Impl(L"CDTMBase::_OnUnlockDataSet").GetPersistenceManager().SetLockedByFrame(false);
        return true;
    });
}
