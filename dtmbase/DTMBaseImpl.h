#pragma once
// The device-independent work behind CDTMBase: it owns the DTM's collaborators, keeps every
// interface the frame hands over as a cookie of the global interface table (never as a raw
// pointer, so that each thread fetches its own proxy), owns the outside channel dictionary and
// carries out the notifications, container services and status of the framework interfaces.
//
// CDTMBase creates one in its Initialize and terminates and deletes it in its Terminate. The
// collaborators are held through pointers so that this header stands on its own; each is built
// by the constructor and lives exactly as long as this object.
#include "foundation/CriticalSection.h"

#include <windows.h>
#include <comutil.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "Fdt100.h"
#include "YorlanSatellite01.h"
#include "dtmbase/FrameNoticeQueue.h"
#include "dtmbase/IContainerServices.h"
#include "dtmbase/IDTMNotification.h"
#include "dtmbase/IDTMStatus.h"
#include "dtmbase/IFdtInterfaceAccess.h"
#include "platform/com/ComPtr.h"

class IDTMBaseCallback;
class CFdtVersionExtenderBase;
class CPersistenceManager;
class CDeviceType;
class CDTMParameterDocumentImpl;
class CFunctionManagerImpl;
class CDTMStateMachine;
class CUIManager;
class CUserInfo;
class CLinkedDTMList;
class ICommunicationFactory;
class COnlineStateObserver;
class CMessageDecoupler;
class IParameterDocumentOwner;

