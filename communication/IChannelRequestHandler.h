#pragma once
// What a DTM that offers channels does with the communication and scan requests that reach one
// of its channels. The channel only checks state, handler and protocol and passes everything on
// unchanged, the DTM's request context last; the handler sets the caller's out flag itself and
// answers later through its own means (for communication, through the callback it received).
#include <windows.h>
#include <comutil.h>

#include "Fdt100.h"

class IChannelRequestHandler {
public:
    virtual ~IChannelRequestHandler() = default;

    // callback is the frame's pointer as it came, without a reference added for the handler.
    virtual void ConnectRequest(IFdtCommunicationEvents* callback, const _bstr_t& invokeId,
                                const _bstr_t& protocolId, const _bstr_t& request, VARIANT_BOOL& accepted,
                                void* requestContext) = 0;
    virtual void DisconnectRequest(const _bstr_t& invokeId, const _bstr_t& request, VARIANT_BOOL& accepted,
                                   void* requestContext) = 0;
    virtual void TransactionRequest(const _bstr_t& invokeId, const _bstr_t& request, VARIANT_BOOL& accepted,
                                    void* requestContext) = 0;
    // IFdtChannelSubTopology::ScanRequest.
    virtual void SubTopologyScanRequest(const _bstr_t& invokeId, VARIANT_BOOL& accepted, void* requestContext) = 0;
    // IFdtChannelScan::ScanRequest.
    virtual void ChannelScanRequest(const _bstr_t& invokeId, const _bstr_t& request, VARIANT_BOOL& accepted,
                                    void* requestContext) = 0;
    virtual void CancelAction(const _bstr_t& invokeId, VARIANT_BOOL& result, void* requestContext) = 0;
    virtual void Abort(const _bstr_t& abortDocument, void* requestContext) = 0;
};
