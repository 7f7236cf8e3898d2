#include "dtmbase/OnlineStateObserver.h"

#include "dtmbase/DTMStateMachine.h"
#include "dtmbase/IContainerServices.h"
#include "dtmbase/IDTMStatus.h"
#include "dtmbase/StateTracker.h"
#include "dtmbase/UIManager.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "foundation/LogTag.h"
#include "foundation/Logger.h"
#include "foundation/NullNamespaceManager.h"
#include "foundation/SourceLocation.h"
#include "foundation/XMLLoader.h"
#include "foundation/XMLUtilities.h"
#include "platform/com/ThrowIfFailed.h"

namespace {

const long UpdateCodeState = 1;

// In the order of registration and removal.
const unsigned long ObservedStates[] = {
    DtmState::Online, DtmState::CommunicationSet, DtmState::GoingOffline, DtmState::GoingOnline, DtmState::Configured,
};

struct OnlineStateText {
    unsigned long state;
    const wchar_t* text;
};

const OnlineStateText OnlineStateTexts[] = {
    {DtmState::GoingOffline, L"goingOffline"},
    {DtmState::Online, L"online"},
    {DtmState::GoingOnline, L"goingOnline"},
    {DtmState::CommunicationSet, L"communicationSet"},
};

// The moves an FDT 1.2 frame hears of, with the online flag they carry.
struct OnlineFlagMove {
    unsigned long from;
    unsigned long to;
    VARIANT_BOOL online;
};

const OnlineFlagMove OnlineFlagMoves[] = {
    {DtmState::GoingOnline, DtmState::Online, VARIANT_TRUE},
    {DtmState::GoingOffline, DtmState::CommunicationSet, VARIANT_FALSE},
    {DtmState::Online, DtmState::CommunicationSet, VARIANT_FALSE},
};

const wchar_t TransitionTemplate[] = L"<FDT xmlns='x-schema:DTMStateSchema.xml' "
                                     L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml' >"
                                     L"\t<DtmStateTransition>"
                                     L"\t\t<PreviousState fdt:dtmStateMachine='' />"
                                     L"\t\t<CurrentState fdt:dtmStateMachine='' />"
                                     L"</DtmStateTransition></FDT>";

// A missing interface leaves the pointer null; any other refusal is a failure.
template <class I>
CComPtr<I> QueryOptional(IUnknown* source, REFIID iid)
{
    CComPtr<I> result;
    if (!source)
        return result;
    const HRESULT hr = source->QueryInterface(iid, result.put_void());
    if (hr == E_NOINTERFACE)
        result.Release();
    else
        ThrowIfFailed(hr);
    return result;
}

} // namespace

COnlineStateObserver::COnlineStateObserver()
    : m_services(nullptr), m_tracker(nullptr), m_status(nullptr), m_uiManager(nullptr), m_registrations{}
{
}

COnlineStateObserver::~COnlineStateObserver() = default;

void COnlineStateObserver::Initialize(CStateTracker* tracker, IContainerServices* services, IDTMStatus* status,
                                      CUIManager* uiManager)
{
    m_tracker = tracker;
    m_services = services;
    m_status = status;
    m_uiManager = uiManager;
    if (!m_tracker)
        return;
    for (size_t i = 0; i < sizeof(ObservedStates) / sizeof(ObservedStates[0]); ++i)
        m_registrations[i] = m_tracker->Register(ObservedStates[i], this);
}

void COnlineStateObserver::Terminate()
{
    if (!m_tracker)
        return;
    for (unsigned long& id : m_registrations) {
        m_tracker->Unregister(id);
        id = 0;
    }
}

void COnlineStateObserver::OnStateChanged(unsigned long previousState, unsigned long newState, const _bstr_t& reason)
{
    if (previousState != DtmState::Configured && newState != DtmState::Configured && m_status) {
        if (m_status->GetFdtVersion() >= 1)
            UseIDtmEvents2(previousState, newState, reason);
        else
            UseIDtmEvents(previousState, newState);
    }
    // After a fall-back with a reason the connection was lost, not left.
    const _bstr_t text = newState == DtmState::CommunicationSet && reason.length() > 0
                             ? _bstr_t(L"<DTMInfo state='Aborted' />")
                             : _bstr_t(L"<DTMInfo state='") + CDTMStateMachine::GetStateName(newState) + L"' />";
    if (m_uiManager)
        m_uiManager->NotifyAll(UpdateCodeState, text);
}

