#pragma once
// Requests that the DTM makes of its frame. Usable from the DTM's worker threads as well as from
// the frame's thread: the frame's interfaces are fetched for the calling thread at each use.
#include <windows.h>
#include <comutil.h>
#include <vector>

#include "Fdt100.h"
#include "platform/com/ComPtr.h"

class IContainerServices {
public:
    virtual ~IContainerServices() = default;

    // Asks the frame to open one of the DTM's user interfaces for a function-call document.
    virtual bool OpenActiveXRequest(const _bstr_t& functionCall) = 0;
    // decoupled: the request is posted and made later from the message loop, outside any frame call.
    virtual bool CloseActiveXRequest(const _bstr_t& invokeId, bool decoupled) = 0;
    virtual bool LockDataSet() = 0;
    virtual bool UnlockDataSet() = 0;
    // Another DTM of the frame's topology, or null.
    virtual CComPtr<IDtm> GetDTMForSystemTag(const _bstr_t& systemTag) = 0;
    virtual void ReleaseDTMForSystemTag(const _bstr_t& systemTag) = 0;
    virtual bool IsProtocolRequired(const _bstr_t& systemTag, const _bstr_t& protocolId) = 0;
    virtual void GetLinkedDTMs(const _bstr_t& text1, const _bstr_t& text2, std::vector<_bstr_t>& systemTags) = 0;
    // The frame's answer to a user message; empty on failure.
    virtual _bstr_t UserDialog(const _bstr_t& userMessage) = 0;
    // Null before the frame set its container.
    virtual CComPtr<IFdtContainer> GetFdtContainer() = 0;
    virtual void GetChildren(const _bstr_t& channelName, std::vector<_bstr_t>& children) = 0;
    virtual void DeleteChild(const _bstr_t& channelName, const _bstr_t& child) = 0;
    virtual _bstr_t CreateChild(const _bstr_t& channelName, const _bstr_t& child) = 0;
};
