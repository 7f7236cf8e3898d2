#pragma once
// The DTM's channel objects and the outside channel dictionary that names them.
#include <windows.h>
#include <comutil.h>

#include "Fdt100.h"
#include "YorlanSatellite01.h"
#include "platform/com/ComPtr.h"

class IChannelOwner;
class IChannelRequestHandler;
class IChannelHandler;

class IChannelAdministration {
public:
    virtual ~IChannelAdministration() = default;

    // Enters the channel in the channel dictionary under its name.
    virtual void RegisterChannel(const _bstr_t& channelName, CComPtr<IFdtChannel> channel) = 0;
    // A new channel object initialised with the five values unchanged; null when it cannot be
    // created. The owner and the handlers must outlive the channel; none is reference-counted.
    virtual CComPtr<IFdtChannel> CreateChannel(unsigned long channelModes, IChannelOwner* owner,
                                               IChannelRequestHandler* requestHandler,
                                               IChannelHandler* channelHandler, void* requestContext) = 0;
    // Null when there is none.
    virtual CComPtr<IChannelDictionary> GetChannelDictionary() = 0;
    virtual void ResetChannelDictionary() = 0;
};
