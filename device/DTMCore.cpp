#include "DTMCore.h"

// Implemented categories of an FDT device DTM.
const CATID CATID_FdtDtm = {0x036D1490, 0x387B, 0x11D4, {0x86, 0xE1, 0x00, 0xE0, 0x98, 0x72, 0x70, 0xB9}};
const CATID CATID_FdtDtmDevice = {0x036D1491, 0x387B, 0x11D4, {0x86, 0xE1, 0x00, 0xE0, 0x98, 0x72, 0x70, 0xB9}};

HRESULT CDTMCore::FinalConstruct()
{
    // The base holds the object's own IDtm from the frame's start of the DTM to its asynchronous release.
    CComPtr<IDtm> self;
    const HRESULT hr = QueryInterface(IID_IDtm, self.put_void());
    if (FAILED(hr) && hr != E_NOINTERFACE)
        return hr;
    return m_device.Initialize(CDTMCoreImpl::GetDtmModule(), self) ? S_OK : E_FAIL;
}

void CDTMCore::FinalRelease() { m_device.ReleaseUnstarted(); }

ULONG CDTMCore::InternalRelease()
{
    ULONG count = CComObjectRootEx<CComSingleThreadModel>::InternalRelease();
    if (count == 1 && m_device.EndSelfHoldAtLastRelease())
        count = CComObjectRootEx<CComSingleThreadModel>::InternalRelease();
    return count;
}

// IDtm
HRESULT STDMETHODCALLTYPE CDTMCore::Environment(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result) { return m_device._Environment(systemTag, container, result); }
HRESULT STDMETHODCALLTYPE CDTMCore::InitNew(FdtXmlDocument deviceType, VARIANT_BOOL* result) { return m_device._InitNew(deviceType, result); }
HRESULT STDMETHODCALLTYPE CDTMCore::Config(FdtXmlDocument userInfo, VARIANT_BOOL* result) { return m_device._Config(userInfo, result); }
HRESULT STDMETHODCALLTYPE CDTMCore::SetCommunication(IFdtCommunication* communication, VARIANT_BOOL* result) { return m_device._SetCommunication(communication, result); }
HRESULT STDMETHODCALLTYPE CDTMCore::PrepareToRelease(VARIANT_BOOL* result) { return m_device._PrepareToRelease(result); }
HRESULT STDMETHODCALLTYPE CDTMCore::PrepareToReleaseCommunication(VARIANT_BOOL* result) { return m_device._PrepareToReleaseCommunication(result); }
HRESULT STDMETHODCALLTYPE CDTMCore::ReleaseCommunication(VARIANT_BOOL* result) { return m_device._ReleaseCommunication(result); }
HRESULT STDMETHODCALLTYPE CDTMCore::PrepareToDelete(VARIANT_BOOL* result) { return m_device._PrepareToDelete(result); }
HRESULT STDMETHODCALLTYPE CDTMCore::SetLanguage(LONG languageId, VARIANT_BOOL* result) { return m_device._SetLanguage(languageId, result); }
HRESULT STDMETHODCALLTYPE CDTMCore::GetFunctions(FdtXmlDocument operationState, FdtXmlDocument* result) { return m_device._GetFunctions(operationState, result); }
HRESULT STDMETHODCALLTYPE CDTMCore::InvokeFunctionRequest(FdtUUIDString invokeId, FdtXmlDocument functionCall, VARIANT_BOOL* result) { return m_device._InvokeFunctionRequest(invokeId, functionCall, result); }
HRESULT STDMETHODCALLTYPE CDTMCore::PrivateDialogEnabled(VARIANT_BOOL enabled, VARIANT_BOOL* result) { return m_device._PrivateDialogEnabled(enabled, result); }

// IDtmActiveXInformation
HRESULT STDMETHODCALLTYPE CDTMCore::GetActiveXGuid(FdtXmlDocument functionCall, FdtUUIDString* result) { return m_device._GetActiveXGuid(functionCall, result); }
HRESULT STDMETHODCALLTYPE CDTMCore::GetActiveXProgId(FdtXmlDocument functionCall, BSTR* result) { return m_device._GetActiveXProgId(functionCall, result); }

// IDTMBaseServices
HRESULT STDMETHODCALLTYPE CDTMCore::CloseRequest(BSTR invokeId) { return m_device._CloseRequest(invokeId); }
HRESULT STDMETHODCALLTYPE CDTMCore::GetText(BSTR key, BSTR* text) { return m_device._GetText(key, text); }
HRESULT STDMETHODCALLTYPE CDTMCore::LockDataSet(VARIANT_BOOL* done) { return m_device._LockDataSet(done); }
HRESULT STDMETHODCALLTYPE CDTMCore::UnlockDataSet(VARIANT_BOOL* done) { return m_device._UnlockDataSet(done); }
HRESULT STDMETHODCALLTYPE CDTMCore::GetVersionInfo(BSTR* text) { return m_device._GetVersionInfo(text); }
HRESULT STDMETHODCALLTYPE CDTMCore::GetDTMInfo(BSTR* stateDocument) { return m_device._GetDTMInfo(stateDocument); }
HRESULT STDMETHODCALLTYPE CDTMCore::GetItem(BSTR itemTag, VARIANT* value) { return m_device._GetItem(itemTag, value); }
HRESULT STDMETHODCALLTYPE CDTMCore::SetItem(BSTR itemTag, VARIANT value, VARIANT_BOOL* accepted) { return m_device._SetItem(itemTag, value, accepted); }
HRESULT STDMETHODCALLTYPE CDTMCore::RegisterActiveXControl(BSTR progId, BSTR invokeId, IDtmActiveXControl* control, VARIANT_BOOL lockRequest, VARIANT_BOOL* result) { return m_device._RegisterActiveXControl(progId, invokeId, control, lockRequest, result); }
HRESULT STDMETHODCALLTYPE CDTMCore::UnregisterActiveXControl(BSTR invokeId, VARIANT_BOOL unlockRequest, VARIANT_BOOL* result) { return m_device._UnregisterActiveXControl(invokeId, unlockRequest, result); }

