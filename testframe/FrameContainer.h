#pragma once
// The frame-side FDT object a DTM is given in IDtm::Environment: the container and every frame
// interface a DTM may ask it for. It records each call; each optional interface can be switched
// off, and the data-set lock, unlock and save requests, the user dialog and the control requests
// can be told to refuse.
#include <windows.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "Fdt100.h"
#include "FrameCallLog.h"
#include "YorlanSatellite01.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/DispatchImpl.h"

namespace frame {

// The interfaces a frame may or may not offer on its container.
enum FrameInterface : DWORD {
    OfferDtmEvents = 0x01,
    OfferDtmEvents2 = 0x02,
    OfferAuditTrail = 0x04,
    OfferActiveX = 0x08,
    OfferDialog = 0x10,
    OfferTopology = 0x20,
    OfferScanResponse = 0x40,
    OfferExplorerFrame = 0x80,
    OfferAll = 0xFF,
};

struct FrameAnswers {
    VARIANT_BOOL lock = VARIANT_TRUE;
    VARIANT_BOOL unlock = VARIANT_TRUE;
    VARIANT_BOOL save = VARIANT_TRUE;
    HRESULT lockResult = S_OK;  // a frame may also fail the call itself
    VARIANT_BOOL auditTransaction = VARIANT_TRUE;
    VARIANT_BOOL openControl = VARIANT_TRUE;
    VARIANT_BOOL closeControl = VARIANT_TRUE;
    std::wstring dialogAnswer;  // the user's answer document to IFdtDialog::UserDialog
    std::wstring schemaPath;    // what GetXmlSchemaPath answers
};

// IDtmEvents and IScanResponseEvents both have OnScanResponse(BSTR, BSTR): each gets a name of its
// own here, so that one object can implement both.
class CDtmEventsPart : public IDispatchImpl<IDtmEvents, &IID_IDtmEvents, &LIBID_Fdt100, 1, 20100> {
public:
    HRESULT STDMETHODCALLTYPE OnScanResponse(FdtUUIDString invokeId, FdtXmlDocument response) override
    {
        return OnDtmScanResponse(invokeId, response);
    }
    virtual HRESULT OnDtmScanResponse(BSTR invokeId, BSTR response) = 0;
};

class CScanResponsePart
    : public IDispatchImpl<IScanResponseEvents, &IID_IScanResponseEvents, &LIBID_YORLANSATELLITE_01Lib, 1, 0> {
public:
    HRESULT STDMETHODCALLTYPE OnScanResponse(BSTR invokeId, BSTR response) override
    {
        return OnOtherScanResponse(invokeId, response);
    }
    virtual HRESULT OnOtherScanResponse(BSTR invokeId, BSTR response) = 0;
};

class CFrameContainer
    : public CComObjectRootEx<CComMultiThreadModel>,
      public IDispatchImpl<IFdtContainer, &IID_IFdtContainer, &LIBID_Fdt100, 1, 20100>,
      public CDtmEventsPart,
      public IDispatchImpl<IDtmEvents2, &IID_IDtmEvents2, &LIBID_Fdt100, 1, 20100>,
      public IDispatchImpl<IDtmAuditTrailEvents, &IID_IDtmAuditTrailEvents, &LIBID_Fdt100, 1, 20100>,
      public IDispatchImpl<IFdtActiveX, &IID_IFdtActiveX, &LIBID_Fdt100, 1, 20100>,
      public IDispatchImpl<IFdtDialog, &IID_IFdtDialog, &LIBID_Fdt100, 1, 20100>,
      public IDispatchImpl<IFdtTopology, &IID_IFdtTopology, &LIBID_Fdt100, 1, 20100>,
      public CScanResponsePart,
      public IDispatchImpl<IExplorerFrameEvents, &IID_IExplorerFrameEvents, &LIBID_YORLANSATELLITE_01Lib, 1, 0> {
public:
    BEGIN_COM_MAP(CFrameContainer)
        COM_INTERFACE_ENTRY(IFdtContainer)
        COM_INTERFACE_ENTRY2(IDispatch, IFdtContainer)
        COM_INTERFACE_ENTRY_FUNC(IID_IDtmEvents, OfferDtmEvents, (&Offer<IDtmEvents>))
        COM_INTERFACE_ENTRY_FUNC(IID_IDtmEvents2, OfferDtmEvents2, (&Offer<IDtmEvents2>))
        COM_INTERFACE_ENTRY_FUNC(IID_IDtmAuditTrailEvents, OfferAuditTrail, (&Offer<IDtmAuditTrailEvents>))
        COM_INTERFACE_ENTRY_FUNC(IID_IFdtActiveX, OfferActiveX, (&Offer<IFdtActiveX>))
        COM_INTERFACE_ENTRY_FUNC(IID_IFdtDialog, OfferDialog, (&Offer<IFdtDialog>))
        COM_INTERFACE_ENTRY_FUNC(IID_IFdtTopology, OfferTopology, (&Offer<IFdtTopology>))
        COM_INTERFACE_ENTRY_FUNC(IID_IScanResponseEvents, OfferScanResponse, (&Offer<IScanResponseEvents>))
        COM_INTERFACE_ENTRY_FUNC(IID_IExplorerFrameEvents, OfferExplorerFrame, (&Offer<IExplorerFrameEvents>))
    END_COM_MAP()

    // Creates a control for a ProgID; by default through COM.
    typedef std::function<HRESULT(const std::wstring& progId, IDtmActiveXControl** control)> ControlFactory;

    CFrameCallLog& Log() { return m_log; }
    void SetOffered(DWORD interfaces) { m_offered = interfaces; }
    FrameAnswers& Answers() { return m_answers; }
    // Runs inside IDtmEvents::OnOnlineStateChanged, after the call is recorded: a frame that acts
    // on the notice (calls the DTM back, say) before it returns. On the frame's thread.
    void OnOnlineNotice(std::function<void(VARIANT_BOOL online)> hook) { m_onlineNotice = std::move(hook); }
    // Runs after every recorded call of the DTM into the frame (its method and arguments, as the
    // log holds them), on the thread of the call: a frame that answers a notice by calling the
    // DTM back (releasing it, say) before it returns.
    typedef std::function<void(const std::wstring& method, const std::vector<std::wstring>& args)> CallHook;
    void OnCall(CallHook hook);
    void SetControlFactory(ControlFactory factory);
    // The DTMs the frame knows by system tag (for its topology and the control requests).
    void AddDtm(const std::wstring& systemTag, IDtm* dtm);
    // Drops every DTM and, without their PrepareToRelease, every open control.
    void RemoveDtms();
    // Drops one DTM only, as the frame's last release of it; its open controls stay.
    void RemoveDtm(const std::wstring& systemTag);
    // Open controls by invoke id.
    size_t OpenControlCount() const;
    CComPtr<IDtmActiveXControl> OpenControl(const std::wstring& invokeId) const;
    std::wstring LastOpenedInvokeId() const;

    // IFdtContainer
    HRESULT STDMETHODCALLTYPE SaveRequest(BSTR systemTag, VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE LockDataSet(BSTR systemTag, VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE UnlockDataSet(BSTR systemTag, VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE GetXmlSchemaPath(BSTR* result) override;
    // IDtmEvents
    HRESULT STDMETHODCALLTYPE OnParameterChanged(BSTR systemTag, FdtXmlDocument parameter) override;
    HRESULT STDMETHODCALLTYPE OnErrorMessage(BSTR systemTag, BSTR errorMessage) override;
    HRESULT STDMETHODCALLTYPE OnProgress(BSTR systemTag, BSTR title, short percent, VARIANT_BOOL show) override;
    HRESULT STDMETHODCALLTYPE OnUploadFinished(FdtUUIDString invokeId, VARIANT_BOOL success) override;
    HRESULT STDMETHODCALLTYPE OnDownloadFinished(FdtUUIDString invokeId, VARIANT_BOOL success) override;
    HRESULT STDMETHODCALLTYPE OnApplicationClosed(FdtUUIDString invokeId) override;
    HRESULT STDMETHODCALLTYPE OnFunctionChanged(BSTR systemTag) override;
    HRESULT STDMETHODCALLTYPE OnChannelFunctionChanged(BSTR systemTag, FdtXPath channelPath) override;
    HRESULT STDMETHODCALLTYPE OnPrint(BSTR systemTag, FdtXmlDocument functionCall) override;
    HRESULT STDMETHODCALLTYPE OnNavigation(BSTR systemTag) override;
    HRESULT STDMETHODCALLTYPE OnOnlineStateChanged(BSTR systemTag, VARIANT_BOOL onlineState) override;
    HRESULT STDMETHODCALLTYPE OnPreparedToRelease(BSTR systemTag) override;
    HRESULT STDMETHODCALLTYPE OnPreparedToReleaseCommunication(BSTR systemTag) override;
    HRESULT STDMETHODCALLTYPE OnInvokedFunctionFinished(FdtUUIDString invokeId, VARIANT_BOOL success) override;
    HRESULT OnDtmScanResponse(BSTR invokeId, BSTR response) override;
    // IDtmEvents2
    HRESULT STDMETHODCALLTYPE OnStateChanged(BSTR systemTag, FdtXmlDocument xmldoc) override;
    // IDtmAuditTrailEvents
    HRESULT STDMETHODCALLTYPE OnStartTransaction(BSTR systemTag, VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE OnAuditTrailEvent(BSTR systemTag, FdtXmlDocument logEntry) override;
    HRESULT STDMETHODCALLTYPE OnEndTransaction(BSTR systemTag, VARIANT_BOOL* result) override;
    // IFdtActiveX
    HRESULT STDMETHODCALLTYPE OpenActiveXControlRequest(BSTR systemTag, FdtXmlDocument functionCall,
                                                        VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE CloseActiveXControlRequest(FdtUUIDString invokeId, VARIANT_BOOL* result) override;
    // IFdtDialog
    HRESULT STDMETHODCALLTYPE UserDialog(BSTR systemTag, FdtXmlDocument userMessage, FdtXmlDocument* result) override;
    // IFdtTopology
    HRESULT STDMETHODCALLTYPE GetParentNodes(BSTR systemTag, FdtXmlDocument* result) override;
    HRESULT STDMETHODCALLTYPE GetChildNodes(BSTR systemTag, FdtXPath channelPath, FdtXmlDocument* result) override;
    HRESULT STDMETHODCALLTYPE CreateChild(FdtXmlDocument deviceType, FdtXPath channelPath, BSTR* result) override;
    HRESULT STDMETHODCALLTYPE DeleteChild(BSTR systemTag, FdtXPath channelPath, VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE GetDtmForSystemTag(BSTR systemTag, IDtm** result) override;
    HRESULT STDMETHODCALLTYPE GetDtmInfoList(FdtXmlDocument* result) override;
    HRESULT STDMETHODCALLTYPE MoveChild(BSTR systemTag, FdtXPath destinationChannelPath, VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE ReleaseDtmForSystemTag(BSTR systemTag, VARIANT_BOOL* result) override;
    // IScanResponseEvents, IExplorerFrameEvents
    HRESULT OnOtherScanResponse(BSTR invokeId, BSTR response) override;
    HRESULT STDMETHODCALLTYPE OnExplorerEvent1(BSTR text1, BSTR text2) override;
    HRESULT STDMETHODCALLTYPE OnExplorerSelection(BSTR text1, BSTR text2) override;
    HRESULT STDMETHODCALLTYPE OnExplorerEvent2(BSTR text1, BSTR text2) override;
    HRESULT STDMETHODCALLTYPE OnExplorerEvent3(BSTR text1, BSTR text2) override;

private:
    template <class I>
    static HRESULT Offer(void* self, REFIID, void** ppv, DWORD_PTR feature)
    {
        auto* frame = static_cast<CFrameContainer*>(self);
        if (!(frame->m_offered & feature))
            return E_NOINTERFACE;
        I* p = static_cast<I*>(frame);
        p->AddRef();
        *ppv = p;
        return S_OK;
    }

    void Record(const wchar_t* method, std::vector<std::wstring> args);
    static HRESULT Answer(VARIANT_BOOL* result, VARIANT_BOOL value);

    CFrameCallLog m_log;
    DWORD m_offered = OfferAll;
    FrameAnswers m_answers;
    ControlFactory m_factory;
    std::function<void(VARIANT_BOOL online)> m_onlineNotice;
    CallHook m_callHook;
    mutable std::mutex m_lock;
    std::map<std::wstring, CComPtr<IDtm>> m_dtms;
    std::map<std::wstring, CComPtr<IDtmActiveXControl>> m_controls;
    std::wstring m_lastInvokeId;
};

} // namespace frame
