#pragma once
// Do-nothing implementations of the DTM base's framework interfaces. A test's stand-in derives
// from one and overrides only what it records or scripts; every other call is taken and answered
// with nothing, false, an empty text, 0 or a null pointer.
#include "dtmbase/IContainerServices.h"
#include "dtmbase/IDTMBaseCallback.h"
#include "dtmbase/IDTMNotification.h"
#include "dtmbase/IDTMStatus.h"

#include <vector>

namespace testsupport {

// A frame that takes every notification and accepts neither a save nor an audit-trail transaction.
class NullDTMNotification : public IDTMNotification {
public:
    void SignalParameterChanged() override {}
    bool SignalSaveRequest() override { return false; }
    void SignalFunctionChanged() override {}
    void SignalFunctionFinished(const _bstr_t&, bool) override {}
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

// A status that keeps nothing: state 0, no flags, empty texts, and every condition allowed.
class NullDTMStatus : public IDTMStatus {
public:
    void SetState(unsigned long, bool, const _bstr_t&) override {}
    void SetDataSetState(unsigned long) override {}
    void SetIsCommunicating(bool) override {}
    unsigned long GetState() override { return 0; }
    unsigned long GetDataSetState() override { return 0; }
    void VerifyOutgoingCondition(unsigned long) override {}
    void VerifyCondition(unsigned long) override {}
    bool GetFlag() override { return false; }
    void SetFlag(bool) override {}
    _bstr_t GetTag() override { return L""; }
    _bstr_t GetSystemTag() override { return L""; }
    _bstr_t GetVersionInfo() override { return L""; }
    bool IsPrivateDialogEnabled() override { return false; }
    void CanOpenPrivateDialog(bool) override {}
    unsigned long GetFdtVersion() override { return 0; }
    _bstr_t GetSystemGuiLabel() override { return L""; }
    void SetSystemGuiLabel(const _bstr_t&) override {}
    void SetIsModifiedInDevice(bool) override {}
    bool IsModifiedInDevice() override { return false; }
    _bstr_t GetLanguage() override { return L""; }
};

// A frame without container: every request refused, no other DTM, no children.
class NullContainerServices : public IContainerServices {
public:
    bool OpenActiveXRequest(const _bstr_t&) override { return false; }
    bool CloseActiveXRequest(const _bstr_t&, bool) override { return false; }
    bool LockDataSet() override { return false; }
    bool UnlockDataSet() override { return false; }
    CComPtr<IDtm> GetDTMForSystemTag(const _bstr_t&) override { return CComPtr<IDtm>(); }
    void ReleaseDTMForSystemTag(const _bstr_t&) override {}
    bool IsProtocolRequired(const _bstr_t&, const _bstr_t&) override { return false; }
    void GetLinkedDTMs(const _bstr_t&, const _bstr_t&, std::vector<_bstr_t>&) override {}
    _bstr_t UserDialog(const _bstr_t&) override { return L""; }
    CComPtr<IFdtContainer> GetFdtContainer() override { return CComPtr<IFdtContainer>(); }
    void GetChildren(const _bstr_t&, std::vector<_bstr_t>&) override {}
    void DeleteChild(const _bstr_t&, const _bstr_t&) override {}
    _bstr_t CreateChild(const _bstr_t&, const _bstr_t&) override { return L""; }
};

// A device class that does nothing and answers every hook false or empty (out-values as preset).
class NullDTMBaseCallback : public IDTMBaseCallback {
public:
    void OnLanguageChanged(const _bstr_t&) override {}
    bool IsDeviceTypeSupported(CDeviceType&) override { return false; }
    _bstr_t GetVersionInfo() override { return L""; }
    void FillInformationDocument(CDTMInformationDocumentImpl&) override {}
    _bstr_t GetInformationTemplate() override { return L""; }
    void GetClassID(CLSID* classId) override
    {
        if (classId)
            *classId = CLSID_NULL;
    }
    void GetLoggerConfiguration() override {}
    void InitializeDataSet(CDeviceType&) override {}
    _bstr_t GetTag() override { return L""; }
    bool OnSetCommunication() override { return false; }
    bool OnPrepareToReleaseCommunication(bool&) override { return false; }
    bool OnReleaseCommunication() override { return false; }
    bool OnPrepareToRelease() override { return false; }
    bool OnPrepareToDelete() override { return false; }
    bool OnExecuteFunction(unsigned long, const _bstr_t&, _bstr_t&, bool&) override { return false; }
    void GetBusInformation(CDTMParameterDocumentImpl&) override {}
    bool SetBusInformation(CDTMParameterDocumentImpl&) override { return false; }
    void OnLibraryNotification(long) override {}
    void ModifyFunctionsDocument(CComPtr<IXMLDOMDocument2>, long) override {}
    void GetItem(const _bstr_t&, _variant_t&) override {}
    bool SetItem(const _bstr_t&, const _variant_t&) override { return false; }
    void OnChildParameterChanged(const _bstr_t&) override {}
    _bstr_t GetDeviceIdentificationInformation(CDeviceType&, const _bstr_t&) override { return L""; }
};

} // namespace testsupport
