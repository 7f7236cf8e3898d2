#include "dtmbase/PersistenceManager.h"

#include "dtmbase/DTMStateMachine.h"
#include "dtmbase/DeviceType.h"
#include "dtmbase/IContainerServices.h"
#include "dtmbase/IDTMBaseCallback.h"
#include "dtmbase/IDTMNotification.h"
#include "dtmbase/IDTMStatus.h"
#include "foundation/AutoLock.h"
#include "foundation/BaseException.h"
#include "foundation/CatchConvention.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/Logger.h"
#include "foundation/ScopeGuard.h"
#include "foundation/SourceLocation.h"
#include "foundation/StreamWrapper.h"

namespace {

const long NotifyBeforeRead = 2;
const long NotifyAfterRead = 3;
const long NotifyBeforeWrite = 4;
const long NotifyAfterWrite = 5;

} // namespace

CPersistenceManager::CPersistenceManager()
    : m_lockedByFrame(false), m_lockCount(0), m_modified(true), m_status(nullptr), m_notification(nullptr),
      m_container(nullptr), m_hooks(nullptr), m_deviceType(nullptr),
      m_frameAnswered(EventReset::Manual, true), m_frameCallThread(0), m_frameCallDepth(0)
{
}

CPersistenceManager::~CPersistenceManager()
{
    if (m_lockCount != 0)
        GetLogger()->Log(LOG_LEVEL_ERROR, L"", CODE_SITE(L"CPersistenceManager::~CPersistenceManager"),
                         L"Missing UnlockDataSet!", L"");
}

void CPersistenceManager::Initialize(IDTMStatus* status, IDTMNotification* notification,
                                     IContainerServices* container, IDTMBaseCallback* hooks,
                                     CDeviceType* deviceType)
{
    CAutoLock lock(&m_stateLock);
    m_status = status;
    m_notification = notification;
    m_container = container;
    m_hooks = hooks;
    m_deviceType = deviceType;
}

void CPersistenceManager::RegisterObject(IPersistence* object)
{
    CAutoLock lock(&m_stateLock);
    m_objects.push_back(object);
}

std::vector<IPersistence*> CPersistenceManager::RegisteredObjects()
{
    // A copy, so that no object is asked anything under the lock: the device's objects take the
    // device's own value lock.
    CAutoLock lock(&m_stateLock);
    return m_objects;
}

// --- the nested data-set lock ---

bool CPersistenceManager::AnotherThreadAsksFrame() const
{
    return m_frameCallDepth > 0 && m_frameCallThread != GetCurrentThreadId();
}

void CPersistenceManager::WaitForFrameAnswer()
{
    // The waiting thread may be the frame's own: dispatch COM calls meanwhile, or the other
    // thread's call into the frame could never be delivered.
    DWORD index = 0;
    HANDLE answered = m_frameAnswered.Get();
    const HRESULT hr = CoWaitForMultipleHandles(0, INFINITE, 1, &answered, &index);
    if (FAILED(hr))
        m_frameAnswered.Wait();
}

void CPersistenceManager::BeginFrameCall()
{
    if (m_frameCallDepth++ == 0) {
        m_frameCallThread = GetCurrentThreadId();
        m_frameAnswered.Reset();
    }
}

void CPersistenceManager::EndFrameCall()
{
    CAutoLock lock(&m_stateLock);
    if (m_frameCallDepth > 0 && --m_frameCallDepth == 0) {
        m_frameCallThread = 0;
        m_frameAnswered.Set();
    }
}

bool CPersistenceManager::LockDataSet()
{
    return ChangeDataSetLock(true);
}

bool CPersistenceManager::UnlockDataSet()
{
    return ChangeDataSetLock(false);
}

bool CPersistenceManager::ChangeDataSetLock(bool lock)
{
    for (;;) {
        CAutoLock state(&m_stateLock);
        if (m_lockedByFrame || !m_container)
            return false;
        if (AnotherThreadAsksFrame()) {
            state.Unlock();
            WaitForFrameAnswer();
            continue;
        }
        if (!lock && m_lockCount == 0)
            return false;
        // A nested lock or unlock only counts; the frame hears of the first lock and the last unlock.
        if (lock && m_lockCount > 0) {
            ++m_lockCount;
            return true;
        }
        if (!lock && m_lockCount > 1) {
            --m_lockCount;
            return true;
        }
        IContainerServices* container = m_container;
        BeginFrameCall();
        state.Unlock();
        CScopeGuard frameCall([this] { EndFrameCall(); });

        bool answered = false;
        if (lock) {
            answered = container->LockDataSet();
        } else {
            // Offered for saving while the data set is still locked.
            RequestSaveIfDirty();
            answered = container->UnlockDataSet();
        }
        if (answered) {
            CAutoLock relock(&m_stateLock);
            m_lockCount = lock ? 1 : 0;
        }
        return answered;
    }
}

bool CPersistenceManager::IsLocked()
{
    CAutoLock lock(&m_stateLock);
    return m_lockCount > 0 && !m_lockedByFrame;
}

void CPersistenceManager::SetLockedByFrame(bool locked)
{
    CAutoLock lock(&m_stateLock);
    m_lockedByFrame = locked;
}

// --- unsaved changes ---

void CPersistenceManager::SetModified()
{
    SetModifiedTo(true);
}

void CPersistenceManager::SetModifiedTo(bool modified)
{
    CAutoLock lock(&m_stateLock);
    m_modified = modified;
}

bool CPersistenceManager::IsDirty()
{
    {
        CAutoLock lock(&m_stateLock);
        if (m_modified)
            return true;
    }
    if (m_deviceType && m_deviceType->IsModified())
        return true;
    if (m_repository.IsDirty())
        return true;
    for (IPersistence* object : RegisteredObjects()) {
        if (object->IsModified())
            return true;
    }
    return false;
}

