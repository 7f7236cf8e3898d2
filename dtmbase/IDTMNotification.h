#pragma once
// Events that the DTM sends to its frame. Every notification may be sent in any DTM state and
// from any of the DTM's threads; none raises, and one for which the frame offers no interface is
// simply not delivered.
#include <windows.h>
#include <comutil.h>

class IDTMNotification {
public:
    virtual ~IDTMNotification() = default;

    virtual void SignalParameterChanged() = 0;
    // True when the frame accepted the request to save the data set.
    virtual bool SignalSaveRequest() = 0;
    virtual void SignalFunctionChanged() = 0;
    virtual void SignalFunctionFinished(const _bstr_t& invokeId, bool success) = 0;
    // The name is misspelt in the frameworks this one stands beside; kept for them.
    virtual void SingalApplicationClosed(const _bstr_t& invokeId) = 0;
    virtual void SignalPreparedToRelease() = 0;
    virtual void SignalScanResponse(const _bstr_t& invokeId, const _bstr_t& response) = 0;
    virtual void SignalError(const _bstr_t& message) = 0;
    virtual void SignalOnlineStateChanged(bool online) = 0;
    virtual void SignalPreparedToReleaseCommunication() = 0;
    virtual void SignalProgress(const _bstr_t& title, short percentage, bool show) = 0;
    virtual void SignalUploadFinished(const _bstr_t& invokeId, bool success) = 0;
    virtual void SignalDownloadFinished(const _bstr_t& invokeId, bool success) = 0;
    virtual void SignalPrint(unsigned long functionId, bool check) = 0;
    // start true begins a transaction, false ends it; true when the frame accepted.
    virtual bool SignalAuditTrailTransaction(bool start) = 0;
    virtual void SignalAuditTrailEvent(const _bstr_t& eventDocument) = 0;
    virtual void SignalExplorerEvent1(const _bstr_t& text1, const _bstr_t& text2) = 0;
    virtual void SignalExplorerEvent2(const _bstr_t& text1, const _bstr_t& text2) = 0;
    virtual void SignalExplorerEvent3(const _bstr_t& text1, const _bstr_t& text2) = 0;
};
