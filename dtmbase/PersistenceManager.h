#pragma once
// The persisted data set of one DTM: writes it to the frame's stream and reads it back, measures
// it, answers whether anything is unsaved, and keeps the nested data-set lock that the DTM takes
// through the frame while it changes data.
//
// The frame's thread and the device worker both come here, so the lock count, the flags and the
// object list are guarded by one critical section. It is never held while the frame is asked to
// lock or unlock: the worker's request reaches the frame through its thread, which must stay free
// to dispatch it. A thread that finds another thread asking the frame waits for the answer
// (dispatching COM calls meanwhile) and then decides on the count as it stands.
#include "foundation/CriticalSection.h"
#include "foundation/UniqueEvent.h"
#include <windows.h>
#include <objidl.h>
#include <comutil.h>
#include <vector>

#include "platform/com/CodeSite.h"

#include "dtmbase/StorageHeader.h"
#include "foundation/IPersistence.h"
#include "foundation/Repository.h"

class IDTMStatus;
class IDTMNotification;
class IContainerServices;
class IDTMBaseCallback;
class CDeviceType;

class CPersistenceManager {
public:
    CPersistenceManager();
    virtual ~CPersistenceManager();
    CPersistenceManager(const CPersistenceManager&) = delete;
    CPersistenceManager& operator=(const CPersistenceManager&) = delete;

    // None of the five is owned; they must outlive the manager.
    void Initialize(IDTMStatus* status, IDTMNotification* notification, IContainerServices* container,
                    IDTMBaseCallback* hooks, CDeviceType* deviceType);
    // Appends an object of the data set; it stays registered for the manager's life.
    void RegisterObject(IPersistence* object);
    CRepository& GetRepository() { return m_repository; }

    bool LockDataSet();
    bool UnlockDataSet();
    bool IsLocked();
    // While the frame holds the data set, the DTM's own locks and unlocks are refused.
    void SetLockedByFrame(bool locked);

    void SetModified();
    bool IsDirty();
    void RequestSaveIfDirty();

    void Save(IStream* stream, bool clearDirty);
    void Load(IStream* stream);
    // Exactly the byte count that Save would write now; changes no mark and runs no hook.
    unsigned long CalculatePersistSize();

    // quiet: no library notifications around the write.
    void WriteToStream(IStream* stream, bool clearDirty, bool quiet);
    void ReadFromStream(IStream* stream);

private:
    std::vector<IPersistence*> RegisteredObjects();
    void SetModifiedTo(bool modified);
    void NotifyLibrary(long kind, const CodeSite& site);
    void RequireCollaborators(const wchar_t* function, int line) const;

    // Frame calls in flight: which thread asks, and how deeply it re-entered.
    bool AnotherThreadAsksFrame() const;
    void WaitForFrameAnswer();
    void BeginFrameCall();
    void EndFrameCall();
    // Lock and unlock alike: one frame call at a time, nested ones only counted.
    bool ChangeDataSetLock(bool lock);

    CStorageHeader m_header;
    bool m_lockedByFrame;
    std::vector<IPersistence*> m_objects;
    unsigned long m_lockCount;
    bool m_modified;
    IDTMStatus* m_status;
    IDTMNotification* m_notification;
    IContainerServices* m_container;
    IDTMBaseCallback* m_hooks;
    CDeviceType* m_deviceType;
    CRepository m_repository;

    CCriticalSection m_stateLock;
    CUniqueEvent m_frameAnswered;
    DWORD m_frameCallThread;
    unsigned long m_frameCallDepth;
};