void COnlineStateObserver::UseIDtmEvents(unsigned long previousState, unsigned long newState)
{
    CatchAndLog(GetTag(), CODE_SITE(L"COnlineStateObserver::UseIDtmEvents"), [&] {
        const OnlineFlagMove* move = nullptr;
        for (const OnlineFlagMove& candidate : OnlineFlagMoves) {
            if (candidate.from == previousState && candidate.to == newState)
                move = &candidate;
        }
        if (!move)
            return;
        const _bstr_t tag = m_status ? m_status->GetSystemTag() : _bstr_t(L"");
        Send(L"COnlineStateObserver::UseIDtmEvents", [tag, online = move->online](IFdtContainer& container) {
            CComPtr<IDtmEvents> events = QueryOptional<IDtmEvents>(&container, IID_IDtmEvents);
            return events ? events->OnOnlineStateChanged(tag, online) : E_FAIL;
        });
    });
}

void COnlineStateObserver::UseIDtmEvents2(unsigned long previousState, unsigned long newState, const _bstr_t& reason)
{
    CatchAndLog(GetTag(), CODE_SITE(L"COnlineStateObserver::UseIDtmEvents2"), [&] {
        const _bstr_t tag = m_status ? m_status->GetSystemTag() : _bstr_t(L"");
        const _bstr_t document = MakeTransitionDocument(previousState, newState, reason);
        Send(L"COnlineStateObserver::UseIDtmEvents2", [tag, document](IFdtContainer& container) {
            CComPtr<IDtmEvents2> events = QueryOptional<IDtmEvents2>(&container, IID_IDtmEvents2);
            return events ? events->OnStateChanged(tag, document) : E_FAIL;
        });
    });
}

void COnlineStateObserver::Send(const wchar_t* function, std::function<HRESULT(IFdtContainer&)> call)
{
    if (m_sender) {
        m_sender(function, std::move(call));
        return;
    }
    CComPtr<IFdtContainer> container = m_services ? m_services->GetFdtContainer() : CComPtr<IFdtContainer>();
    const HRESULT hr = container ? call(*container) : E_FAIL;
    if (FAILED(hr))
        LogFailure(FormatSourceLocation(_bstr_t(function), _bstr_t(__FILE__), __LINE__), hr);
}

_bstr_t COnlineStateObserver::MakeTransitionDocument(unsigned long previousState, unsigned long newState,
                                                     const _bstr_t& reason)
{
    CComPtr<IXMLDOMNode> communicationError;
    if (reason.length() > 0) {
        const CodeSite location = CODE_SITE(L"COnlineStateObserver::MakeTransitionDocument");
        // Logged with this location in front, so that the entry names who could not read the reason.
        CatchAndLog(GetTag(), location, [&] {
            CatchAndRethrow(location, [&] {
                CComPtr<IXMLDOMDocument2> reasonDocument;
                GetXMLLoader()->LoadFromString(reasonDocument, reason, false, GetNullNamespaceManager());
                ThrowIfFailed(reasonDocument->selectSingleNode(_bstr_t(L"//fdt:CommunicationError"),
                                                       communicationError.put()));
            });
        });
    }

    CComPtr<IXMLDOMDocument2> document;
    GetXMLLoader()->LoadFromString(document, _bstr_t(TransitionTemplate), false, GetNullNamespaceManager());
    if (communicationError)
        InsertChildNodeAt(document, L"//DtmStateTransition", communicationError, true, false);
    // The attributes by their names as written: the query language takes element prefixes as
    // written but not every implementation of it does so for attributes.
    CXMLUtilities::SetAttributeValue(document, L"//PreviousState", L"fdt:dtmStateMachine",
                                     GetOnlineStateText(previousState));
    CXMLUtilities::SetAttributeValue(document, L"//CurrentState", L"fdt:dtmStateMachine", GetOnlineStateText(newState));

    const _bstr_t text = XmlOf(document);
    GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, GetTag(), CODE_SITE(L"COnlineStateObserver::MakeTransitionDocument"),
                     text, _bstr_t(L""));
    return text;
}

_bstr_t COnlineStateObserver::GetOnlineStateText(unsigned long state)
{
    for (const OnlineStateText& entry : OnlineStateTexts) {
        if (entry.state == state)
            return _bstr_t(entry.text);
    }
    return _bstr_t(L"");
}

void COnlineStateObserver::LogFailure(const _bstr_t& location, HRESULT hr)
{
    GetLogger()->Log(LOG_LEVEL_ERROR, GetTag(), location, L"Failed!", CConversions::long_to_string(hr));
}

_bstr_t COnlineStateObserver::GetTag()
{
    // The tag is for the log only; a failure to get it must not cost the notice.
    return ReadLogTag([this] { return m_status ? m_status->GetTag() : _bstr_t(L""); }, L"");
}
