#include "communication/CommunicationProvider.h"

#include "communication/CommunicationDocuments.h"
#include "communication/CommunicationEventsProxy.h"
#include "dtmbase/DTMStateMachine.h"
#include "dtmbase/FdtEnumerationTypes.h"
#include "dtmbase/IDTMStatus.h"
#include "dtmbase/IFdtInterfaceAccess.h"
#include "foundation/MessagePump.h"
#include "foundation/ThreadStart.h"
#include "foundation/AutoLock.h"
#include "foundation/BaseException.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/GIT.h"
#include "foundation/GITApartmentCache.h"
#include "foundation/ScopedComApartment.h"
#include "foundation/LogTag.h"
#include "foundation/Logger.h"
#include "foundation/FdtCommonNamespaceManager.h"
#include "foundation/NamespaceManager.h"
#include "foundation/StringUtilities.h"
#include "foundation/XMLLoader.h"
#include "foundation/XMLUtilities.h"

#include <optional>

namespace {

const DWORD kThreadStartTimeoutMs = 10000;

std::wstring Key(const _bstr_t& invokeId)
{
    const _bstr_t lower = CStringUtilities::ToLower(invokeId);
    const wchar_t* text = lower;
    return std::wstring(text ? text : L"", lower.length());
}

// The prefixes of the response queries. Which namespace "fftypes" stands for is ours to say: the
// FDT data types, where a frame may have taken the attribute from.
CNamespaceManager MakeReferenceNamespaces()
{
    CNamespaceManager manager;
    manager.AddNamespace(_bstr_t(L"fdt"), _bstr_t(L"x-schema:FDTDataTypesSchema.xml"));
    manager.AddNamespace(_bstr_t(L"fftypes"), _bstr_t(L"x-schema:FDTDataTypesSchema.xml"));
    return manager;
}

INamespaceManager* ReferenceNamespaces()
{
    static CNamespaceManager manager = MakeReferenceNamespaces();
    return &manager;
}

[[noreturn]] void Raise(const wchar_t* function, unsigned short code, const _bstr_t& details = _bstr_t(L""))
{
    throw CBaseException(CODE_SITE(function), code, details);
}

// The frame's refusal (567) or failure (549 with the HRESULT in decimal).
[[noreturn]] void RaiseRefusal(const wchar_t* function, HRESULT hr)
{
    if (FAILED(hr))
        Raise(function, ErrorCode::ComWrapper, CConversions::long_to_string(static_cast<long>(hr)));
    Raise(function, ErrorCode::RequestDenied);
}

// A text argument for the frame: the _bstr_t's own BSTR, not a copy.
BSTR Arg(const _bstr_t& text)
{
    return const_cast<BSTR>(static_cast<const wchar_t*>(text));
}

HANDLE DuplicateForThread(HANDLE handle)
{
    HANDLE copy = nullptr;
    if (!handle ||
        !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

} // namespace

CCommunicationProvider::CCommunicationProvider()
    : m_statesIdleEvent(EventReset::Manual, true), m_readyEvent(EventReset::Automatic)
{
}

CCommunicationProvider::~CCommunicationProvider()
{
    // Nothing waits on a provider that is going away.
    m_synchronizer.Enable(false);
    StopThread();
    EndOptimization();
    m_readyEvent.Close();
    m_loopLeftEvent.Close();
    m_statesIdleEvent.Close();
    DeletePendingRequests();
    m_synchronizer.ClearEarlyResponses();
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void CCommunicationProvider::Initialize(IDTMStatus* status, IFdtInterfaceAccess* interfaceAccess)
{
    CatchAndRethrow(CODE_SITE(L"CCommunicationProvider::Initialize"), [&] {
        if (!status)
            Raise(L"CCommunicationProvider::Initialize", ErrorCode::InvalidArgument, _bstr_t(L"poDTMStatus == NULL"));
        if (!interfaceAccess)
            interfaceAccess = dynamic_cast<IFdtInterfaceAccess*>(status);
        if (!interfaceAccess)
            Raise(L"CCommunicationProvider::Initialize", ErrorCode::InvalidArgument);
        {
            CAutoLock lock(&m_providerLock);
            m_status = status;
            m_interfaceAccess = interfaceAccess;
        }
        StartThread();
        m_synchronizer.Enable(true);
        CAutoLock lock(&m_providerLock);
        m_initialized = true;
    });
}

void CCommunicationProvider::Terminate()
{
    {
        CAutoLock lock(&m_providerLock);
        if (!m_initialized)
            return;
        m_initialized = false;
    }
    // Before anything else, so that a worker waiting now, or later, for a frame that never
    // answers is free at once (with Terminated) and the shutdown can join it.
    m_synchronizer.Enable(false);
    CatchAndLog(LogContext(), CODE_SITE(L"CCommunicationProvider::Terminate"), [&] { AbortCommunication(); });
    ClearPendingRequests();
    ForgetStatus();
    EndOptimization();
}

void CCommunicationProvider::AbortCommunication()
{
    CComPtr<IFdtCommunication> communication;
    _bstr_t document;
    {
        CAutoLock lock(&m_providerLock);
        if (m_communicationReference.length() == 0)
            return;
        document = MakeAbortDocument(m_communicationReference);
        AbortPendingRequests();
        communication = GetFdtCommunication();
    }
    if (communication)
        communication->Abort(Arg(document));
    {
        CAutoLock lock(&m_providerLock);
        SetDisconnected();
    }
    NotifyStateMoves();
}

// ---------------------------------------------------------------------------------------------
// Requests

IDTMStatus& CCommunicationProvider::Status(const wchar_t* function)
{
    if (!m_status)
        Raise(function, ErrorCode::NotInitialized);
    return *m_status;
}

void CCommunicationProvider::CheckRequest(const wchar_t* function, unsigned long condition)
{
    if (!m_initialized)
        Raise(function, ErrorCode::NotInitialized);
    Status(function).VerifyCondition(condition);
}

void CCommunicationProvider::ConnectRequest(const _bstr_t& invokeId, const _bstr_t& protocolId, const _bstr_t& request)
{
    const wchar_t* const name = L"CCommunicationProvider::ConnectRequest";
    CatchAndRethrow(CODE_SITE(name), [&] {
        CComPtr<IFdtCommunication> communication;
        {
            CAutoLock lock(&m_providerLock);
            CheckRequest(name, DtmCondition::ConnectRequest);
            if (m_communicationReference.length() != 0)
                Raise(name, ErrorCode::ConnectionExists);
            communication = GetFdtCommunication();
            if (!communication)
                Raise(name, ErrorCode::InvalidCommunicationPointer);
            SetConnecting();
            AddPendingRequest(PendingKind::Connect, invokeId, request, false);
        }
        // Outside the lock: a frame that answers inside the call reaches the provider on the
        // communication thread. Whatever fails from here on leaves no request pending and the
        // DTM where it was.
        HRESULT hr = S_OK;
        VARIANT_BOOL accepted = VARIANT_FALSE;
        try {
            NotifyStateMoves();
            CComPtr<IFdtCommunicationEvents> callback;
            if (CComPtr<IUnknown> sink = GetEventsSink()) {
                const HRESULT queried = sink->QueryInterface(IID_IFdtCommunicationEvents, callback.put_void());
                if (FAILED(queried) && queried != E_NOINTERFACE)
                    throw _com_error(queried);
            }
            hr = communication->ConnectRequest(callback, Arg(invokeId), Arg(protocolId), Arg(request), &accepted);
        } catch (...) {
            RollBackConnect(invokeId);
            throw;
        }
        if (FAILED(hr) || accepted != VARIANT_TRUE) {
            RollBackConnect(invokeId);
            RaiseRefusal(name, hr);
        }
    });
}

void CCommunicationProvider::RollBackConnect(const _bstr_t& invokeId) noexcept
{
    CatchAndLog(LogContext(), CODE_SITE(L"CCommunicationProvider::RollBackConnect"), [&] {
        CAutoLock lock(&m_providerLock);
        RemovePendingRequest(invokeId);
        SetDisconnected();
    });
    NotifyStateMoves();
}

void CCommunicationProvider::DisconnectRequest(const _bstr_t& invokeId, const _bstr_t& request)
{
    const wchar_t* const name = L"CCommunicationProvider::DisconnectRequest";
    CatchAndRethrow(CODE_SITE(name), [&] {
        CComPtr<IFdtCommunication> communication;
        {
            CAutoLock lock(&m_providerLock);
            CheckRequest(name, DtmCondition::DisconnectRequest);
            if (m_communicationReference.length() == 0)
                Raise(name, ErrorCode::InvalidCommunicationReference);
            communication = GetFdtCommunication();
            if (!communication)
                Raise(name, ErrorCode::InvalidCommunicationPointer);
            SetDisconnecting();
            AddPendingRequest(PendingKind::Disconnect, invokeId, request, false);
        }
        NotifyStateMoves();
        VARIANT_BOOL accepted = VARIANT_FALSE;
        const HRESULT hr = communication->DisconnectRequest(Arg(invokeId), Arg(request), &accepted);
        if (FAILED(hr) || accepted != VARIANT_TRUE) {
            {
                CAutoLock lock(&m_providerLock);
                RemovePendingRequest(invokeId);
                if (m_connectionState == ConnectionState::Disconnecting)
                    SetConnected();
            }
            NotifyStateMoves();
            RaiseRefusal(name, hr);
        }
    });
}

void CCommunicationProvider::TransactionRequest(const _bstr_t& invokeId, const _bstr_t& request, bool keepPending)
{
    const wchar_t* const name = L"CCommunicationProvider::TransactionRequest";
    CatchAndRethrow(CODE_SITE(name), [&] {
        CComPtr<IFdtCommunication> communication;
        {
            CAutoLock lock(&m_providerLock);
            CheckRequest(name, DtmCondition::TransactionRequest);
            if (m_communicationReference.length() == 0)
                Raise(name, ErrorCode::InvalidCommunicationReference);
            communication = GetFdtCommunication();
            if (!communication)
                Raise(name, ErrorCode::InvalidCommunicationPointer);
            AddPendingRequest(PendingKind::Transaction, invokeId, request, keepPending);
        }
        VARIANT_BOOL accepted = VARIANT_FALSE;
        const HRESULT hr = communication->TransactionRequest(Arg(invokeId), Arg(request), &accepted);
        if (FAILED(hr) || accepted != VARIANT_TRUE) {
            RemovePendingRequest(invokeId);
            NotifyStateMoves();
            RaiseRefusal(name, hr);
        }
    });
}

void CCommunicationProvider::Abort(const _bstr_t& abortDocument)
{
    const wchar_t* const name = L"CCommunicationProvider::Abort";
    CatchAndRethrow(CODE_SITE(name), [&] {
        CComPtr<IFdtCommunication> communication;
        {
            CAutoLock lock(&m_providerLock);
            CheckRequest(name, DtmCondition::CommunicationAbort);
            communication = GetFdtCommunication();
            if (!communication)
                Raise(name, ErrorCode::InvalidCommunicationPointer);
            AbortPendingRequests();
        }
        communication->Abort(Arg(abortDocument));
        {
            CAutoLock lock(&m_providerLock);
            SetDisconnected();
        }
        NotifyStateMoves();
    });
}

_bstr_t CCommunicationProvider::GetSupportedProtocols()
{
    const wchar_t* const name = L"CCommunicationProvider::GetSupportedProtocols";
    return CatchAndRethrow(CODE_SITE(name), [&] {
        if (!IsInitialized())
            Raise(name, ErrorCode::NotInitialized);
        CComPtr<IFdtCommunication> communication;
        {
            CAutoLock lock(&m_providerLock);
            Status(name).VerifyCondition(DtmCondition::GetSupportedProtocols);
            communication = GetFdtCommunication();
        }
        if (!communication)
            Raise(name, ErrorCode::InvalidCommunicationPointer);
        BSTR protocols = nullptr;
        const HRESULT hr = communication->GetSupportedProtocols(&protocols);
        _bstr_t answer(protocols, false);
        if (FAILED(hr))
            Raise(name, ErrorCode::ComWrapper, CConversions::long_to_string(static_cast<long>(hr)));
        return answer;
    });
}

namespace {

// Before Initialize there is no state to check: the answer is the same.
void RaiseSequenceNotSupported(IDTMStatus* status, unsigned long condition, const wchar_t* function)
{
    if (status)
        status->VerifyCondition(condition);
    Raise(function, ErrorCode::NotSupported);
}

} // namespace

void CCommunicationProvider::SequenceBegin()
{
    CAutoLock lock(&m_providerLock);
    RaiseSequenceNotSupported(m_status, DtmCondition::SequenceBegin, L"CCommunicationProvider::SequenceBegin");
}

void CCommunicationProvider::SequenceStart()
{
    CAutoLock lock(&m_providerLock);
    RaiseSequenceNotSupported(m_status, DtmCondition::SequenceStart, L"CCommunicationProvider::SequenceStart");
}

void CCommunicationProvider::SequenceEnd()
{
    CAutoLock lock(&m_providerLock);
    RaiseSequenceNotSupported(m_status, DtmCondition::SequenceEnd, L"CCommunicationProvider::SequenceEnd");
}

// ---------------------------------------------------------------------------------------------
// Callbacks, on the communication thread

template <class Body>
void CCommunicationProvider::RunCallback(const wchar_t* name, Body&& body) noexcept
{
    CatchAndLog(LogContext(), CODE_SITE(name), std::forward<Body>(body));
}

void CCommunicationProvider::OnAbort(BSTR communicationReference)
{
    RunCallback(L"CCommunicationProvider::OnAbort", [&] { HandleAbort(_bstr_t(communicationReference)); });
}

void CCommunicationProvider::OnConnectResponse(BSTR invokeId, BSTR response)
{
    RunCallback(L"CCommunicationProvider::OnConnectResponse",
                [&] { HandleConnectResponse(_bstr_t(invokeId), _bstr_t(response)); });
}

void CCommunicationProvider::OnDisconnectResponse(BSTR invokeId, BSTR response)
{
    RunCallback(L"CCommunicationProvider::OnDisconnectResponse",
                [&] { HandleDisconnectResponse(_bstr_t(invokeId), _bstr_t(response)); });
}

void CCommunicationProvider::OnTransactionResponse(BSTR invokeId, BSTR response)
{
    RunCallback(L"CCommunicationProvider::OnTransactionResponse",
                [&] { HandleTransactionResponse(_bstr_t(invokeId), _bstr_t(response)); });
}

void CCommunicationProvider::OnConnectResponse2(BSTR invokeId, BSTR connectResponse, BSTR response)
{
    RunCallback(L"CCommunicationProvider::OnConnectResponse2", [&] {
        HandleConnectResponse2(_bstr_t(invokeId), _bstr_t(connectResponse), _bstr_t(response));
    });
}

void CCommunicationProvider::HandleAbort(const _bstr_t& communicationReference)
{
    {
        CAutoLock lock(&m_providerLock);
        if (!m_initialized || !CStringUtilities::Equals(communicationReference, m_communicationReference, false))
            return;
        // The waiting worker is woken whatever the state machine makes of the abort.
        CatchAndLog(LogContext(), CODE_SITE(L"CCommunicationProvider::HandleAbort"),
                    [&] { SetAbortedByFrame(); });
    }
    NotifyStateMoves();
    AbortPendingRequests();
}

void CCommunicationProvider::HandleConnectResponse(const _bstr_t& invokeId, const _bstr_t& response)
{
    HandleConnectResponse2(invokeId, DefaultConnectResponseDocument(), response);
}

void CCommunicationProvider::HandleConnectResponse2(const _bstr_t& invokeId, const _bstr_t& connectResponse,
                                                    const _bstr_t& response)
{
    // A connect-response document without the four numbers counts as a parent of 0.0.0.0: the
    // waiting worker must get its answer in every case.
    SchemaVersion parent;
    if (!CatchAndLog(LogContext(), CODE_SITE(L"CCommunicationProvider::HandleConnectResponse2"),
                     [&] { parent = ReadParentFdtVersion(connectResponse); }))
        parent.Clear();
    {
        CAutoLock lock(&m_providerLock);
        m_parentFdtVersion = parent;
    }
    std::unique_ptr<CPendingRequest> record = TakePendingRequest(invokeId, false);
    if (!record)
        return;
    _bstr_t reference;
    const bool failed = ExtractCommunicationReference(response, reference);
    // A provider terminated meanwhile keeps no connection: the one the frame opened is aborted.
    bool terminated = false;
    CatchAndLog(LogContext(), CODE_SITE(L"CCommunicationProvider::HandleConnectResponse2"), [&] {
        CAutoLock lock(&m_providerLock);
        terminated = !m_initialized;
        if (terminated) {
            SetDisconnected();
            return;
        }
        if (failed) {
            SetDisconnected();
        } else {
            m_communicationReference = reference;
            SetConnected();
        }
    });
    NotifyStateMoves();
    if (terminated) {
        if (!failed) {
            CatchAndLog(LogContext(), CODE_SITE(L"CCommunicationProvider::HandleConnectResponse2"), [&] {
                if (CComPtr<IFdtCommunication> communication = GetFdtCommunication())
                    communication->Abort(Arg(MakeAbortDocument(reference)));
            });
        }
        return;
    }
    record->SetResponse(response);
    m_synchronizer.Deliver(record.release());
}

void CCommunicationProvider::HandleDisconnectResponse(const _bstr_t& invokeId, const _bstr_t& response)
{
    std::unique_ptr<CPendingRequest> record = TakePendingRequest(invokeId, false);
    if (!record)
        return;
    const bool failed = HasCommunicationError(response);
    bool terminated = false;
    CatchAndLog(LogContext(), CODE_SITE(L"CCommunicationProvider::HandleDisconnectResponse"), [&] {
        CAutoLock lock(&m_providerLock);
        terminated = !m_initialized;
        if (terminated)
            return;
        if (!failed)
            SetDisconnected();
        else if (m_connectionState == ConnectionState::Disconnecting)
            SetConnected();
    });
    NotifyStateMoves();
    if (terminated)
        return;
    record->SetResponse(response);
    m_synchronizer.Deliver(record.release());
}

void CCommunicationProvider::HandleTransactionResponse(const _bstr_t& invokeId, const _bstr_t& response)
{
    std::unique_ptr<CPendingRequest> record = TakePendingRequest(invokeId, true);
    if (!record)
        return;
    record->SetResponse(response);
    m_synchronizer.Deliver(record.release());
}

bool CCommunicationProvider::HasCommunicationError(const _bstr_t& response)
{
    bool hasError = true;
    CatchAndLog(LogContext(), CODE_SITE(L"CCommunicationProvider::HasCommunicationError"), [&] {
        CComPtr<IXMLDOMDocument2> document;
        GetXMLLoader()->LoadFromString(document, response, false, GetFdtCommonNamespaceManager());
        hasError = CXMLUtilities::GetNodeValue(document, _bstr_t(L"//@communicationError"), false).length() != 0;
    });
    return hasError;
}

bool CCommunicationProvider::ExtractCommunicationReference(const _bstr_t& response, _bstr_t& reference)
{
    reference = _bstr_t(L"");
    bool failed = true;
    CatchAndLog(LogContext(), CODE_SITE(L"CCommunicationProvider::ExtractCommunicationReference"), [&] {
        CComPtr<IXMLDOMDocument2> document;
        GetXMLLoader()->LoadFromString(document, response, false, ReferenceNamespaces());
        _bstr_t value = CXMLUtilities::GetNodeValue(document, _bstr_t(L"//@communicationReference"), false);
        if (value.length() == 0)
            value = CXMLUtilities::GetNodeValue(document, _bstr_t(L"//@fftypes:communicationReference"), false);
        if (value.length() != 0 && !CStringUtilities::Equals(value, _bstr_t(kNullCommunicationReference), false)) {
            reference = value;
            failed = false;
        }
    });
    return failed;
}

// ---------------------------------------------------------------------------------------------
// States, under providerLock

void CCommunicationProvider::MoveState(unsigned long state, const _bstr_t& reason)
{
    if (m_status)
        m_stateMoves.push_back(StateMove{state, reason});
}

bool CCommunicationProvider::ClaimStateMoves()
{
    if (m_notifyingThreadId)
        return false;
    m_notifyingThreadId = GetCurrentThreadId();
    m_statesIdleEvent.Reset();
    return true;
}

void CCommunicationProvider::ReleaseStateMoves()
{
    m_notifyingThreadId = 0;
    m_statesIdleEvent.Set();
}

void CCommunicationProvider::MakeStateMoves()
{
    for (;;) {
        StateMove move{0, _bstr_t()};
        IDTMStatus* status = nullptr;
        {
            CAutoLock lock(&m_providerLock);
            if (m_stateMoves.empty() || !m_status) {
                // Once the status is forgotten, the moves decided before have no one to reach.
                m_stateMoves.clear();
                return;
            }
            move = m_stateMoves.front();
            m_stateMoves.erase(m_stateMoves.begin());
            status = m_status;
        }
        CatchAndLog(LogContext(), CODE_SITE(L"CCommunicationProvider::NotifyStateMoves"),
                    [&] { status->SetState(move.state, false, move.reason); });
    }
}

void CCommunicationProvider::NotifyStateMoves() noexcept
{
    bool claimed = false;
    CatchAndLog(LogContext(), CODE_SITE(L"CCommunicationProvider::NotifyStateMoves"), [&] {
        {
            CAutoLock lock(&m_providerLock);
            claimed = ClaimStateMoves();
        }
        if (claimed)
            MakeStateMoves();
    });
    if (claimed) {
        // Also after a failure: a later caller must be able to make the moves left.
        CAutoLock lock(&m_providerLock);
        ReleaseStateMoves();
    }
}

void CCommunicationProvider::ForgetStatus() noexcept
{
    // The thread that makes the moves may be on its way to the status with a move it has taken out
    // of the queue: it is waited for, unless Terminate runs inside that very move (a frame that
    // answers a notice sent on its own thread). The moves it makes tell the status nothing of the
    // frame, so the wait does not depend on the frame; messages still flow for cross-apartment calls.
    bool claimed = false;
    CatchAndLog(LogContext(), CODE_SITE(L"CCommunicationProvider::Terminate"), [&] {
        for (;;) {
            {
                CAutoLock lock(&m_providerLock);
                claimed = ClaimStateMoves();
                if (claimed || m_notifyingThreadId == GetCurrentThreadId())
                    break;
            }
            HANDLE idle = m_statesIdleEvent.Get();
            WaitWithMessagePump(1, &idle, false, INFINITE);
        }
        MakeStateMoves();
    });
    CAutoLock lock(&m_providerLock);
    m_status = nullptr;
    m_stateMoves.clear();
    if (claimed)
        ReleaseStateMoves();
}

void CCommunicationProvider::SetConnecting()
{
    MoveState(DtmState::GoingOnline, _bstr_t(L""));
    m_connectionState = ConnectionState::Connecting;
}

void CCommunicationProvider::SetConnected()
{
    MoveState(DtmState::Online, _bstr_t(L""));
    m_connectionState = ConnectionState::Connected;
}

void CCommunicationProvider::SetDisconnecting()
{
    MoveState(DtmState::GoingOffline, _bstr_t(L""));
    m_connectionState = ConnectionState::Disconnecting;
}

void CCommunicationProvider::SetDisconnected()
{
    m_communicationReference = _bstr_t(L"");
    MoveState(DtmState::CommunicationSet, _bstr_t(L""));
    m_connectionState = ConnectionState::Disconnected;
}

void CCommunicationProvider::SetAbortedByFrame()
{
    m_communicationReference = _bstr_t(L"");
    m_connectionState = ConnectionState::AbortedByFrame;
    _bstr_t reason;
    MakeCommunicationErrorXml(reason, CommunicationErrorAbort, Status(L"CCommunicationProvider::SetAbortedByFrame").GetTag(),
                              _bstr_t(L""), _bstr_t(L""));
    MoveState(DtmState::CommunicationSet, reason);
}

bool CCommunicationProvider::IsConnected()
{
    // The provider's own connection state: the move to Online may not have reached the status yet
    // when the worker has the connect answer.
    CAutoLock lock(&m_providerLock);
    return m_initialized && m_connectionState == ConnectionState::Connected;
}

long CCommunicationProvider::GetConnectionState()
{
    CAutoLock lock(&m_providerLock);
    return m_connectionState;
}

_bstr_t CCommunicationProvider::GetCommunicationReference()
{
    // Written on the communication thread: read under the same lock.
    CAutoLock lock(&m_providerLock);
    return m_communicationReference.length() ? _bstr_t(static_cast<const wchar_t*>(m_communicationReference))
                                             : _bstr_t(L"");
}

SchemaVersion CCommunicationProvider::GetParentFdtVersion()
{
    CAutoLock lock(&m_providerLock);
    return m_parentFdtVersion;
}

bool CCommunicationProvider::IsInitialized()
{
    CAutoLock lock(&m_providerLock);
    return m_initialized;
}

_bstr_t CCommunicationProvider::LogContext() noexcept
{
    return ReadLogTag(
        [this] {
            CAutoLock lock(&m_providerLock);
            return m_status ? m_status->GetTag() : _bstr_t(L"");
        },
        nullptr);
}

// ---------------------------------------------------------------------------------------------
// Pending requests

void CCommunicationProvider::AddPendingRequest(long kind, const _bstr_t& invokeId, const _bstr_t& request,
                                               bool keepPending)
{
    std::unique_ptr<CPendingRequest> record(new CPendingRequest(kind, invokeId, request, keepPending));
    CAutoLock lock(&m_pendingLock);
    m_pendingRequests[Key(invokeId)] = std::move(record);
}

std::unique_ptr<CPendingRequest> CCommunicationProvider::TakePendingRequest(const _bstr_t& invokeId, bool keepIfFlagged)
{
    CAutoLock lock(&m_pendingLock);
    const auto found = m_pendingRequests.find(Key(invokeId));
    if (found == m_pendingRequests.end())
        return nullptr;
    if (keepIfFlagged && found->second->GetFlag())
        return std::unique_ptr<CPendingRequest>(new CPendingRequest(*found->second));
    std::unique_ptr<CPendingRequest> record = std::move(found->second);
    m_pendingRequests.erase(found);
    return record;
}

void CCommunicationProvider::RemovePendingRequest(const _bstr_t& invokeId)
{
    // providerLock first (the roll-back moves the connection state); the state observers then
    // run without the pending table held.
    CAutoLock providerLock(&m_providerLock);
    std::unique_ptr<CPendingRequest> record = TakePendingRequest(invokeId, false);
    if (!record || !m_status)
        return;
    // The provider's own connection state: a move decided may not have reached the state machine yet.
    if (record->GetKind() == PendingKind::Connect && m_connectionState == ConnectionState::Connecting)
        SetDisconnected();
    else if (record->GetKind() == PendingKind::Disconnect && m_connectionState == ConnectionState::Disconnecting)
        SetConnected();
}

bool CCommunicationProvider::IsPendingRequestKept(const _bstr_t& invokeId)
{
    CAutoLock lock(&m_pendingLock);
    const auto found = m_pendingRequests.find(Key(invokeId));
    return found != m_pendingRequests.end() && found->second->GetFlag();
}

void CCommunicationProvider::AbortPendingRequests()
{
    CAutoLock lock(&m_pendingLock);
    for (auto& entry : m_pendingRequests) {
        entry.second->SetAborted();
        m_synchronizer.Deliver(entry.second.release());
    }
    m_pendingRequests.clear();
}

void CCommunicationProvider::DeletePendingRequests()
{
    CAutoLock lock(&m_pendingLock);
    m_pendingRequests.clear();
}

void CCommunicationProvider::ClearPendingRequests()
{
    DeletePendingRequests();
    m_synchronizer.ClearEarlyResponses();
}

size_t CCommunicationProvider::PendingRequestCount()
{
    CAutoLock lock(&m_pendingLock);
    return m_pendingRequests.size();
}

unsigned long CCommunicationProvider::WaitForResponse(const _bstr_t& invokeId, CPendingRequest& record, DWORD timeout)
{
    record.SetInvokeId(invokeId);
    record.SetKind(PendingKind::Any);
    const unsigned long result = m_synchronizer.Wait(&record, timeout);
    if (result == WaitResult::TimedOut && invokeId.length() != 0 && !IsPendingRequestKept(invokeId)) {
        // Withdrawn: a late answer finds no record and is dropped.
        m_synchronizer.DropEarlyResponse(invokeId);
        RemovePendingRequest(invokeId);
        NotifyStateMoves();
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// The frame's interface and the callback object

CComPtr<IFdtCommunication> CCommunicationProvider::GetFdtCommunication()
{
    return m_interfaceAccess ? m_interfaceAccess->GetFdtCommunication() : CComPtr<IFdtCommunication>();
}

CComPtr<IUnknown> CCommunicationProvider::GetEventsSink()
{
    return GetGIT()->GetInterface(m_sinkCookie, IID_IFdtCommunicationEvents);
}

void CCommunicationProvider::BeginOptimization()
{
    CComPtr<IFdtCommunication> communication = GetFdtCommunication();
    m_cachedCommunication = communication;
    m_cachedThreadId = GetCurrentThreadId();
}

void CCommunicationProvider::EndOptimization()
{
    if (m_cachedCommunication || m_cachedThreadId) {
        m_cachedCommunication.Release();
        m_cachedThreadId = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// The communication thread

void CCommunicationProvider::StartThread()
{
    if (m_threadHandle || m_threadId)
        return;
    if (!m_loopLeftEvent)
        m_loopLeftEvent = CUniqueEvent(EventReset::Manual);
    else
        m_loopLeftEvent.Reset(); // set by the thread of an earlier channel
    m_threadReadyEvent.Reset(DuplicateForThread(m_readyEvent.Get()));
    m_threadLoopLeftEvent.Reset(DuplicateForThread(m_loopLeftEvent.Get()));
    if (m_threadReadyEvent && m_threadLoopLeftEvent)
        m_threadHandle.Reset(StartMemberThread(this, &CCommunicationProvider::ThreadProc, &m_threadId));
    if (!m_threadHandle) {
        m_threadReadyEvent.Reset();
        m_threadLoopLeftEvent.Reset();
        m_threadId = 0;
    }
    if (!m_threadHandle || !m_readyEvent.Wait(kThreadStartTimeoutMs))
        Raise(L"CCommunicationProvider::Initialize", ErrorCode::ThreadCreation);
}

// An address inside the library that holds the communication thread's code.
static void CommunicationThreadAnchor() {}

unsigned CCommunicationProvider::ThreadProc()
{
    // The thread may outlive the provider and the DTM (the frame's last release of the callback):
    // it holds its library until its very last instruction, so that the frame's unloading of the
    // DTM cannot pull the code from under it.
    HMODULE library = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&CommunicationThreadAnchor),
                       &library);
    // Everything the thread needs after readiness is its own: the provider may be gone by then.
    CUniqueHandle ready(m_threadReadyEvent.Release());
    CUniqueHandle loopLeft(m_threadLoopLeftEvent.Release());
    // Left by hand before FreeLibraryAndExitThread, which runs no destructor.
    std::optional<CScopedComApartment> apartment(std::in_place, COINIT_APARTMENTTHREADED);
    MSG message;
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE); // the queue WM_QUIT is posted to

    bool destroyed = false;
    CCommunicationEventsProxy* proxy = nullptr;
    DWORD cookie = 0;
    const bool registered = CatchAndLog(CODE_SITE(L"CCommunicationProvider::ThreadProc"), [&] {
        CComObject<CCommunicationEventsProxy>* created = nullptr;
        const HRESULT hr = CComObject<CCommunicationEventsProxy>::CreateInstance(&created);
        if (FAILED(hr))
            throw _com_error(hr);
        // The thread's reference; on a failed registration its release destroys the object at once.
        CComPtr<IFdtCommunicationEvents> held(created);
        created->SetDestroyedFlag(&destroyed);
        created->SetSinks(this, this);
        proxy = created;
        cookie = GetGIT()->RegisterInterface(held, IID_IFdtCommunicationEvents);
        m_sinkCookie = cookie;
    });
    SetEvent(ready.Get());
    ready.Reset();

    if (registered) {
        CGITApartmentCache cache;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        cache.Close();
        proxy->SetSinks(nullptr, nullptr);
        GetGIT()->RevokeInterface(cookie);
    }
    // From here on nothing reaches the provider.
    SetEvent(loopLeft.Get());
    loopLeft.Reset();

    // The frame may still hold the callback object; its releases arrive as calls into this
    // apartment. Without an object there is nothing to wait for.
    while (proxy && !destroyed) {
        PumpNonInputMessages();
        if (!destroyed)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    apartment.reset();
    if (library)
        FreeLibraryAndExitThread(library, 0);
    return 0;
}

void CCommunicationProvider::StopThread()
{
    if (!m_threadId || !m_threadHandle)
        return;
    m_sinkCookie = 0;
    // The destructor must not return while a callback could still reach this object: wait for
    // the thread to leave its loop (or end), dispatching our own messages meanwhile, since a
    // running callback may be calling into this thread.
    if (PostThreadMessageW(m_threadId, WM_QUIT, 0, 0) && m_loopLeftEvent) {
        const HANDLE events[2] = {m_loopLeftEvent.Get(), m_threadHandle.Get()};
        WaitWithMessagePump(2, events, false, INFINITE);
    }
    m_threadHandle.Reset();
    m_threadId = 0;
}
