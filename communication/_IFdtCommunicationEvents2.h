#pragma once
// The mirror of IFdtCommunicationEvents2: the connect response of an FDT 1.2.1 frame, which
// states the frame's own FDT version.
#include <windows.h>
#include <oleauto.h>

class _IFdtCommunicationEvents2 {
public:
    virtual ~_IFdtCommunicationEvents2() = default;
    virtual void OnConnectResponse2(BSTR invokeId, BSTR connectResponse, BSTR response) = 0;
};
