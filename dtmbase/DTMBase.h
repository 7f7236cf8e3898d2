#pragma once
// The device-independent DTM object. The device class derives from it and overrides the hooks it
// needs; the COM object holds one device object and forwards each FDT method to a body of this
// class (named after the method, "_Environment" and so on). All state lives in the CDTMBaseImpl
// this object owns between Initialize and Terminate.
#include <windows.h>
#include <comutil.h>

#include "Fdt100.h"
#include "dtmbase/IChannelAdministration.h"
#include "dtmbase/IChannelOwner.h"
#include "dtmbase/IContainerServices.h"
#include "dtmbase/IDTMBaseCallback.h"
#include "dtmbase/IDTMNotification.h"
#include "dtmbase/IDTMStatus.h"
#include "dtmbase/IDecoupledMessages.h"
#include "dtmbase/IFdtInterfaceAccess.h"
#include "dtmbase/IParameterDocumentOwner.h"
#include "foundation/MethodBody.h"
#include "YorlanSatellite01.h"
#include "platform/com/ComPtr.h"
#include "platform/xmlschema/MsxmlUuids.h"

class CDTMBaseImpl;
class CMessageDecoupler;
class CUIManager;
class CFunctionManagerImpl;
class CPersistenceManager;
class CDeviceType;
class CXMLTagFilterBase;
class CDTMParameterDocumentImpl;
class ICommunicationFactory;