void CPersistenceManager::RequestSaveIfDirty()
{
    if (!m_notification || !IsDirty())
        return;
    bool lockedHere = false;
    if (!IsLocked())
        lockedHere = LockDataSet();
    if (IsLocked())
        m_notification->SignalSaveRequest();
    if (lockedHere)
        UnlockDataSet();
}

// --- the data stream ---

void CPersistenceManager::RequireCollaborators(const wchar_t* function, int line) const
{
    if (!m_status || !m_hooks || !m_deviceType)
        throw CBaseException(FormatSourceLocation(function, _bstr_t(__FILE__), line), ErrorCode::NotInitialized,
                             _bstr_t(L""));
}

void CPersistenceManager::NotifyLibrary(long kind, const CodeSite& site)
{
    if (!m_hooks)
        return;
    try {
        m_hooks->OnLibraryNotification(kind);
    } catch (...) {
        // A hook never makes a read or write fail.
        LogCaughtException(L"", site);
    }
}

void CPersistenceManager::Save(IStream* stream, bool clearDirty)
{
    WriteToStream(stream, clearDirty, false);
}

void CPersistenceManager::Load(IStream* stream)
{
    ReadFromStream(stream);
}

unsigned long CPersistenceManager::CalculatePersistSize()
{
    return CatchAndRethrow(CODE_SITE(L"CPersistenceManager::CalculatePersistSize"), [&]() {
        CComPtr<IStream> memory = CStreamWrapper::CreateMemoryStream();
        WriteToStream(memory, false, true);
        return static_cast<unsigned long>(GetStreamSize(memory));
    });
}

void CPersistenceManager::WriteToStream(IStream* stream, bool clearDirty, bool quiet)
{
    if (!quiet)
        NotifyLibrary(NotifyBeforeWrite, CODE_SITE(L"CPersistenceManager::WriteToStream"));

    CBaseException kept;
    CatchAndStore(kept, CODE_SITE(L"CPersistenceManager::WriteToStream"), [&]() {
        RequireCollaborators(L"CPersistenceManager::WriteToStream", __LINE__);
        const std::vector<IPersistence*> objects = RegisteredObjects();
        m_header.SetObjectCount(static_cast<unsigned long>(objects.size()));
        m_header.Write(stream);

        CStreamWrapper wrapper(stream);
        wrapper.WriteString(m_deviceType->WriteToXML());
        if (clearDirty)
            m_deviceType->ClearModified();

        wrapper.WriteDWORD(m_status->GetDataSetState());
        wrapper.WriteDWORD(m_status->IsModifiedInDevice() ? 1 : 0);

        m_repository.Save(wrapper);
        if (clearDirty)
            m_repository.ClearDirty();

        for (IPersistence* object : objects) {
            wrapper.WriteString(object->WriteToXML());
            if (clearDirty)
                object->ClearModified();
        }

        if (clearDirty) {
            SetModifiedTo(false);
            if (m_notification)
                m_notification->SignalParameterChanged();
        }
    });

    if (!quiet)
        NotifyLibrary(NotifyAfterWrite, CODE_SITE(L"CPersistenceManager::WriteToStream"));
    if (kept.HasError())
        throw kept;
}

void CPersistenceManager::ReadFromStream(IStream* stream)
{
    CBaseException kept;
    CatchAndStore(kept, CODE_SITE(L"CPersistenceManager::ReadFromStream"), [&]() {
        RequireCollaborators(L"CPersistenceManager::ReadFromStream", __LINE__);
        CStreamWrapper wrapper(stream);
        wrapper.FindInitialReadPosition();
        m_header.Read(stream);

        CDeviceType loaded;
        loaded.LoadFromXML(wrapper.ReadString());
        if (!m_hooks->IsDeviceTypeSupported(loaded))
            throw CBaseException(CODE_SITE(L"CPersistenceManager::ReadFromStream"),
                                 ErrorCode::DeviceTypeNotSupported, _bstr_t(L""));

        bool finalModified = true;
        if (!m_deviceType->GetElement()) {
            if (m_status->GetState() == DtmState::Zombie)
                throw CBaseException(CODE_SITE(L"CPersistenceManager::ReadFromStream"), ErrorCode::StateMachine,
                                     _bstr_t(L"Reload in state Zombie not allowed!"));
            // The device class builds and registers its data-set objects for this type here.
            m_hooks->InitializeDataSet(loaded);
            loaded.CopyTo(*m_deviceType);
            finalModified = loaded.IsModified();
        }

        NotifyLibrary(NotifyBeforeRead, CODE_SITE(L"CPersistenceManager::ReadFromStream"));

        const unsigned long version = m_header.GetVersion();
        if (version >= 2)
            m_status->SetDataSetState(wrapper.ReadDWORD());
        if (version >= 3)
            m_status->SetIsModifiedInDevice(wrapper.ReadDWORD() != 0);
        if (version >= 4)
            m_repository.Load(wrapper);

        const std::vector<IPersistence*> objects = RegisteredObjects();
        const unsigned long stored = m_header.GetObjectCount();
        for (size_t i = 0; i < objects.size(); ++i) {
            if (version != 0 && i + 1 > stored)
                break;
            objects[i]->LoadFromXML(wrapper.ReadString());
        }

        // Overrides the marks that the status calls above set.
        SetModifiedTo(finalModified);
    });

    NotifyLibrary(NotifyAfterRead, CODE_SITE(L"CPersistenceManager::ReadFromStream"));
    if (kept.HasError())
        throw kept;
}
