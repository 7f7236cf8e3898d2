#pragma once
// The DTM's side of the frame's FDT communication channel. Requests go to the frame's
// IFdtCommunication from the worker thread and return at once; the frame answers later through a
// callback object on the provider's own communication thread, and the response synchroniser hands
// each answer to the worker waiting for it. The provider also moves the DTM between GoingOnline,
// Online, GoingOffline and CommunicationSet as connections open and close.
#include "foundation/CriticalSection.h"
#include "foundation/UniqueEvent.h"
#include "foundation/UniqueHandle.h"

#include <windows.h>
#include <comutil.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Fdt100.h"
#include "communication/IOptimizable.h"
#include "communication/PendingRequest.h"
#include "communication/ResponseSynchronizer.h"
#include "communication/_IFdtCommunicationEvents.h"
#include "communication/_IFdtCommunicationEvents2.h"
#include "foundation/SchemaVersion.h"
#include "platform/com/ComPtr.h"

class IDTMStatus;
class IFdtInterfaceAccess;

namespace ConnectionState {
enum : long {
    AbortedByFrame = 0,
    Connected = 1,
    Disconnected = 2,
    Connecting = 3,
    Disconnecting = 4,
};
} // namespace ConnectionState

class CCommunicationProvider : public _IFdtCommunicationEvents, public _IFdtCommunicationEvents2, public IOptimizable {
public:
    CCommunicationProvider();
    ~CCommunicationProvider() override;
    CCommunicationProvider(const CCommunicationProvider&) = delete;
    CCommunicationProvider& operator=(const CCommunicationProvider&) = delete;

    // On the frame's thread when the frame hands over its channel; interfaceAccess may be null
    // when the status object is also the interface access (the DTM base is both).
    void Initialize(IDTMStatus* status, IFdtInterfaceAccess* interfaceAccess);
    // Ends all communication: every wait, now and later, ends with WaitResult::Terminated. The
    // state moves decided before have reached the status when it returns (a move that another
    // thread is making is waited for, messages dispatched meanwhile); later moves reach no one.
    void Terminate();
    // Ends the communication thread's loop once the frame's channel is gone (after Terminate);
    // a later Initialize starts a new one. Waits while dispatching the caller's messages.
    void StopThread();

    // _IFdtCommunicationEvents, _IFdtCommunicationEvents2: on the communication thread only;
    // nothing escapes them.
    void OnAbort(BSTR communicationReference) override;
    void OnConnectResponse(BSTR invokeId, BSTR response) override;
    void OnDisconnectResponse(BSTR invokeId, BSTR response) override;
    void OnTransactionResponse(BSTR invokeId, BSTR response) override;
    void OnConnectResponse2(BSTR invokeId, BSTR connectResponse, BSTR response) override;

    virtual void HandleAbort(const _bstr_t& communicationReference);
    virtual void HandleConnectResponse(const _bstr_t& invokeId, const _bstr_t& response);
    virtual void HandleDisconnectResponse(const _bstr_t& invokeId, const _bstr_t& response);
    virtual void HandleTransactionResponse(const _bstr_t& invokeId, const _bstr_t& response);
    virtual void HandleConnectResponse2(const _bstr_t& invokeId, const _bstr_t& connectResponse,
                                        const _bstr_t& response);
    // Requests: they return once the frame has accepted the request; failures are CBaseException.
    virtual void Abort(const _bstr_t& abortDocument);
    virtual void ConnectRequest(const _bstr_t& invokeId, const _bstr_t& protocolId, const _bstr_t& request);
    virtual void DisconnectRequest(const _bstr_t& invokeId, const _bstr_t& request);
    virtual void TransactionRequest(const _bstr_t& invokeId, const _bstr_t& request, bool keepPending);
    virtual _bstr_t GetSupportedProtocols();
    // FDT sequences are not supported: 531 after the state check.
    virtual void SequenceBegin();
    virtual void SequenceStart();
    virtual void SequenceEnd();
    // A non-empty communicationError attribute; a response that cannot be read counts as one.
    virtual bool HasCommunicationError(const _bstr_t& response);
    // True on failure (no usable reference); reference is then empty.
    virtual bool ExtractCommunicationReference(const _bstr_t& response, _bstr_t& reference);

    // IOptimizable
    void BeginOptimization() override;
    void EndOptimization() override;

    // The wait of the worker for the answer to invokeId: a WaitResult; on Answered the record
    // holds the response (or the abort). timeout in milliseconds, INFINITE for none.
    unsigned long WaitForResponse(const _bstr_t& invokeId, CPendingRequest& record, DWORD timeout);
    void ClearPendingRequests();