class CDTMBase : public IDTMNotification,
                 public IContainerServices,
                 public IDTMStatus,
                 public IDTMBaseCallback,
                 public IFdtInterfaceAccess,
                 public IChannelAdministration,
                 public IDecoupledMessages,
                 public IParameterDocumentOwner,
                 public IChannelOwner,
                 public CMethodBody {
public:
    // The factory creates the DTM's channels and linked-DTM list; it outlives the object.
    explicit CDTMBase(ICommunicationFactory& communication);
    ~CDTMBase() override;
    CDTMBase(const CDTMBase&) = delete;
    CDTMBase& operator=(const CDTMBase&) = delete;

    // Final construction of the COM object: knows self (the object's own IDtm), creates the
    // decoupler window and the implementation. False when the DTM cannot work; whatever was set
    // up is then undone again.
    virtual bool Initialize(HINSTANCE module, CComPtr<IDtm> self);
    virtual void Terminate();
    // The COM object's final release. A DTM that a frame started (IPersistStreamInit::InitNew or
    // Load succeeded) holds itself until its asynchronous release and never gets here with its
    // implementation; one that no frame started (a new one, or one whose Load failed, where
    // PrepareToRelease is refused) ends here when the frame lets go of it.
    void ReleaseUnstarted();
    // The COM object's count has just fallen to the one reference the DTM holds on itself: the
    // frame has let go. Unless the asynchronous release is on its way (it drops that reference
    // itself), the DTM ends here and gives up the reference without counting it down: true when
    // the caller must count it down.
    bool EndSelfHoldAtLastRelease();
    // 0 FDT 1.2, 1 FDT 1.2.1.
    virtual void SetFdtVersion(unsigned long version);

    // Valid between Initialize and Terminate only.
    CUIManager* GetUIManager();
    CFunctionManagerImpl* GetFunctionManager();
    CPersistenceManager* GetPersistenceManager() override;
    CDeviceType* GetDeviceType() override;
    void RegisterLibraryNotification(long kind, bool enable);
    // The DTM information document, built once and then kept.
    _bstr_t GetInformationDocument();
    // Whether the implementation is there (between Initialize and the asynchronous release).
    bool IsInitialized() const { return m_impl != nullptr; }

    // --- FDT bodies of IDtm and IDtm2 ---
    HRESULT _Environment(BSTR systemTag, CComPtr<IFdtContainer> container, VARIANT_BOOL* result);
    HRESULT _InitNew(BSTR deviceType, VARIANT_BOOL* result);
    HRESULT _Config(BSTR userInformation, VARIANT_BOOL* result);
    HRESULT _SetCommunication(CComPtr<IFdtCommunication> communication, VARIANT_BOOL* result);
    HRESULT _PrepareToRelease(VARIANT_BOOL* result);
    HRESULT _PrepareToReleaseCommunication(VARIANT_BOOL* result);
    HRESULT _ReleaseCommunication(VARIANT_BOOL* result);
    HRESULT _PrepareToDelete(VARIANT_BOOL* result);
    HRESULT _SetLanguage(LONG languageId, VARIANT_BOOL* result);
    HRESULT _GetFunctions(BSTR operationState, BSTR* functions);
    HRESULT _InvokeFunctionRequest(BSTR invokeId, BSTR functionCall, VARIANT_BOOL* result);
    HRESULT _PrivateDialogEnabled(VARIANT_BOOL enabled, VARIANT_BOOL* result);
    HRESULT _Environment2(BSTR systemTag, CComPtr<IFdtContainer> container, BSTR frameVersion, VARIANT_BOOL* result);
    HRESULT _SetSystemGuiLabel(BSTR label, VARIANT_BOOL* result);

    // --- IPersistStreamInit ---
    HRESULT _GetClassID(CLSID* classId);
    HRESULT _IsDirty();
    HRESULT _Load(IStream* stream);
    HRESULT _Save(IStream* stream, BOOL clearDirty);
    HRESULT _GetSizeMax(ULARGE_INTEGER* size);
    HRESULT _PersistInitNew();

    // --- IDtmParameter, IDtmInformation, IDtmInformation2, IDtmActiveXInformation ---
    HRESULT _GetParameters(BSTR parameterPath, BSTR* document);
    HRESULT _SetParameters(BSTR parameterPath, BSTR document, VARIANT_BOOL* accepted);
    HRESULT _GetInformation(BSTR* document);
    HRESULT _GetDeviceIdentificationInformation(BSTR deviceType, BSTR protocolId, BSTR* document);
    HRESULT _GetActiveXGuid(BSTR functionCall, BSTR* classId);
    HRESULT _GetActiveXProgId(BSTR functionCall, BSTR* progId);

    // --- IFdtEvents ---
    HRESULT _OnChildParameterChanged(BSTR systemTag);
    HRESULT _OnParameterChanged(BSTR systemTag, BSTR parameter);
    HRESULT _OnLockDataSet(BSTR systemTag, BSTR userName);
    HRESULT _OnUnlockDataSet(BSTR systemTag, BSTR userName, VARIANT_BOOL* result);

    // --- IDTMBaseServices, for the DTM's own controls; no state condition applies ---
    HRESULT _CloseRequest(BSTR invokeId);
    HRESULT _GetText(BSTR key, BSTR* text);
    HRESULT _LockDataSet(VARIANT_BOOL* done);
    HRESULT _UnlockDataSet(VARIANT_BOOL* done);
    HRESULT _GetVersionInfo(BSTR* text);
    HRESULT _GetDTMInfo(BSTR* stateDocument);
    HRESULT _GetItem(BSTR itemTag, VARIANT* value);
    HRESULT _SetItem(BSTR itemTag, VARIANT value, VARIANT_BOOL* accepted);
    HRESULT _RegisterActiveXControl(BSTR progId, BSTR invokeId, CComPtr<IDtmActiveXControl> control,
                                    VARIANT_BOOL lockRequest, VARIANT_BOOL* result);
    HRESULT _UnregisterActiveXControl(BSTR invokeId, VARIANT_BOOL unlockRequest, VARIANT_BOOL* result);

    // --- IDTMNotification (nothing is sent once the implementation is gone) ---
    void SignalParameterChanged() override;
    bool SignalSaveRequest() override;
    void SignalFunctionChanged() override;
    void SignalFunctionFinished(const _bstr_t& invokeId, bool success) override;
    void SingalApplicationClosed(const _bstr_t& invokeId) override;
    void SignalPreparedToRelease() override;
    void SignalScanResponse(const _bstr_t& invokeId, const _bstr_t& response) override;
    void SignalError(const _bstr_t& message) override;
    void SignalOnlineStateChanged(bool online) override;
    void SignalPreparedToReleaseCommunication() override;
    void SignalProgress(const _bstr_t& title, short percentage, bool show) override;
    void SignalUploadFinished(const _bstr_t& invokeId, bool success) override;
    void SignalDownloadFinished(const _bstr_t& invokeId, bool success) override;
    void SignalPrint(unsigned long functionId, bool check) override;
    bool SignalAuditTrailTransaction(bool start) override;
    void SignalAuditTrailEvent(const _bstr_t& eventDocument) override;
    void SignalExplorerEvent1(const _bstr_t& text1, const _bstr_t& text2) override;
    void SignalExplorerEvent2(const _bstr_t& text1, const _bstr_t& text2) override;
    void SignalExplorerEvent3(const _bstr_t& text1, const _bstr_t& text2) override;

    // --- IContainerServices ---
    bool OpenActiveXRequest(const _bstr_t& functionCall) override;
    bool CloseActiveXRequest(const _bstr_t& invokeId, bool decoupled) override;
    bool LockDataSet() override;
    bool UnlockDataSet() override;
    CComPtr<IDtm> GetDTMForSystemTag(const _bstr_t& systemTag) override;
    void ReleaseDTMForSystemTag(const _bstr_t& systemTag) override;
    bool IsProtocolRequired(const _bstr_t& systemTag, const _bstr_t& protocolId) override;
    void GetLinkedDTMs(const _bstr_t& text1, const _bstr_t& text2, std::vector<_bstr_t>& systemTags) override;
    _bstr_t UserDialog(const _bstr_t& userMessage) override;
    // Also IFdtInterfaceAccess::GetFdtContainer.
    CComPtr<IFdtContainer> GetFdtContainer() override;
    void GetChildren(const _bstr_t& channelName, std::vector<_bstr_t>& children) override;
    void DeleteChild(const _bstr_t& channelName, const _bstr_t& child) override;
    _bstr_t CreateChild(const _bstr_t& channelName, const _bstr_t& child) override;

    // --- IDTMStatus (GetTag and GetVersionInfo are the hooks of the same name) ---
    void SetState(unsigned long newState, bool force, const _bstr_t& reason) override;
    void SetDataSetState(unsigned long dataSetState) override;
    void SetIsCommunicating(bool communicating) override;
    unsigned long GetState() override;
    unsigned long GetDataSetState() override;
    void VerifyOutgoingCondition(unsigned long frameCondition) override;
    void VerifyCondition(unsigned long dtmCondition) override;
    bool GetFlag() override;
    void SetFlag(bool busy) override;
    _bstr_t GetSystemTag() override;
    bool IsPrivateDialogEnabled() override;
    void CanOpenPrivateDialog(bool enabled) override;
    unsigned long GetFdtVersion() override;
    _bstr_t GetSystemGuiLabel() override;
    void SetSystemGuiLabel(const _bstr_t& label) override;
    void SetIsModifiedInDevice(bool modified) override;
    bool IsModifiedInDevice() override;
    _bstr_t GetLanguage() override;

    // --- IDTMBaseCallback: neutral defaults; the device class overrides what it needs ---
    void OnLanguageChanged(const _bstr_t& language) override;
    bool IsDeviceTypeSupported(CDeviceType& deviceType) override;
    _bstr_t GetVersionInfo() override;
    void FillInformationDocument(CDTMInformationDocumentImpl& document) override;
    _bstr_t GetInformationTemplate() override;
    void GetClassID(CLSID* classId) override;
    void GetLoggerConfiguration() override = 0;
    void InitializeDataSet(CDeviceType& deviceType) override;
    _bstr_t GetTag() override;
    bool OnSetCommunication() override;
    bool OnPrepareToReleaseCommunication(bool& signalsItself) override;
    bool OnReleaseCommunication() override;
    bool OnPrepareToRelease() override;
    bool OnPrepareToDelete() override;
    bool OnExecuteFunction(unsigned long functionId, const _bstr_t& invokeId, _bstr_t& text,
                           bool& reportsItself) override;
    void GetBusInformation(CDTMParameterDocumentImpl& document) override;
    bool SetBusInformation(CDTMParameterDocumentImpl& document) override;
    void OnLibraryNotification(long kind) override;
    void ModifyFunctionsDocument(CComPtr<IXMLDOMDocument2> document, long operationPhase) override;
    void GetItem(const _bstr_t& itemTag, _variant_t& value) override;
    bool SetItem(const _bstr_t& itemTag, const _variant_t& value) override;
    void OnChildParameterChanged(const _bstr_t& text) override;
    _bstr_t GetDeviceIdentificationInformation(CDeviceType& deviceType, const _bstr_t& protocolId) override;

    // --- IFdtInterfaceAccess (null once the implementation is gone) ---
    CComPtr<IFdtCommunication> GetFdtCommunication() override;
    CComPtr<IDtmEvents> GetDtmEvents() override;
    CComPtr<IDtmEvents2> GetDtmEvents2() override;
    CComPtr<IScanResponseEvents> GetScanResponseEvents() override;
    CComPtr<IDtmAuditTrailEvents> GetDtmAuditTrailEvents() override;

    // --- IChannelAdministration ---
    void RegisterChannel(const _bstr_t& channelName, CComPtr<IFdtChannel> channel) override;
    CComPtr<IFdtChannel> CreateChannel(unsigned long channelModes, IChannelOwner* owner,
                                       IChannelRequestHandler* requestHandler, IChannelHandler* channelHandler,
                                       void* requestContext) override;
    CComPtr<IChannelDictionary> GetChannelDictionary() override;
    void ResetChannelDictionary() override;

    // --- IDecoupledMessages ---
    void OnDecoupledMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void AsynchronousReleaseDTM() override;

    // --- IParameterDocumentOwner ---
    IDTMStatus* GetStatus() override { return this; }
    IDTMBaseCallback* GetCallback() override { return this; }
    IChannelAdministration* GetChannelAdministration() override { return this; }

    // --- IChannelOwner ---
    IContainerServices* GetContainerServices() override { return this; }
    IDTMNotification* GetNotification() override { return this; }

protected:
    // --- CMethodBody: the log entries carry the device's tag; the conditions are the state machine's ---
    _bstr_t BodyTag() override { return GetTag(); }
    void VerifyBodyCondition(unsigned long condition) override { VerifyCondition(condition); }
    // The implementation; 528 once it is gone, so that a late call is refused, not a crash.
    CDTMBaseImpl& Impl(const wchar_t* function);

private:
    // The rest of the release after PrepareToRelease: the frame told, the DTM ended, its hold on
    // itself given up.
    void EndAfterPrepare();
    // Undoes what Initialize set up before it failed.
    void AbandonInitialization();
    void DestroyDecoupler();
    // From the first start on, the DTM keeps itself alive until its asynchronous release.
    void HoldSelf();
    // Environment and Environment2 alike, after their condition.
    void TakeEnvironment(CDTMBaseImpl& impl, BSTR systemTag, CComPtr<IFdtContainer> container);
    // The frame's FDT version from its version document (0 FDT 1.2, 1 FDT 1.2.1); 571 otherwise.
    unsigned long ReadFrameFdtVersion(const _bstr_t& versionDocument);
    // Validates an outgoing document; one that fails goes through the tag filter of the frame's
    // FDT version and is validated once more, now naming location.
    void ValidateForFrame(_bstr_t& text, void (CXMLTagFilterBase::*filter)(_bstr_t&), const CodeSite& site);
    // The steps of SetParameters under the data-set lock; the hook's answer.
    bool TakeParameters(CDTMBaseImpl& impl, CDTMParameterDocumentImpl& incoming, const _bstr_t& text);
    // Raises 560 when the parsed document exports a variable that the DTM's own document lacks.
    void RequireKnownExportedVariables(CDTMBaseImpl& impl, IXMLDOMDocument2* parsed);
    _bstr_t BuildDTMInfo(CDTMBaseImpl& impl);

    ICommunicationFactory& m_communication;
    CDTMBaseImpl* m_impl;
    CComPtr<IDtm> m_self;
    // The object's own IDtm, not counted: m_self takes it when a frame starts the DTM.
    IDtm* m_selfInterface;
    CMessageDecoupler* m_decoupler;
    // While the DTM ends from the frame's last release: references taken and dropped meanwhile
    // must not start it again.
    bool m_endingAtLastRelease = false;
    // Unregistrations of controls under way: their waits dispatch the frame's messages, and the
    // asynchronous release that arrives then must not delete the manager they are inside of.
    int m_unregistering = 0;
    bool m_releaseDeferred = false;
};
