#pragma once
// The DTM's COM class: the FDT interfaces a frame uses, plus the private services for the DTM's
// own controls. It adds no behaviour of its own: every method forwards in one line to the DTM
// base on the embedded device object (the online parameter requests to the device class).
#include <windows.h>
#include <ocidl.h>

#include "Fdt100.h"
#include "Tav2UrxBasicDTM.h"
#include "YorlanSatellite01.h"
#include "device/DTMCoreImpl.h"
#include "platform/com/ComCoClass.h"
#include "platform/com/DispatchImpl.h"

extern const CATID CATID_FdtDtm;
extern const CATID CATID_FdtDtmDevice;

// FDT type library versions the dispatch parts name.
constexpr WORD kFdtLibMajor = 1;
constexpr WORD kFdtLibMinor = 20100;
constexpr WORD kFdtLibMinorOnline = 4;

class CDTMCore : public CComObjectRootEx<CComSingleThreadModel>,
                 public CComCoClass<CDTMCore, &CLSID_DTMCore>,
                 public IDispatchImpl<IDTMCore, &IID_IDTMCore, &LIBID_Tav2UrxBasicDTMLib, 1, 0>,
                 public IDispatchImpl<IDtm, &IID_IDtm, &LIBID_Fdt100, kFdtLibMajor, kFdtLibMinor>,
                 public IDispatchImpl<IDtmActiveXInformation, &IID_IDtmActiveXInformation, &LIBID_Fdt100,
                                      kFdtLibMajor, kFdtLibMinor>,
                 public IDispatchImpl<IDTMBaseServices, &IID_IDTMBaseServices, &LIBID_YORLANSATELLITE_01Lib, 1, 0>,
                 public IDispatchImpl<IDtmInformation, &IID_IDtmInformation, &LIBID_Fdt100, kFdtLibMajor,
                                      kFdtLibMinor>,
                 public IDispatchImpl<IDtmParameter, &IID_IDtmParameter, &LIBID_Fdt100, kFdtLibMajor, kFdtLibMinor>,
                 public IDispatchImpl<IFdtEvents, &IID_IFdtEvents, &LIBID_Fdt100, kFdtLibMajor, kFdtLibMinor>,
                 public IPersistStreamInit,
                 public IDispatchImpl<IDtm2, &IID_IDtm2, &LIBID_Fdt100, kFdtLibMajor, kFdtLibMinor>,
                 public IDispatchImpl<IDtmInformation2, &IID_IDtmInformation2, &LIBID_Fdt100, kFdtLibMajor,
                                      kFdtLibMinor>,
                 public IDispatchImpl<IDtmOnlineParameter, &IID_IDtmOnlineParameter, &LIBID_Fdt100, kFdtLibMajor,
                                      kFdtLibMinorOnline>,
                 public IDispatchImpl<IFdtCommunicationEvents, &IID_IFdtCommunicationEvents, &LIBID_Fdt100,
                                      kFdtLibMajor, kFdtLibMinorOnline> {
public:
    DECLARE_REGISTRY_RESOURCEID(102)

    BEGIN_COM_MAP(CDTMCore)
        COM_INTERFACE_ENTRY(IDTMCore)
        COM_INTERFACE_ENTRY2(IDispatch, IDtm)
        COM_INTERFACE_ENTRY(IDtm)
        COM_INTERFACE_ENTRY(IDtmActiveXInformation)
        COM_INTERFACE_ENTRY(IDTMBaseServices)
        COM_INTERFACE_ENTRY(IDtmInformation)
        COM_INTERFACE_ENTRY(IDtmParameter)
        COM_INTERFACE_ENTRY(IFdtEvents)
        COM_INTERFACE_ENTRY(IPersistStreamInit)
        COM_INTERFACE_ENTRY(IDtm2)
        COM_INTERFACE_ENTRY(IDtmInformation2)
        COM_INTERFACE_ENTRY(IDtmOnlineParameter)
        COM_INTERFACE_ENTRY(IFdtCommunicationEvents)
    END_COM_MAP()

    BEGIN_CATEGORY_MAP(CDTMCore)
        IMPLEMENTED_CATEGORY(CATID_FdtDtm)
        IMPLEMENTED_CATEGORY(CATID_FdtDtmDevice)
    END_CATEGORY_MAP()

    HRESULT FinalConstruct();
    void FinalRelease();
    // The frame's last release ends a DTM that was never prepared for it (or refused it): the
    // reference the DTM holds on itself must not keep it for ever.
    ULONG InternalRelease();

    // IDtm
    HRESULT STDMETHODCALLTYPE Environment(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE InitNew(FdtXmlDocument deviceType, VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE Config(FdtXmlDocument userInfo, VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE SetCommunication(IFdtCommunication* communication, VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE PrepareToRelease(VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE PrepareToReleaseCommunication(VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE ReleaseCommunication(VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE PrepareToDelete(VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE SetLanguage(LONG languageId, VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE GetFunctions(FdtXmlDocument operationState, FdtXmlDocument* result) override;
    HRESULT STDMETHODCALLTYPE InvokeFunctionRequest(FdtUUIDString invokeId, FdtXmlDocument functionCall,
                                                    VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE PrivateDialogEnabled(VARIANT_BOOL enabled, VARIANT_BOOL* result) override;

    // IDtmActiveXInformation
    HRESULT STDMETHODCALLTYPE GetActiveXGuid(FdtXmlDocument functionCall, FdtUUIDString* result) override;
    HRESULT STDMETHODCALLTYPE GetActiveXProgId(FdtXmlDocument functionCall, BSTR* result) override;

    // IDTMBaseServices
    HRESULT STDMETHODCALLTYPE CloseRequest(BSTR invokeId) override;
    HRESULT STDMETHODCALLTYPE GetText(BSTR key, BSTR* text) override;
    HRESULT STDMETHODCALLTYPE LockDataSet(VARIANT_BOOL* done) override;
    HRESULT STDMETHODCALLTYPE UnlockDataSet(VARIANT_BOOL* done) override;
    HRESULT STDMETHODCALLTYPE GetVersionInfo(BSTR* text) override;
    HRESULT STDMETHODCALLTYPE GetDTMInfo(BSTR* stateDocument) override;
    HRESULT STDMETHODCALLTYPE GetItem(BSTR itemTag, VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE SetItem(BSTR itemTag, VARIANT value, VARIANT_BOOL* accepted) override;
    HRESULT STDMETHODCALLTYPE RegisterActiveXControl(BSTR progId, BSTR invokeId, IDtmActiveXControl* control,
                                                     VARIANT_BOOL lockRequest, VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE UnregisterActiveXControl(BSTR invokeId, VARIANT_BOOL unlockRequest,
                                                       VARIANT_BOOL* result) override;

    // IDtmInformation
    HRESULT STDMETHODCALLTYPE GetInformation(FdtXmlDocument* result) override;

    // IDtmParameter
    HRESULT STDMETHODCALLTYPE GetParameters(FdtXPath parameterPath, FdtXmlDocument* result) override;
    HRESULT STDMETHODCALLTYPE SetParameters(FdtXPath parameterPath, FdtXmlDocument document,
                                            VARIANT_BOOL* result) override;

    // IFdtEvents
    HRESULT STDMETHODCALLTYPE OnChildParameterChanged(BSTR systemTag) override;
    HRESULT STDMETHODCALLTYPE OnParameterChanged(BSTR systemTag, FdtXmlDocument parameter) override;
    HRESULT STDMETHODCALLTYPE OnLockDataSet(BSTR systemTag, BSTR userName) override;
    HRESULT STDMETHODCALLTYPE OnUnlockDataSet(BSTR systemTag, BSTR userName, VARIANT_BOOL* result) override;

    // IPersistStreamInit
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override;
    HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
    HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override;
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;
    HRESULT STDMETHODCALLTYPE InitNew() override;

    // IDtm2
    HRESULT STDMETHODCALLTYPE Environment2(BSTR systemTag, IFdtContainer* container, FdtXmlDocument frameInfo,
                                           VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE SetSystemGuiLabel(FdtXmlDocument systemGuiLabel, VARIANT_BOOL* result) override;

    // IDtmInformation2
    HRESULT STDMETHODCALLTYPE GetDeviceIdentificationInformation(FdtXmlDocument request, FdtUUIDString protocolId,
                                                                 FdtXmlDocument* result) override;

    // IDtmOnlineParameter
    HRESULT STDMETHODCALLTYPE CancelAction(FdtUUIDString invokeId, VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE DownloadRequest(FdtUUIDString invokeId, FdtXPath parameterPath,
                                              VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE UploadRequest(FdtUUIDString invokeId, FdtXPath parameterPath,
                                            VARIANT_BOOL* result) override;

    // IFdtCommunicationEvents: the frame's callbacks go to the communication provider's own sink.
    HRESULT STDMETHODCALLTYPE OnAbort(FdtUUIDString communicationReference) override;
    HRESULT STDMETHODCALLTYPE OnConnectResponse(FdtUUIDString invokeId, FdtXmlDocument response) override;
    HRESULT STDMETHODCALLTYPE OnDisconnectResponse(FdtUUIDString invokeId, FdtXmlDocument response) override;
    HRESULT STDMETHODCALLTYPE OnTransactionResponse(FdtUUIDString invokeId, FdtXmlDocument response) override;

private:
    CDTMCoreImpl m_device;
};