    bool IsConnected();
    long GetConnectionState();
    _bstr_t GetCommunicationReference();
    SchemaVersion GetParentFdtVersion();
    bool IsInitialized();
    CResponseSynchronizer& GetResponseSynchronizer() { return m_synchronizer; }
    size_t PendingRequestCount();
    // The communication thread's id; 0 when none runs.
    DWORD GetThreadId() const { return m_threadId; }

protected:
    void AddPendingRequest(long kind, const _bstr_t& invokeId, const _bstr_t& request, bool keepPending);
    std::unique_ptr<CPendingRequest> TakePendingRequest(const _bstr_t& invokeId, bool keepIfFlagged);
    void RemovePendingRequest(const _bstr_t& invokeId);
    bool IsPendingRequestKept(const _bstr_t& invokeId);
    void AbortPendingRequests();
    void DeletePendingRequests();

private:
    void StartThread();
    unsigned ThreadProc();
    CComPtr<IUnknown> GetEventsSink();
    CComPtr<IFdtCommunication> GetFdtCommunication();

    // Under providerLock: the status object, which Terminate forgets (528 once forgotten).
    IDTMStatus& Status(const wchar_t* function);
    // Under providerLock: the move is decided and queued; NotifyStateMoves makes it.
    void MoveState(unsigned long state, const _bstr_t& reason);
    // Never under providerLock: the moves reach the state machine, whose observers call the frame,
    // and a frame may call the callback object from inside such a notice. The moves are made in
    // the order decided; one thread makes them at a time, and a thread that finds another one at
    // it leaves its moves to that one. Nothing escapes: a failed move is logged.
    void NotifyStateMoves() noexcept;
    // Under providerLock: the calling thread becomes the one that makes the moves, unless another
    // thread is at it (false).
    bool ClaimStateMoves();
    // Under providerLock: no thread makes the moves any more.
    void ReleaseStateMoves();
    // Makes the queued moves until none is left or the status is forgotten.
    void MakeStateMoves();
    // Terminate's last step: the moves left reach the status, then it is forgotten.
    void ForgetStatus() noexcept;
    // Undoes a connect request that the frame did not take: its pending record and GoingOnline.
    void RollBackConnect(const _bstr_t& invokeId) noexcept;
    void SetConnecting();
    void SetConnected();
    void SetDisconnecting();
    void SetDisconnected();
    void SetAbortedByFrame();
    void AbortCommunication();
    // Verifies the request's condition and that the provider is initialised, under providerLock.
    void CheckRequest(const wchar_t* function, unsigned long condition);
    // The DTM's tag for log entries; empty once the status is forgotten. Never throws.
    _bstr_t LogContext() noexcept;
    template <class Body>
    void RunCallback(const wchar_t* name, Body&& body) noexcept;

    bool m_initialized = false;
    CUniqueHandle m_threadHandle;
    DWORD m_threadId = 0;
    CCriticalSection m_providerLock;
    CCriticalSection m_pendingLock;
    // Keyed by the invoke id in lower case: the frame's echo is matched regardless of letter case.
    std::map<std::wstring, std::unique_ptr<CPendingRequest>> m_pendingRequests;
    std::atomic<DWORD> m_sinkCookie{0};
    long m_connectionState = ConnectionState::Disconnected;
    CComPtr<IFdtCommunication> m_cachedCommunication;
    DWORD m_cachedThreadId = 0;
    IDTMStatus* m_status = nullptr;
    IFdtInterfaceAccess* m_interfaceAccess = nullptr;
    _bstr_t m_communicationReference;
    // The state moves decided under providerLock and not yet made, and which thread makes them.
    struct StateMove {
        unsigned long state;
        _bstr_t reason;
    };
    std::vector<StateMove> m_stateMoves;
    // The thread making the moves, 0 while none does (no thread has id 0).
    DWORD m_notifyingThreadId = 0;
    // Set while no thread makes the moves (manual reset, changed under providerLock).
    CUniqueEvent m_statesIdleEvent;
    SchemaVersion m_parentFdtVersion;
    CResponseSynchronizer m_synchronizer;
    CUniqueEvent m_readyEvent;
    // Set by the communication thread once its callback object can no longer reach the provider.
    CUniqueEvent m_loopLeftEvent;
    // The thread's own handles of the two events, which it takes over: it may outlive us.
    CUniqueHandle m_threadReadyEvent;
    CUniqueHandle m_threadLoopLeftEvent;
};