class CDTMBaseImpl : public IDTMNotification,
                     public IContainerServices,
                     public IFdtInterfaceAccess,
                     public IDTMStatus {
public:
    // Notification kinds of the device hooks' OnLibraryNotification; 0 is not used.
    enum : long {
        LibraryNotificationStateChanged = 1,
        LibraryNotificationSystemGuiLabelChanged = 6,
        LibraryNotificationKindCount = 7,
    };

    // The factory makes the linked-DTM list; it is not kept.
    explicit CDTMBaseImpl(ICommunicationFactory& communication);
    ~CDTMBaseImpl() override;
    CDTMBaseImpl(const CDTMBaseImpl&) = delete;
    CDTMBaseImpl& operator=(const CDTMBaseImpl&) = delete;

    // --- life cycle ---

    // hooks: the owning CDTMBase, not owned. The parameter document reads the DTM through hooks
    // when it is an IParameterDocumentOwner, else through this object, with hooks as the channel
    // administration when it is one (as CDTMBase is). module: the DTM library,
    // whose folder holds the satellite libraries. decoupler: CDTMBase's hidden window, not owned.
    // Failures leave as CBaseException; whatever was set up before the failure is undone again,
    // so that a failed start leaves no thread running and the instance count as it was.
    void Initialize(IDTMBaseCallback* hooks, HINSTANCE module, CMessageDecoupler* decoupler);
    // Gives back the frame's interfaces (the communication cookie excepted), the observers and the
    // channel dictionary; the last instance of the process also resets the XML loader and the
    // language texts. Raises nothing.
    void Terminate();
    // Registers the satellite libraries when the channel-dictionary class cannot be created;
    // 534 when a library's registration fails. Nothing for a null module.
    void SelfRegistration(HINSTANCE module);

    // --- setters of the FDT life-cycle methods ---

    // Null revokes the container's cookies. 527 when the frame has no schema path (the
    // interfaces stay registered), 548 when the table refuses an interface.
    void SetContainer(CComPtr<IFdtContainer> container);
    void SetSystemTag(const _bstr_t& systemTag);
    // The frame's FDTUserInformationSchema document; 526 when it is not one.
    void SetUserInfo(const _bstr_t& userInformation);
    // The DTM's descriptor then shares the source's element.
    void SetDeviceType(CDeviceType& source);
    // 0 FDT 1.2, 1 FDT 1.2.1; anything else falls back to 1.2 with a warning.
    void SetFdtVersion(unsigned long version);
    void SetLanguage(const _bstr_t& language);
    // Null revokes the channel's cookie.
    void SetFdtCommunication(CComPtr<IFdtCommunication> communication);

    // --- cached texts ---

    void SetInformationXML(const _bstr_t& information);
    _bstr_t GetInformationXML();
    // "" until the frame set its container.
    _bstr_t GetSchemaPath();

    // --- collaborators; valid from construction to destruction ---

    CUIManager& GetUIManager();
    CFunctionManagerImpl& GetFunctionManager();
    CDTMParameterDocumentImpl& GetParameterDocument();
    CDTMStateMachine& GetStateMachine();
    CPersistenceManager& GetPersistenceManager();
    CDeviceType& GetDeviceType();
    CUserInfo& GetUserInfo();
    CLinkedDTMList& GetLinkedDTMList();
    // Present from the end of Initialize until destruction.
    CFdtVersionExtenderBase* GetFdtVersionExtender();
    CMessageDecoupler* GetMessageDecoupler();

    // --- channel dictionary ---

    // Null when there is none.
    CComPtr<IChannelDictionary> GetChannelDictionary();
    // Gives the channel its id and enters it in the dictionary; nothing without a dictionary.
    void RegisterChannel(const _bstr_t& channelId, CComPtr<IFdtChannel> channel);
    void ResetChannelDictionary();
    // 582 when no channel is registered under the name; _com_error E_POINTER without a dictionary.
    CComPtr<IFdtChannel> FindChannelByName(const _bstr_t& name);

    // --- library notifications (kinds 0 to 6; others are refused with 513) ---

    void RegisterLibraryNotification(long kind, bool enable);
    bool IsLibraryNotificationRegistered(long kind);
    // Tells the device hooks when the kind is registered; answers whether it is.
    bool NotifyLibrary(long kind);

    // --- process-wide counters, for diagnosis ---

    // Initialised and not yet terminated DTM base objects of the process.
    static long GetInitializedCount();
    // GetDTMForSystemTag look-ups that found a DTM and were not given back yet.
    static long GetOutstandingLookupCount();

    // --- IFdtInterfaceAccess ---

    CComPtr<IFdtCommunication> GetFdtCommunication() override;
    // Also IContainerServices::GetFdtContainer.
    CComPtr<IFdtContainer> GetFdtContainer() override;
    CComPtr<IDtmEvents> GetDtmEvents() override;
    CComPtr<IDtmEvents2> GetDtmEvents2() override;
    CComPtr<IScanResponseEvents> GetScanResponseEvents() override;
    CComPtr<IDtmAuditTrailEvents> GetDtmAuditTrailEvents() override;

    // --- IDTMNotification ---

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
    void GetChildren(const _bstr_t& channelName, std::vector<_bstr_t>& children) override;
    void DeleteChild(const _bstr_t& channelName, const _bstr_t& child) override;
    _bstr_t CreateChild(const _bstr_t& channelName, const _bstr_t& child) override;

    // --- IDTMStatus ---

    void SetState(unsigned long newState, bool force, const _bstr_t& reason) override;
    void SetDataSetState(unsigned long dataSetState) override;
    void SetIsCommunicating(bool communicating) override;
    unsigned long GetState() override;
    unsigned long GetDataSetState() override;
    void VerifyOutgoingCondition(unsigned long frameCondition) override;
    void VerifyCondition(unsigned long dtmCondition) override;
    bool GetFlag() override;
    void SetFlag(bool busy) override;
    _bstr_t GetTag() override;
    _bstr_t GetSystemTag() override;
    _bstr_t GetVersionInfo() override;
    bool IsPrivateDialogEnabled() override;
    void CanOpenPrivateDialog(bool enabled) override;
    unsigned long GetFdtVersion() override;
    _bstr_t GetSystemGuiLabel() override;
    void SetSystemGuiLabel(const _bstr_t& label) override;
    void SetIsModifiedInDevice(bool modified) override;
    bool IsModifiedInDevice() override;
    _bstr_t GetLanguage() override;

    // A notice through the frame's container (call(container) answers the frame's HRESULT), sent
    // as every notice of the DTM's threads is; a missing container is a failure.
    void NotifyContainer(const wchar_t* function, const wchar_t* failureText,
                         std::function<HRESULT(IFdtContainer&)> call);

private:
    // The tag hook's answer for a log entry; "_tag_not_available" (or nothing) when it fails.
    _bstr_t TagForLog() noexcept;
    // A log entry of the release path, which nothing may stop (nor, in the destructor, leave):
    // an entry that cannot be built is dropped.
    void LogReleaseStep(int level, const wchar_t* function, int line, const wchar_t* text) noexcept;
    void RevokeContainerCookies();
    // The frame's data-set lock (lock true) or unlock, with its log entries.
    bool AskFrameForDataSet(bool lock);
    // The frame's topology and the path of the named channel, for the child operations; raises
    // (as function) when the frame has no topology or the channel is unknown.
    CComPtr<IFdtTopology> TopologyForChannel(const wchar_t* function, const _bstr_t& channelName, _bstr_t& channelPath);
    void CreateChannelDictionary();
    // Whether the kind names one of the flags; 513 otherwise.
    void RequireLibraryNotificationKind(long kind, const wchar_t* function, int line) const;
    // A notice to the frame; call holds copies of what it sends: from a thread other than the
    // frame's it runs on the notice queue, maybe after the DTM has ended.
    void SendFrameNotice(const wchar_t* function, const wchar_t* failureText, std::function<HRESULT()> call,
                         const char* file = __builtin_FILE(), int line = __builtin_LINE());
    // A notification through IDtmEvents: call(events) answers the frame's HRESULT.
    void NotifyDtmEvents(const wchar_t* function, const wchar_t* failureText,
                         std::function<HRESULT(IDtmEvents&)> call, const char* file = __builtin_FILE(),
                         int line = __builtin_LINE());
    // method: 1, 3 or 4, the slot of IExplorerFrameEvents after the IDispatch slots.
    void SendExplorerEvent(int method, const _bstr_t& text1, const _bstr_t& text2, const wchar_t* function);
    void SendTransferFinished(const _bstr_t& invokeId, bool success, bool upload);
    // The frame's FDT interface T asked of its container; null when either is missing.
    template <class T>
    CComPtr<T> QueryContainer()
    {
        CComPtr<T> wanted;
        CComPtr<IFdtContainer> container = GetFdtContainer();
        if (container)
            wanted.QueryFrom(container);
        return wanted;
    }
    // A copy of the text made under the status lock, that no other thread shares.
    _bstr_t CopyUnderLock(const _bstr_t& text);

    // Plain process-wide counters, shared by every DTM instance in the process.
    static std::atomic<long> s_initializedCount;
    static std::atomic<long> s_outstandingLookups;

    // The frame's interfaces, as cookies of the global interface table; 0 = not registered.
    DWORD m_eventsCookie;
    DWORD m_events2Cookie;
    DWORD m_containerCookie;
    DWORD m_communicationCookie;
    DWORD m_scanResponseCookie;
    DWORD m_auditTrailCookie;
    // What the parameter document reads of the DTM when the hooks do not answer it themselves;
    // declared first so that it outlives the document.
    std::unique_ptr<IParameterDocumentOwner> m_documentOwner;
    std::unique_ptr<CPersistenceManager> m_persistenceManager;
    std::unique_ptr<CDeviceType> m_deviceType;
    std::unique_ptr<CDTMParameterDocumentImpl> m_parameterDocument;
    std::unique_ptr<CFunctionManagerImpl> m_functionManager;
    std::unique_ptr<CDTMStateMachine> m_stateMachine;
    _bstr_t m_systemTag;
    _bstr_t m_informationXml;
    bool m_privateDialogEnabled;
    std::unique_ptr<CUIManager> m_uiManager;
    std::unique_ptr<CUserInfo> m_userInfo;
    CComPtr<IChannelDictionary> m_channelDictionary;
    // While set, the frame's release and delete methods are refused.
    bool m_busy;
    IDTMBaseCallback* m_hooks;
    std::array<bool, LibraryNotificationKindCount> m_libraryNotifications;
    std::unique_ptr<CLinkedDTMList> m_linkedDTMs;
    _bstr_t m_schemaPath;
    unsigned long m_dataSetState;
    bool m_communicating;
    // Both extenders live as long as the DTM; the version only switches the current one, so that
    // an extender another thread is reading is never deleted under it. Null until the start.
    std::unique_ptr<CFdtVersionExtenderBase> m_extender_1_2;
    std::unique_ptr<CFdtVersionExtenderBase> m_extender_1_2_1;
    std::atomic<CFdtVersionExtenderBase*> m_versionExtender;
    _bstr_t m_systemGuiLabel;
    bool m_modifiedInDevice;
    std::unique_ptr<COnlineStateObserver> m_onlineStateObserver;
    _bstr_t m_language;
    CMessageDecoupler* m_decoupler;
    // Guards the texts and flags that the frame's thread, the device worker and the
    // communication thread set and read; never held while another object is called.
    CCriticalSection m_statusLock;
    // The thread the DTM was made on, the frame's: its notices need no queue.
    DWORD m_frameThreadId;
    CFrameNoticeQueue m_notices;
};
