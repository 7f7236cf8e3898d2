#pragma once
// What a channel reads of the DTM that created it: its state, its container services, its
// notifications and its data set. The DTM base in the DTM; the channel knows nothing more of it.
#include <windows.h>

class IDTMStatus;
class IContainerServices;
class IDTMNotification;
class CPersistenceManager;

class IChannelOwner {
public:
    virtual ~IChannelOwner() = default;

    virtual IDTMStatus* GetStatus() = 0;
    virtual IContainerServices* GetContainerServices() = 0;
    virtual IDTMNotification* GetNotification() = 0;
    virtual CPersistenceManager* GetPersistenceManager() = 0;
};
