#pragma once
// What the DTM base creates of the communication layer, which builds on the DTM base: the layer
// that links both (the device layer) hands the DTM base the concrete factory.
#include <windows.h>

#include <memory>

#include "Fdt100.h"
#include "platform/com/ComPtr.h"

class CLinkedDTMList;
class IChannelOwner;
class IChannelRequestHandler;
class IChannelHandler;

class ICommunicationFactory {
public:
    virtual ~ICommunicationFactory() = default;

    virtual std::unique_ptr<CLinkedDTMList> CreateLinkedDTMList() = 0;
    // A new channel object initialised with the five values unchanged; null when it cannot be
    // created. The owner and the handlers must outlive the channel; none is reference-counted.
    virtual CComPtr<IFdtChannel> CreateChannel(unsigned long channelModes, IChannelOwner* owner,
                                               IChannelRequestHandler* requestHandler,
                                               IChannelHandler* channelHandler, void* requestContext) = 0;
};
