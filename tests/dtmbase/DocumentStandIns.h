#pragma once
// Stand-ins of the DTM base's framework interfaces for the document, filter and function tests:
// only what those classes read, set directly by the tests.
#include "dtmbase/IDTMNotification.h"
#include "dtmbase/IDTMStatus.h"

#include <string>
#include <utility>
#include <vector>

namespace standins {

class DTMStatus : public IDTMStatus {
public:
    unsigned long state = 0;
    unsigned long dataSetState = 0;
    unsigned long fdtVersion = 0;
    bool modifiedInDevice = false;
    _bstr_t tag = L"TV-1";

    void SetState(unsigned long newState, bool, const _bstr_t&) override { state = newState; }
    void SetDataSetState(unsigned long value) override { dataSetState = value; }
    void SetIsCommunicating(bool) override {}
    unsigned long GetState() override { return state; }
    unsigned long GetDataSetState() override { return dataSetState; }
    void VerifyOutgoingCondition(unsigned long) override {}
    void VerifyCondition(unsigned long) override {}
    bool GetFlag() override { return false; }
    void SetFlag(bool) override {}
    _bstr_t GetTag() override { return tag; }
    _bstr_t GetSystemTag() override { return L"system-tag"; }
    _bstr_t GetVersionInfo() override { return L""; }
    bool IsPrivateDialogEnabled() override { return false; }
    void CanOpenPrivateDialog(bool) override {}
    unsigned long GetFdtVersion() override { return fdtVersion; }
    _bstr_t GetSystemGuiLabel() override { return L""; }
    void SetSystemGuiLabel(const _bstr_t&) override {}
    void SetIsModifiedInDevice(bool modified) override { modifiedInDevice = modified; }
    bool IsModifiedInDevice() override { return modifiedInDevice; }
    _bstr_t GetLanguage() override { return L"1033"; }
};

// Records the notifications the function registry sends.
class DTMNotification : public IDTMNotification {
public:
    std::vector<std::pair<std::wstring, bool>> finished;

    void SignalParameterChanged() override {}
    bool SignalSaveRequest() override { return false; }
    void SignalFunctionChanged() override {}
    void SignalFunctionFinished(const _bstr_t& invokeId, bool success) override
    {
        finished.emplace_back(static_cast<const wchar_t*>(invokeId) ? static_cast<const wchar_t*>(invokeId) : L"",
                              success);
    }
    void SingalApplicationClosed(const _bstr_t&) override {}
    void SignalPreparedToRelease() override {}
    void SignalScanResponse(const _bstr_t&, const _bstr_t&) override {}
    void SignalError(const _bstr_t&) override {}
    void SignalOnlineStateChanged(bool) override {}
    void SignalPreparedToReleaseCommunication() override {}
    void SignalProgress(const _bstr_t&, short, bool) override {}
    void SignalUploadFinished(const _bstr_t&, bool) override {}
    void SignalDownloadFinished(const _bstr_t&, bool) override {}
    void SignalPrint(unsigned long, bool) override {}
    bool SignalAuditTrailTransaction(bool) override { return false; }
    void SignalAuditTrailEvent(const _bstr_t&) override {}
    void SignalExplorerEvent1(const _bstr_t&, const _bstr_t&) override {}
    void SignalExplorerEvent2(const _bstr_t&, const _bstr_t&) override {}
    void SignalExplorerEvent3(const _bstr_t&, const _bstr_t&) override {}
};

} // namespace standins
