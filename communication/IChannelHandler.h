#pragma once
// What a DTM that offers channels decides for one of its channels: the channel parameters it
// answers and takes, which child DTMs may be attached, and the children's bus addresses.
#include <windows.h>
#include <comutil.h>

class CDTMProxy;
class CDtmDeviceList;

class IChannelHandler {
public:
    virtual ~IChannelHandler() = default;

    // The parameter document for the protocol; empty to let the channel answer its own, or
    // "UNSUPPORTED" (in any letter case) to answer nothing.
    virtual _bstr_t GetChannelParameters(const _bstr_t& channelId, const _bstr_t& protocolId) = 0;
    // True when the handler takes the document over.
    virtual bool SetChannelParameters(const _bstr_t& channelId, const _bstr_t& protocolId,
                                      const _bstr_t& parameters) = 0;
    // added: true when the child was attached, false when it was removed.
    virtual void OnChildChanged(const _bstr_t& channelId, CDTMProxy& child, bool added) = 0;
    // adding: true when the child is to be attached, false when it is to be removed.
    virtual bool ValidateChild(const _bstr_t& channelId, CDTMProxy& child, bool adding) = 0;
    // Writes the addresses into the list's Device elements in place.
    virtual void SetChildrenAddresses(const _bstr_t& channelId, CDtmDeviceList& devices) = 0;
};
