#pragma once
// What the DTM parameter document reads of the DTM whose state it shows: the DTM base in the
// DTM, a stand-in in tests.
#include <windows.h>

class IDTMStatus;
class IDTMBaseCallback;
class IChannelAdministration;
class CPersistenceManager;
class CDeviceType;

class IParameterDocumentOwner {
public:
    virtual ~IParameterDocumentOwner() = default;

    virtual IDTMStatus* GetStatus() = 0;
    virtual IDTMBaseCallback* GetCallback() = 0;
    virtual IChannelAdministration* GetChannelAdministration() = 0;
    virtual CPersistenceManager* GetPersistenceManager() = 0;
    // The DTM's own device-type descriptor.
    virtual CDeviceType* GetDeviceType() = 0;
};
