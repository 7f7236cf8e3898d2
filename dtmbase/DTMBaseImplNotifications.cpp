// Notifications to the frame. Each turns into one call of a frame interface fetched afresh from
// the global interface table for the calling thread; a missing interface means the frame is not
// told, and nothing here raises.
#include "dtmbase/DTMBaseImpl.h"

#include "dtmbase/FdtEnumerationTypes.h"
#include "dtmbase/FunctionManagerImpl.h"
#include "dtmbase/GITFetch.h"
#include "dtmbase/UIManager.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "foundation/Logger.h"
#include "foundation/NullNamespaceManager.h"
#include "foundation/SourceLocation.h"
#include "foundation/XMLLoader.h"

namespace {

// IsTopologyScan tests responses against this namespace, and EmptyTopologyScan declares the same
// one as its default. Change both together, or the substitute would no longer count as a topology
// scan.
const wchar_t* const TopologyScanNamespace = L"x-schema:DTMTopologyScanSchema.xml";
const wchar_t* const ExplorerViewProgId = L"WexaUI.ExplorerView";
// Passed to the control for every explorer event. It has no connection with the method number 3
// that SendExplorerEvent switches on.
const long ExplorerViewCode = 3;

// What an FDT 1.2 frame receives in place of a scan response that is no topology scan.
const wchar_t* const EmptyTopologyScan =
    L"<?xml version='1.0'?>"
    L"\t\t\t\t\t\t\t\t"
    L"<TopologyScan xmlns='x-schema:DTMTopologyScanSchema.xml' xmlns:dtminfo='x-schema:DTMInformationSchema.xml' "
    L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml' >"
    L"\t\t\t\t\t\t\t\t"
    L"</TopologyScan>";

// VARIANT_TRUE is -1, whereas a C++ true converts to 1. Passing a bool straight through would fail
// in a frame that compares with VARIANT_TRUE.
VARIANT_BOOL ToVariantBool(bool value)
{
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

// The error entry of a frame call that failed.
void LogFrameFailure(IDTMStatus& status, const CodeSite& site, const wchar_t* text, HRESULT hr)
{
    // For calls made directly on the DTM's thread. SendFrameNotice does its own logging with a
    // copied tag, since its notice may run when no status object should be touched.
    GetLogger()->Log(LOG_LEVEL_ERROR, status.GetTag(), site, _bstr_t(text), CConversions::long_to_string(hr));
}

// A copy that shares no reference count with the caller's, for a notice another thread sends.
_bstr_t OwnCopy(const _bstr_t& text)
{
    // copy(true) allocates a new BSTR and the false lets the result adopt it. With true there, the
    // string would be copied a second time and the first copy leaked.
    return _bstr_t(text.copy(true), false);
}

// Turns exceptions into an answer: a response that does not load as XML and one with another
// namespace both give false, and SignalScanResponse then handles them alike.
bool IsTopologyScan(const _bstr_t& response)
{
    try {
        CComPtr<IXMLDOMDocument2> document;
        GetXMLLoader()->LoadFromString(document, response, false, GetNullNamespaceManager());
        // The return value is not looked at; a wrong namespace has to show itself by an exception,
        // which the handler below turns into false.
        GetXMLLoader()->CheckNamespace(document, _bstr_t(TopologyScanNamespace));
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// A notice to the frame: call fetches the frame's interface for the sending thread and calls it,
// answering the frame's HRESULT (S_OK when there is no one to tell); a failure is logged under
// failureText. file and line are the notification's own, for the log. A thread of the DTM hands
// the notice to the queue's thread: the frame may answer it by releasing the communication or the
// DTM, which joins the DTM's threads, so none of them may wait inside the call.
void CDTMBaseImpl::SendFrameNotice(const wchar_t* function, const wchar_t* failureText, std::function<HRESULT()> call,
                                   const char* file, int line)
{
    CatchAndLog(TagForLog(), CodeSite{function, file, line}, [&] {
        // Everything is captured by value because the notice may run after this method has
        // returned. The text pointers are copied as pointers, so function, failureText and file
        // must point to storage that outlasts the notice, such as string literals. For the same
        // reason call must not hold references to a caller's locals.
        auto notice = [tag = OwnCopy(TagForLog()), function, failureText, file, line, call] {
            // A second guard is needed inside the notice: once it runs on the queue's thread, the
            // outer CatchAndLog is no longer on the stack to catch what call raises.
            CatchAndLog(tag, CodeSite{function, file, line}, [&] {
                const HRESULT hr = call();
                if (FAILED(hr))
                    GetLogger()->Log(LOG_LEVEL_ERROR, tag, CodeSite{function, file, line}, _bstr_t(failureText),
                                     CConversions::long_to_string(hr));
            });
        };
        // On the frame's own thread the first test already decides, so the notice runs at once and
        // is not queued. On another thread it is posted, and if Post returns false it runs right
        // here instead of being lost.
        if (GetCurrentThreadId() == m_frameThreadId || !m_notices.Post(notice))
            notice();
    });
}

void CDTMBaseImpl::NotifyDtmEvents(const wchar_t* function, const wchar_t* failureText,
                                   std::function<HRESULT(IDtmEvents&)> call, const char* file, int line)
{
    // The cookie is copied and this is not captured, so a queued notice does not reach back into
    // the DTM object. The cookie can be handed to another thread, while an interface pointer
    // fetched here would belong to this one.
    const DWORD cookie = m_eventsCookie;
    // Without a registered event interface nothing is queued and nothing is logged.
    if (cookie == 0)
        return;
    SendFrameNotice(function, failureText, [cookie, call] {
        CComPtr<IDtmEvents> events = FetchFromGIT<IDtmEvents>(cookie);
        // Still possible after the test above, as the interface may have gone by the time the
        // notice runs. S_OK keeps that from being logged as a failure.
        return events ? call(*events) : S_OK;
    }, file, line);
}

void CDTMBaseImpl::NotifyContainer(const wchar_t* function, const wchar_t* failureText,
                                   std::function<HRESULT(IFdtContainer&)> call)
{
    // No test for zero here, in contrast to NotifyDtmEvents: a missing container yields E_FAIL, so
    // it is logged under failureText.
    const DWORD cookie = m_containerCookie;
    SendFrameNotice(function, failureText, [cookie, call] {
        CComPtr<IFdtContainer> container = FetchFromGIT<IFdtContainer>(cookie);
        return container ? call(*container) : E_FAIL;
    });
}

// The tag is read now, on the calling thread, and travels with the notice. The other notices that
// name this DTM do the same, so sending them later needs no access to its members.
void CDTMBaseImpl::SignalParameterChanged()
{
    NotifyDtmEvents(L"CDTMBaseImpl::SignalParameterChanged", L"OnParameterChanged failed!",
                    [tag = GetSystemTag()](IDtmEvents& events) { return events.OnParameterChanged(tag, _bstr_t(L"")); });
}

// The caller needs the frame's answer, so this calls the container directly on the current thread
// and waits, bypassing the notice queue. False means no container, a failed call or a refusal; the
// first of these leaves no log entry.
bool CDTMBaseImpl::SignalSaveRequest()
{
    bool accepted = false;
    CatchAndLog(TagForLog(), CODE_SITE(L"CDTMBaseImpl::SignalSaveRequest"), [&] {
        CComPtr<IFdtContainer> container = GetFdtContainer();
        if (!container)
            return;
        VARIANT_BOOL answer = VARIANT_FALSE;
        const HRESULT hr = container->SaveRequest(GetSystemTag(), &answer);
        if (FAILED(hr)) {
            LogFrameFailure(*this, CODE_SITE(L"CDTMBaseImpl::SignalSaveRequest"), L"SaveRequest failed!", hr);
            return;
        }
        if (answer == VARIANT_TRUE) {
            accepted = true;
            return;
        }
        // Success code but no VARIANT_TRUE: the frame was reached and declined. Logged apart from
        // a failed call, for which there is an HRESULT to show.
        GetLogger()->Log(LOG_LEVEL_ERROR, GetTag(), CODE_SITE(L"CDTMBaseImpl::SignalSaveRequest"),
                         L"SaveRequest was not accepted!", L"");
    });
    return accepted;
}

void CDTMBaseImpl::SignalFunctionChanged()
{
    NotifyDtmEvents(L"CDTMBaseImpl::SignalFunctionChanged", L"OnFunctionChanged failed!",
                    [tag = GetSystemTag()](IDtmEvents& events) { return events.OnFunctionChanged(tag); });
}

// The invokeId is copied in full because the notice may be sent after the caller's string is gone.
void CDTMBaseImpl::SignalFunctionFinished(const _bstr_t& invokeId, bool success)
{
    NotifyDtmEvents(L"CDTMBaseImpl::SignalFunctionFinished", L"OnInvokedFunctionFinished failed!",
                    [invokeId = OwnCopy(invokeId), success](IDtmEvents& events) {
                        return events.OnInvokedFunctionFinished(invokeId, ToVariantBool(success));
                    });
}

void CDTMBaseImpl::SingalApplicationClosed(const _bstr_t& invokeId)
{
    NotifyDtmEvents(L"CDTMBaseImpl::SingalApplicationClosed", L"OnApplicationClosed failed!",
                    [invokeId = OwnCopy(invokeId)](IDtmEvents& events) { return events.OnApplicationClosed(invokeId); });
}

// Reading the tag beforehand matters most here, as the frame may release the DTM in reply to this
// very event.
void CDTMBaseImpl::SignalPreparedToRelease()
{
    NotifyDtmEvents(L"CDTMBaseImpl::SignalPreparedToRelease", L"OnPreparedToRelease failed!",
                    [tag = GetSystemTag()](IDtmEvents& events) { return events.OnPreparedToRelease(tag); });
}

// Chooses the receiver by content. A topology scan goes to IDtmEvents; any other response goes to
// IScanResponseEvents if the frame has it; failing that, a version 0 frame gets EmptyTopologyScan.
// These calls run on the current thread and not through the notice queue, so they return when the
// frame does.
void CDTMBaseImpl::SignalScanResponse(const _bstr_t& invokeId, const _bstr_t& response)
{
    CatchAndLog(TagForLog(), CODE_SITE(L"CDTMBaseImpl::SignalScanResponse"), [&] {
        if (IsTopologyScan(response)) {
            CComPtr<IDtmEvents> events = GetDtmEvents();
            if (!events)
                return;
            const HRESULT hr = events->OnScanResponse(invokeId, response);
            if (FAILED(hr))
                LogFrameFailure(*this, CODE_SITE(L"CDTMBaseImpl::SignalScanResponse"),
                                L"OnScanResponse failed!", hr);
            return;
        }
        // Asked for only after the topology test, so a frame offering both interfaces still
        // receives topology scans through IDtmEvents.
        CComPtr<IScanResponseEvents> scanEvents = GetScanResponseEvents();
        if (scanEvents) {
            const HRESULT hr = scanEvents->OnScanResponse(invokeId, response);
            if (FAILED(hr))
                LogFrameFailure(*this, CODE_SITE(L"CDTMBaseImpl::SignalScanResponse"),
                                L"OnScanResponse failed!", hr);
            return;
        }
        // An FDT 1.2 frame expects a topology scan in any case; a 1.2.1 frame is told nothing.
        if (GetFdtVersion() != 0)
            return;
        // The substitute goes out under the same invokeId as the real response, whose content is
        // dropped.
        CComPtr<IDtmEvents> events = GetDtmEvents();
        if (events)
            events->OnScanResponse(invokeId, _bstr_t(EmptyTopologyScan));
    });
}

void CDTMBaseImpl::SignalError(const _bstr_t& message)
{
    NotifyDtmEvents(L"CDTMBaseImpl::SignalError", L"OnErrorMessage failed!",
                    [tag = GetSystemTag(), message = OwnCopy(message)](IDtmEvents& events) { return events.OnErrorMessage(tag, message); });
}

void CDTMBaseImpl::SignalOnlineStateChanged(bool online)
{
    NotifyDtmEvents(L"CDTMBaseImpl::SignalOnlineStateChanged", L"OnOnlineStateChanged failed!",
                    [tag = GetSystemTag(), online](IDtmEvents& events) {
                        return events.OnOnlineStateChanged(tag, ToVariantBool(online));
                    });
}

void CDTMBaseImpl::SignalPreparedToReleaseCommunication()
{
    NotifyDtmEvents(L"CDTMBaseImpl::SignalPreparedToReleaseCommunication", L"OnPreparedToReleaseCommunication failed!",
                    [tag = GetSystemTag()](IDtmEvents& events) { return events.OnPreparedToReleaseCommunication(tag); });
}

// The percentage is handed on as given, with no clamping, so callers are responsible for its
// range.
void CDTMBaseImpl::SignalProgress(const _bstr_t& title, short percentage, bool show)
{
    NotifyDtmEvents(L"CDTMBaseImpl::SignalProgress", L"OnProgress failed!",
                    [tag = GetSystemTag(), title = OwnCopy(title), percentage, show](IDtmEvents& events) {
                        return events.OnProgress(tag, title, percentage, ToVariantBool(show));
                    });
}

void CDTMBaseImpl::SignalUploadFinished(const _bstr_t& invokeId, bool success)
{
    SendTransferFinished(invokeId, success, true);
}

void CDTMBaseImpl::SignalDownloadFinished(const _bstr_t& invokeId, bool success)
{
    SendTransferFinished(invokeId, success, false);
}

// Shared end of upload and download; upload selects the event and the log texts, while the state
// change is the same for both.
void CDTMBaseImpl::SendTransferFinished(const _bstr_t& invokeId, bool success, bool upload)
{
    const wchar_t* const function =
        upload ? L"CDTMBaseImpl::SignalUploadFinished" : L"CDTMBaseImpl::SignalDownloadFinished";
    // The DTM's own state first: the data set now matches the device, with or without a frame.
    const bool taken = CatchAndLog(TagForLog(), CODE_SITE(function), [&] {
        // A failed transfer leaves both states as they were, yet the frame is still notified
        // below, with VARIANT_FALSE.
        if (success) {
            SetIsModifiedInDevice(false);
            SetDataSetState(DataSetAllDataLoaded);
        }
    });
    // If updating the state raised, the frame is not told of a success that the DTM has not
    // recorded.
    if (!taken)
        return;
    NotifyDtmEvents(function, upload ? L"OnUploadFinished failed!" : L"OnDownloadFinished failed!",
                    [invokeId = OwnCopy(invokeId), success, upload](IDtmEvents& events) {
                        return upload ? events.OnUploadFinished(invokeId, ToVariantBool(success))
                                      : events.OnDownloadFinished(invokeId, ToVariantBool(success));
                    });
}

// The function call text is built before the notice is created, so an error in building it is
// logged here and no print event goes out.
void CDTMBaseImpl::SignalPrint(unsigned long functionId, bool check)
{
    CatchAndLog(TagForLog(), CODE_SITE(L"CDTMBaseImpl::SignalPrint"), [&] {
        // The cast keeps the bits: on Windows, where long has 32 bits, ids above 2147483647 arrive
        // negative, for example 4294967295 as -1.
        const _bstr_t functionCall =
            GetFunctionManager().CreatePrintFunctionCall(static_cast<long>(functionId), check, 0, 0);
        NotifyDtmEvents(L"CDTMBaseImpl::SignalPrint", L"OnPrint failed!",
                        [tag = GetSystemTag(), functionCall](IDtmEvents& events) { return events.OnPrint(tag, functionCall); });
    });
}

// Called directly, as the frame's answer is the result. False also stands for a frame without the
// audit trail interface, in which case nothing is logged.
bool CDTMBaseImpl::SignalAuditTrailTransaction(bool start)
{
    bool accepted = false;
    CatchAndLog(TagForLog(), CODE_SITE(L"CDTMBaseImpl::SignalAuditTrailTransaction"), [&] {
        CComPtr<IDtmAuditTrailEvents> auditTrail = GetDtmAuditTrailEvents();
        if (!auditTrail)
            return;
        VARIANT_BOOL answer = VARIANT_FALSE;
        const HRESULT hr = start ? auditTrail->OnStartTransaction(GetSystemTag(), &answer)
                                 : auditTrail->OnEndTransaction(GetSystemTag(), &answer);
        if (SUCCEEDED(hr) && answer == VARIANT_TRUE) {
            accepted = true;
            return;
        }
        // Covers refusals too: S_OK with VARIANT_FALSE produces an error entry whose number is 0.
        LogFrameFailure(*this, CODE_SITE(L"CDTMBaseImpl::SignalAuditTrailTransaction"),
                        start ? L"OnStartTransaction failed!" : L"OnEndTransaction failed!", hr);
    });
    return accepted;
}

void CDTMBaseImpl::SignalAuditTrailEvent(const _bstr_t& eventDocument)
{
    CatchAndLog(TagForLog(), CODE_SITE(L"CDTMBaseImpl::SignalAuditTrailEvent"), [&] {
        // Its result is not used, so it is an exception that keeps an invalid document from the
        // frame. Standing before the interface lookup, the check also runs when there is no audit
        // trail to write to.
        GetXMLLoader()->Validate(_bstr_t(L"CDTMBaseImpl::SignalAuditTrailEvent"), eventDocument, true);
        CComPtr<IDtmAuditTrailEvents> auditTrail = GetDtmAuditTrailEvents();
        if (auditTrail)
            auditTrail->OnAuditTrailEvent(GetSystemTag(), eventDocument);
    });
}

void CDTMBaseImpl::SignalExplorerEvent1(const _bstr_t& text1, const _bstr_t& text2)
{
    SendExplorerEvent(1, text1, text2, L"CDTMBaseImpl::SignalExplorerEvent1");
}

// The numbers in the names do not line up with the frame's events. This method passes 4, which
// takes the default branch to OnExplorerEvent3, while SignalExplorerEvent3 passes 3 and reaches
// OnExplorerEvent2.
void CDTMBaseImpl::SignalExplorerEvent2(const _bstr_t& text1, const _bstr_t& text2)
{
    SendExplorerEvent(4, text1, text2, L"CDTMBaseImpl::SignalExplorerEvent2");
}

void CDTMBaseImpl::SignalExplorerEvent3(const _bstr_t& text1, const _bstr_t& text2)
{
    SendExplorerEvent(3, text1, text2, L"CDTMBaseImpl::SignalExplorerEvent3");
}

void CDTMBaseImpl::SendExplorerEvent(int method, const _bstr_t& text1, const _bstr_t& text2, const wchar_t* function)
{
    CatchAndLog(TagForLog(), CODE_SITE(function), [&] {
        CComPtr<IExplorerFrameEvents> explorer = QueryContainer<IExplorerFrameEvents>();
        // Without the explorer interface the user interface is not notified either, because the
        // return skips the NotifyControl call at the end.
        if (!explorer)
            return;
        switch (method) {
        case 1:
            explorer->OnExplorerEvent1(text1, text2);
            break;
        case 3:
            explorer->OnExplorerEvent2(text1, text2);
            break;
        // Takes every number other than 1 and 3, so a new event needs its own case before its
        // number is passed in.
        default:
            explorer->OnExplorerEvent3(text1, text2);
            break;
        }
        // Follows the frame call whatever HRESULT that returned, and passes on text2 alone.
        GetUIManager().NotifyControl(_bstr_t(ExplorerViewProgId), ExplorerViewCode, text2);
    });
}