// IDtmInformation, IDtmInformation2
HRESULT STDMETHODCALLTYPE CDTMCore::GetInformation(FdtXmlDocument* result) { return m_device._GetInformation(result); }
HRESULT STDMETHODCALLTYPE CDTMCore::GetDeviceIdentificationInformation(FdtXmlDocument request, FdtUUIDString protocolId, FdtXmlDocument* result) { return m_device._GetDeviceIdentificationInformation(request, protocolId, result); }

// IDtmParameter
HRESULT STDMETHODCALLTYPE CDTMCore::GetParameters(FdtXPath parameterPath, FdtXmlDocument* result) { return m_device._GetParameters(parameterPath, result); }
HRESULT STDMETHODCALLTYPE CDTMCore::SetParameters(FdtXPath parameterPath, FdtXmlDocument document, VARIANT_BOOL* result) { return m_device._SetParameters(parameterPath, document, result); }

// IFdtEvents
HRESULT STDMETHODCALLTYPE CDTMCore::OnChildParameterChanged(BSTR systemTag) { return m_device._OnChildParameterChanged(systemTag); }
HRESULT STDMETHODCALLTYPE CDTMCore::OnParameterChanged(BSTR systemTag, FdtXmlDocument parameter) { return m_device._OnParameterChanged(systemTag, parameter); }
HRESULT STDMETHODCALLTYPE CDTMCore::OnLockDataSet(BSTR systemTag, BSTR userName) { return m_device._OnLockDataSet(systemTag, userName); }
HRESULT STDMETHODCALLTYPE CDTMCore::OnUnlockDataSet(BSTR systemTag, BSTR userName, VARIANT_BOOL* result) { return m_device._OnUnlockDataSet(systemTag, userName, result); }

// IPersistStreamInit
HRESULT STDMETHODCALLTYPE CDTMCore::GetClassID(CLSID* clsid) { return m_device._GetClassID(clsid); }
HRESULT STDMETHODCALLTYPE CDTMCore::IsDirty() { return m_device._IsDirty(); }
HRESULT STDMETHODCALLTYPE CDTMCore::Load(IStream* stream) { return m_device._Load(stream); }
HRESULT STDMETHODCALLTYPE CDTMCore::Save(IStream* stream, BOOL clearDirty) { return m_device._Save(stream, clearDirty); }
HRESULT STDMETHODCALLTYPE CDTMCore::GetSizeMax(ULARGE_INTEGER* size) { return m_device._GetSizeMax(size); }
HRESULT STDMETHODCALLTYPE CDTMCore::InitNew() { return m_device._PersistInitNew(); }

// IDtm2
HRESULT STDMETHODCALLTYPE CDTMCore::Environment2(BSTR systemTag, IFdtContainer* container, FdtXmlDocument frameInfo, VARIANT_BOOL* result) { return m_device._Environment2(systemTag, container, frameInfo, result); }
HRESULT STDMETHODCALLTYPE CDTMCore::SetSystemGuiLabel(FdtXmlDocument systemGuiLabel, VARIANT_BOOL* result) { return m_device._SetSystemGuiLabel(systemGuiLabel, result); }

// IDtmOnlineParameter
HRESULT STDMETHODCALLTYPE CDTMCore::CancelAction(FdtUUIDString, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    // Online parameter requests are not cancellable.
    *result = VARIANT_FALSE;
    return S_OK;
}

// Upload and download run on the device worker; the parameter path is not used.
HRESULT STDMETHODCALLTYPE CDTMCore::DownloadRequest(FdtUUIDString invokeId, FdtXPath, VARIANT_BOOL* result)
{
    return m_device.DownloadRequest(invokeId, result);
}
HRESULT STDMETHODCALLTYPE CDTMCore::UploadRequest(FdtUUIDString invokeId, FdtXPath, VARIANT_BOOL* result)
{
    return m_device.UploadRequest(invokeId, result);
}

// IFdtCommunicationEvents: the frame's callbacks go to the communication provider's own sink.
HRESULT STDMETHODCALLTYPE CDTMCore::OnAbort(FdtUUIDString) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CDTMCore::OnConnectResponse(FdtUUIDString, FdtXmlDocument) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CDTMCore::OnDisconnectResponse(FdtUUIDString, FdtXmlDocument) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CDTMCore::OnTransactionResponse(FdtUUIDString, FdtXmlDocument) { return E_NOTIMPL; }
