#pragma once
// The frame's interfaces, kept in the process's global interface table and fetched for the
// calling thread. Each answer is a new counted reference, null when the frame did not give that
// interface; no getter raises.
#include <windows.h>

#include "Fdt100.h"
#include "YorlanSatellite01.h"
#include "platform/com/ComPtr.h"

class IFdtInterfaceAccess {
public:
    virtual ~IFdtInterfaceAccess() = default;

    // The channel given to IDtm::SetCommunication; null before it and after ReleaseCommunication.
    virtual CComPtr<IFdtCommunication> GetFdtCommunication() = 0;
    virtual CComPtr<IFdtContainer> GetFdtContainer() = 0;
    virtual CComPtr<IDtmEvents> GetDtmEvents() = 0;
    virtual CComPtr<IDtmEvents2> GetDtmEvents2() = 0;
    virtual CComPtr<IScanResponseEvents> GetScanResponseEvents() = 0;
    virtual CComPtr<IDtmAuditTrailEvents> GetDtmAuditTrailEvents() = 0;
};
