#pragma once
// The provider's own mirror of the frame's callback interface IFdtCommunicationEvents: what the
// callback object on the communication thread forwards to.
#include <windows.h>
#include <oleauto.h>

class _IFdtCommunicationEvents {
public:
    virtual ~_IFdtCommunicationEvents() = default;
    virtual void OnAbort(BSTR communicationReference) = 0;
    virtual void OnConnectResponse(BSTR invokeId, BSTR response) = 0;
    virtual void OnDisconnectResponse(BSTR invokeId, BSTR response) = 0;
    virtual void OnTransactionResponse(BSTR invokeId, BSTR response) = 0;
};
