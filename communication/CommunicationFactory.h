#pragma once
// The communication layer's channels and linked-DTM list, for the DTM base that the device layer
// builds on this layer.
#include "dtmbase/ICommunicationFactory.h"

class CCommunicationFactory : public ICommunicationFactory {
public:
    // One stateless factory serves every DTM of the process.
    static ICommunicationFactory& Instance();

    std::unique_ptr<CLinkedDTMList> CreateLinkedDTMList() override;
    CComPtr<IFdtChannel> CreateChannel(unsigned long channelModes, IChannelOwner* owner,
                                       IChannelRequestHandler* requestHandler, IChannelHandler* channelHandler,
                                       void* requestContext) override;
};
