#pragma once
// The callback object that the provider hands to the frame with each connect request. It lives
// on the provider's communication thread and forwards each answer to the provider while its links
// are set; once the thread has left its message loop they are cut, and late callbacks reach
// nobody. It has no class identity: only the communication thread creates one.
#include <windows.h>

#include "Fdt100.h"
#include "communication/_IFdtCommunicationEvents.h"
#include "communication/_IFdtCommunicationEvents2.h"
#include "platform/com/ComObject.h"
#include "platform/com/DispatchImpl.h"

class CCommunicationEventsProxy
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IDispatchImpl<IFdtCommunicationEvents, &IID_IFdtCommunicationEvents, &LIBID_Fdt100, 1, 20100>,
      public IDispatchImpl<IFdtCommunicationEvents2, &IID_IFdtCommunicationEvents2, &LIBID_Fdt100, 1, 20100> {
public:
    BEGIN_COM_MAP(CCommunicationEventsProxy)
        COM_INTERFACE_ENTRY(IFdtCommunicationEvents)
        COM_INTERFACE_ENTRY2(IDispatch, IFdtCommunicationEvents)
        COM_INTERFACE_ENTRY(IFdtCommunicationEvents2)
    END_COM_MAP()

    virtual ~CCommunicationEventsProxy();

    // On the communication thread only, like every callback.
    void SetSinks(_IFdtCommunicationEvents* sink, _IFdtCommunicationEvents2* sink2);
    // Set to true by the destructor.
    void SetDestroyedFlag(bool* destroyed) { m_destroyed = destroyed; }

    // IFdtCommunicationEvents
    HRESULT STDMETHODCALLTYPE OnAbort(FdtUUIDString communicationReference) override;
    HRESULT STDMETHODCALLTYPE OnConnectResponse(FdtUUIDString invokeId, FdtXmlDocument response) override;
    HRESULT STDMETHODCALLTYPE OnDisconnectResponse(FdtUUIDString invokeId, FdtXmlDocument response) override;
    HRESULT STDMETHODCALLTYPE OnTransactionResponse(FdtUUIDString invokeId, FdtXmlDocument response) override;
    // IFdtCommunicationEvents2
    HRESULT STDMETHODCALLTYPE OnConnectResponse2(FdtUUIDString invokeId, FdtXmlDocument connectResponse,
                                                 FdtXmlDocument response) override;

private:
    template <class Forward>
    HRESULT RunForward(const wchar_t* name, Forward&& forward) noexcept;

    _IFdtCommunicationEvents* m_sink = nullptr;
    _IFdtCommunicationEvents2* m_sink2 = nullptr;
    bool* m_destroyed = nullptr;
};
