// Set-up, termination, the setters of the FDT life-cycle methods, the channel dictionary, the
// library notifications and the frame-interface getters.
#include "dtmbase/DTMBaseImpl.h"

#include <new>

#include "dtmbase/DTMParameterDocumentImpl.h"
#include "dtmbase/DTMStateMachine.h"
#include "dtmbase/DeviceType.h"
#include "dtmbase/FdtEnumerations.h"
#include "dtmbase/FdtVersionExtender_1_2.h"
#include "dtmbase/FdtVersionExtender_1_2_1.h"
#include "dtmbase/FunctionManagerImpl.h"
#include "dtmbase/IChannelAdministration.h"
#include "dtmbase/ICommunicationFactory.h"
#include "dtmbase/LinkedDTMList.h"
#include "dtmbase/IDTMBaseCallback.h"
#include "dtmbase/IParameterDocumentOwner.h"
#include "dtmbase/OnlineStateObserver.h"
#include "dtmbase/PersistenceManager.h"
#include "dtmbase/UIManager.h"
#include "dtmbase/UserInfo.h"
#include "foundation/AutoLock.h"
#include "foundation/BaseException.h"
#include "foundation/CatchConvention.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/FoundationServices.h"
#include "dtmbase/GITFetch.h"
#include "foundation/GIT.h"
#include "foundation/LanguageSupportImpl.h"
#include "foundation/Logger.h"
#include "foundation/PathUtilities.h"
#include "foundation/TypeLibraryPins.h"
#include "foundation/SourceLocation.h"
#include "foundation/XMLLoader.h"

namespace {

// Registered in this order; a failing one stops the rest.
const wchar_t* const SatelliteLibraries[] = {L"YorlanSatellite_01.dll", L"YorlanSatellite_02.dll"};

// The calling convention must match that of the exported DllRegisterServer, since the pointer is
// cast from GetProcAddress without any check by the compiler.
typedef HRESULT(STDAPICALLTYPE* RegisterServerFunction)();

// Zero stands for "not registered", so the cookie is cleared after revoking and a second call does
// nothing. Terminate relies on this after SetContainer has already been called with null.
void RevokeCookie(DWORD& cookie)
{
    if (cookie != 0) {
        GetGIT()->RevokeInterface(cookie);
        cookie = 0;
    }
}

// An interface the container does not offer leaves the cookie as it was. The caller must therefore
// have revoked and zeroed it first, or it would still name the interface of the previous
// container.
template <class T>
void RegisterIfOffered(IFdtContainer* container, DWORD& cookie)
{
    CComPtr<T> offered;
    offered.QueryFrom(container);
    if (offered)
        cookie = GetGIT()->RegisterInterface(offered, __uuidof(T));
}

// The DTM as its parameter document reads it, for hooks that do not answer that themselves;
// hooks that are no channel administration get this object's channel dictionary.
class ImplDocumentOwner : public IParameterDocumentOwner, public IChannelAdministration {
public:
    ImplDocumentOwner(CDTMBaseImpl& impl, IDTMBaseCallback* hooks) : m_impl(impl), m_hooks(hooks) {}

    IDTMStatus* GetStatus() override { return &m_impl; }
    IDTMBaseCallback* GetCallback() override { return m_hooks; }
    IChannelAdministration* GetChannelAdministration() override
    {
        // The cast also gives null for null hooks, so this object then stands in as the
        // administration.
        IChannelAdministration* administration = dynamic_cast<IChannelAdministration*>(m_hooks);
        return administration ? administration : this;
    }
    CPersistenceManager* GetPersistenceManager() override { return &m_impl.GetPersistenceManager(); }
    CDeviceType* GetDeviceType() override { return &m_impl.GetDeviceType(); }

    void RegisterChannel(const _bstr_t& channelName, CComPtr<IFdtChannel> channel) override
    {
        m_impl.RegisterChannel(channelName, channel);
    }
    // This owner makes no channels itself: every request is answered with a null pointer, whatever
    // the arguments.
    CComPtr<IFdtChannel> CreateChannel(unsigned long, IChannelOwner*, IChannelRequestHandler*, IChannelHandler*,
                                       void*) override
    {
        return CComPtr<IFdtChannel>();
    }
    CComPtr<IChannelDictionary> GetChannelDictionary() override { return m_impl.GetChannelDictionary(); }
    void ResetChannelDictionary() override { m_impl.ResetChannelDictionary(); }

private:
    CDTMBaseImpl& m_impl;
    IDTMBaseCallback* m_hooks;
};

} // namespace

std::atomic<long> CDTMBaseImpl::s_initializedCount(0);
std::atomic<long> CDTMBaseImpl::s_outstandingLookups(0);

// Builds the collaborators but does not connect them to each other; Initialize does that. The
// notification flags are value-initialised, so every kind starts unregistered, and the current
// version extender stays null although both extenders already exist.
CDTMBaseImpl::CDTMBaseImpl(ICommunicationFactory& communication)
    : m_eventsCookie(0), m_events2Cookie(0), m_containerCookie(0), m_communicationCookie(0),
      m_scanResponseCookie(0), m_auditTrailCookie(0), m_persistenceManager(new CPersistenceManager()),
      m_deviceType(new CDeviceType()), m_parameterDocument(new CDTMParameterDocumentImpl()),
      m_functionManager(new CFunctionManagerImpl()), m_stateMachine(new CDTMStateMachine()),
      m_systemTag(static_cast<BSTR>(nullptr)), m_informationXml(L""), m_privateDialogEnabled(false),
      m_uiManager(new CUIManager()), m_userInfo(new CUserInfo()), m_busy(false), m_hooks(nullptr),
      m_libraryNotifications(), m_linkedDTMs(communication.CreateLinkedDTMList()),
      m_schemaPath(L""), m_dataSetState(0), m_communicating(false),
      m_extender_1_2(new CFdtVersionExtender_1_2(this)), m_extender_1_2_1(new CFdtVersionExtender_1_2_1(this)),
      m_versionExtender(nullptr),
      m_systemGuiLabel(L""), m_modifiedInDevice(false), m_onlineStateObserver(new COnlineStateObserver()),
      m_language(static_cast<BSTR>(nullptr)), m_decoupler(nullptr), m_frameThreadId(GetCurrentThreadId())
{
    // Once per process: the libraries of every interface this DTM's threads marshal.
    static const bool pinned = (CTypeLibraryPins::HoldFor({&IID_IFdtContainer, &IID_IFdtCommunication,
                                                          &IID_IFdtCommunicationEvents, &IID_IFdtCommunicationEvents2,
                                                          &IID_IDtmEvents, &IID_IDtmEvents2, &IID_IDtmAuditTrailEvents,
                                                          &IID_IDtmActiveXControl, &IID_IFdtChannel, &IID_IUpdateUI,
                                                          &IID_IScanResponseEvents}),
                                true);
    (void)pinned;
}

CDTMBaseImpl::~CDTMBaseImpl()
{
    LogReleaseStep(LOG_LEVEL_LIBRARY_TRACE, L"CDTMBaseImpl::~CDTMBaseImpl", __LINE__, L"");
    // The collaborators go with the members, in reverse order of declaration. Cookies are given
    // back by Terminate and SetFdtCommunication, not here.
    m_channelDictionary.Release();
}

// --- life cycle ---

void CDTMBaseImpl::Initialize(IDTMBaseCallback* hooks, HINSTANCE module, CMessageDecoupler* decoupler)
{
    // Counted before anything can fail; the catch block below takes the count back. Terminate must
    // therefore not follow a failed Initialize: with one other DTM running it would lower the
    // count from 1 to 0 and drop the schema cache that DTM still uses.
    ++s_initializedCount;
    m_decoupler = decoupler;
    m_hooks = hooks;

    // Each flag turns true only after its set-up has returned, so that the catch block ends only
    // what was really started.
    bool uiManagerStarted = false;
    bool observerRegistered = false;
    try {
        m_linkedDTMs->SetContainer(this);
        // Must come before CreateChannelDictionary, which can only create the dictionary class
        // once the satellite libraries are registered.
        SelfRegistration(module);
        CreateChannelDictionary();
        m_persistenceManager->Initialize(this, this, this, hooks, m_deviceType.get());
        IParameterDocumentOwner* owner = dynamic_cast<IParameterDocumentOwner*>(hooks);
        // The substitute is kept in a member, not a local, because the parameter document goes on
        // reading the DTM through it after Initialize has returned.
        if (!owner) {
            m_documentOwner.reset(new ImplDocumentOwner(*this, hooks));
            owner = m_documentOwner.get();
        }
        m_parameterDocument->Initialize(owner, _bstr_t(L""));
        m_functionManager->Initialize(this, this, m_uiManager.get(), hooks);
        m_uiManager->Initialize(this, this);
        uiManagerStarted = true;
        m_onlineStateObserver->Initialize(m_stateMachine->GetStateTracker(), this, this, m_uiManager.get());
        // The observer reaches the frame only through NotifyContainer. The lambda holds a plain
        // pointer to this object, which is sound because the observer is owned by it and goes with
        // it.
        m_onlineStateObserver->SetNoticeSender([this](const wchar_t* function, std::function<HRESULT(IFdtContainer&)> call) {
            NotifyContainer(function, L"Failed!", std::move(call));
        });
        observerRegistered = true;
        // FDT 1.2 applies until SetFdtVersion chooses otherwise. Being the last step, it leaves
        // the extender null when an earlier step of a first start fails.
        m_versionExtender = m_extender_1_2.get();
    } catch (...) {
        // A DTM whose start failed is never used again: give back what was set up so far, so
        // that no notification thread, observer, dictionary or instance count outlives it.
        CatchAndLog(TagForLog(), CODE_SITE(L"CDTMBaseImpl::Initialize"), [&] {
            // The reverse of the set-up order: the observer was given the UI manager and so has to
            // end before it.
            if (observerRegistered)
                m_onlineStateObserver->Terminate();
            if (uiManagerStarted)
                m_uiManager->Shutdown();
        });
        m_channelDictionary.Release();
        // The list was given this object as its container in the first step; the link is cut
        // because the DTM will not be used after the failure.
        m_linkedDTMs->SetContainer(nullptr);
        --s_initializedCount;
        throw;
    }
}

void CDTMBaseImpl::SelfRegistration(HINSTANCE module)
{
    if (!module)
        return;
    {
        // If the dictionary class can be created, the libraries are already registered and nothing
        // is loaded. The test object is released on leaving the block.
        CComPtr<IUnknown> probe;
        if (SUCCEEDED(probe.CoCreateInstance(CLSID_ChannelDictionary, nullptr, CLSCTX_ALL)))
            return;
    }
    for (const wchar_t* library : SatelliteLibraries) {
        // Stays E_FAIL unless DllRegisterServer is reached and answers. A library that is not
        // found, one without that export and an exception in the body all lead to the same throw
        // below.
        HRESULT result = E_FAIL;
        CatchAndLog(TagForLog(), CODE_SITE(L"CDTMBaseImpl::SelfRegistration"), [&] {
            // Full paths only: the system folder, then the DTM's own folder, never the search path.
            HMODULE loaded = nullptr;
            wchar_t systemFolder[MAX_PATH] = {0};
            // The function answers 0 on failure and the size it needs when the buffer is too
            // small. With MAX_PATH at 260, an answer of 19 means a usable path, while 300 means
            // the buffer holds none, so both limits are tested.
            const UINT length = GetSystemDirectoryW(systemFolder, MAX_PATH);
            if (length > 0 && length < MAX_PATH)
                loaded = LoadLibraryW(CombinePath(_bstr_t(systemFolder), _bstr_t(library)));
            // Reached both when the system folder could not be read and when the library does not
            // load from there.
            if (!loaded)
                loaded = LoadLibraryW(CombinePath(GetModuleDirectory(module), _bstr_t(library)));
            if (loaded) {
                RegisterServerFunction registerServer =
                    reinterpret_cast<RegisterServerFunction>(GetProcAddress(loaded, "DllRegisterServer"));
                if (registerServer)
                    result = registerServer();
                // The library is needed here only for registering; COM loads it again by itself
                // when one of its classes is created.
                FreeLibrary(loaded);
            }
        });
        if (FAILED(result))
            throw CBaseException(CODE_SITE(L"CDTMBaseImpl::SelfRegistration"), ErrorCode::ComObjectCreation,
                                 _bstr_t(L""));
    }
}

void CDTMBaseImpl::CreateChannelDictionary()
{
    // Released first, so that a failure leaves no dictionary instead of the previous one.
    m_channelDictionary.Release();
    CComPtr<IUnknown> object;
    // Failure to create the object, to run it or to obtain the interface all leave the member
    // null, and the single test below covers the three cases.
    if (SUCCEEDED(object.CoCreateInstance(CLSID_ChannelDictionary, nullptr, CLSCTX_ALL)) &&
        SUCCEEDED(OleRun(object)))
        m_channelDictionary.QueryFrom(object);
    if (!m_channelDictionary)
        throw CBaseException(CODE_SITE(L"CDTMBaseImpl::Initialize"), ErrorCode::ComObjectCreation,
                             _bstr_t(L"CChannelDictionary"));
}

void CDTMBaseImpl::LogReleaseStep(int level, const wchar_t* function, int line, const wchar_t* text) noexcept
{
    // The method is noexcept, so an exception leaving it would end the process. Building the texts
    // can already throw when memory runs out.
    try {
        GetLogger()->Log(level, TagForLog(), FormatSourceLocation(_bstr_t(function), _bstr_t(__FILE__), line),
                         _bstr_t(text), _bstr_t(L""));
    } catch (...) {
    }
}

// The order matters: the queue and the observer, which both talk to the frame, end before the
// cookies they depend on are revoked. Imbalances are only logged, so that the release always runs
// on to the dictionary.
void CDTMBaseImpl::Terminate()
{
    LogReleaseStep(LOG_LEVEL_LIBRARY_TRACE, L"CDTMBaseImpl::Terminate", __LINE__, L"");
    // Before the frame's interfaces are given back: what the DTM's threads told is sent first.
    m_notices.Stop();
    // Still ahead of the cookies, because the sender installed by Initialize looks up the
    // container through its cookie.
    m_onlineStateObserver->Terminate();
    RevokeContainerCookies();
    m_stateMachine->GetStateTracker()->Clear();

    // Keeps a surplus Terminate from taking the count below zero. With two DTMs, the first call
    // goes from 2 to 1 and keeps the shared caches, the second from 1 to 0 and resets them; a
    // third only logs the warning.
    if (s_initializedCount >= 1) {
        // The schema cache and the language texts are the process's: only the last DTM drops them.
        if (--s_initializedCount == 0) {
            GetXMLLoader()->Reset();
            GetLanguageSupport()->Clear();
        }
    } else {
        LogReleaseStep(LOG_LEVEL_WARNING, L"CDTMBaseImpl::Terminate", __LINE__,
                       L"Imbalance between Initialize and Terminate detected!");
    }
    // The counter belongs to the process, so the look-up still open may be that of another DTM
    // that is running normally.
    if (s_outstandingLookups != 0)
        LogReleaseStep(LOG_LEVEL_WARNING, L"CDTMBaseImpl::Terminate", __LINE__,
                       L"Imbalance between GetDTMForSystemTag and ReleaseDTMForSystemTag detected!");
    m_channelDictionary.Release();
}

long CDTMBaseImpl::GetInitializedCount()
{
    return s_initializedCount;
}

long CDTMBaseImpl::GetOutstandingLookupCount()
{
    return s_outstandingLookups;
}

// --- setters ---

void CDTMBaseImpl::RevokeContainerCookies()
{
    // The communication cookie is left out on purpose: it does not come from the container and is
    // replaced or revoked only by SetFdtCommunication.
    RevokeCookie(m_eventsCookie);
    RevokeCookie(m_events2Cookie);
    RevokeCookie(m_containerCookie);
    RevokeCookie(m_scanResponseCookie);
    RevokeCookie(m_auditTrailCookie);
}

void CDTMBaseImpl::SetContainer(CComPtr<IFdtContainer> container)
{
    // Registering overwrites the cookies. Without revoking first, the old values would be lost and
    // the previous container's interfaces would stay in the table with no way to remove them.
    RevokeContainerCookies();
    if (!container)
        return;

    RegisterIfOffered<IScanResponseEvents>(container, m_scanResponseCookie);
    RegisterIfOffered<IDtmEvents>(container, m_eventsCookie);
    RegisterIfOffered<IDtmEvents2>(container, m_events2Cookie);
    RegisterIfOffered<IDtmAuditTrailEvents>(container, m_auditTrailCookie);
    // Registered without asking, unlike the four optional interfaces above, since the container
    // itself is already at hand.
    m_containerCookie = GetGIT()->RegisterInterface(container, __uuidof(IFdtContainer));

    BSTR path = nullptr;
    const HRESULT hr = container->GetXmlSchemaPath(&path);
    // The false argument makes the _bstr_t take over the BSTR the frame allocated, so it is freed
    // here exactly once, also when an exception follows.
    const _bstr_t schemaPath(path, false);
    {
        // The braces end the lock before the schemas are loaded, as the lock must not be held
        // while another object is called.
        CAutoLock lock(&m_statusLock);
        // Stored before the check below, so that a container without a path replaces the previous
        // container's path with "" and does not leave it readable.
        m_schemaPath = schemaPath.length() ? schemaPath : _bstr_t(L"");
    }
    if (FAILED(hr) || schemaPath.length() == 0)
        throw CBaseException(CODE_SITE(L"CDTMBaseImpl::SetContainer"), ErrorCode::SchemaPathMissing, _bstr_t(L""));
    GetXMLLoader()->LoadSchemas(schemaPath);
}

void CDTMBaseImpl::SetSystemTag(const _bstr_t& systemTag)
{
    CAutoLock lock(&m_statusLock);
    m_systemTag = systemTag;
}

void CDTMBaseImpl::SetUserInfo(const _bstr_t& userInformation)
{
    CatchAndRethrow(CODE_SITE(L"CDTMBaseImpl::SetUserInfo"),
                    [&] { m_userInfo->LoadFromXML(userInformation); });
}

void CDTMBaseImpl::SetDeviceType(CDeviceType& source)
{
    GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, GetTag(), CODE_SITE(L"CDTMBaseImpl::SetDeviceType"), L"", L"");
    // The content is copied into the existing descriptor, not the pointer exchanged, because the
    // persistence manager received that pointer in Initialize and callers may hold the reference
    // from GetDeviceType.
    source.CopyTo(*m_deviceType);
}

void CDTMBaseImpl::SetFdtVersion(unsigned long version)
{
    // Read once from the atomic member, so that the null test and the version query look at the
    // same extender even if another thread switches it in between.
    CFdtVersionExtenderBase* const current = m_versionExtender;
    if (current && current->GetFdtVersion() == version)
        return;
    CFdtVersionExtenderBase* next = nullptr;
    switch (version) {
    case FdtVersion::Fdt_1_2:
        next = m_extender_1_2.get();
        break;
    case FdtVersion::Fdt_1_2_1:
        next = m_extender_1_2_1.get();
        break;
    default:
        // An unknown number, say 7, never equals the version of the current extender, so the early
        // return above does not apply and each such call logs this warning again.
        GetLogger()->Log(LOG_LEVEL_WARNING, GetTag(), CODE_SITE(L"CDTMBaseImpl::SetFdtVersion"),
                         L"Unknown Fdt Version, fall back to 1.2", L"");
        next = m_extender_1_2.get();
        break;
    }
    m_versionExtender = next;
    // Logs the version of the chosen extender, not the argument, so that a fallback shows up as
    // the version really in use.
    GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, GetTag(), CODE_SITE(L"CDTMBaseImpl::SetFdtVersion"),
                     _bstr_t(L"Running in ") + FdtVersionToString(static_cast<long>(next->GetFdtVersion())), L"");
}

void CDTMBaseImpl::SetLanguage(const _bstr_t& language)
{
    CAutoLock lock(&m_statusLock);
    m_language = language;
}

void CDTMBaseImpl::SetFdtCommunication(CComPtr<IFdtCommunication> communication)
{
    // Comes first for the same reason as in SetContainer. With a null argument the cookie then
    // simply stays 0.
    RevokeCookie(m_communicationCookie);
    if (communication)
        m_communicationCookie = GetGIT()->RegisterInterface(communication, __uuidof(IFdtCommunication));
}

// --- cached texts ---

void CDTMBaseImpl::SetInformationXML(const _bstr_t& information)
{
    CAutoLock lock(&m_statusLock);
    m_informationXml = information;
}

_bstr_t CDTMBaseImpl::GetInformationXML()
{
    return CopyUnderLock(m_informationXml);
}

_bstr_t CDTMBaseImpl::GetSchemaPath()
{
    return CopyUnderLock(m_schemaPath);
}

// The argument is a reference to a member guarded by the status lock; it is read only after the
// lock has been taken, so callers must pass the member itself and must not copy it beforehand.
_bstr_t CDTMBaseImpl::CopyUnderLock(const _bstr_t& text)
{
    // A deep copy: the reference count of a shared _bstr_t is not safe between threads.
    CAutoLock lock(&m_statusLock);
    // copy(true) allocates a new string and the false argument hands it to the result, which frees
    // it; true there would copy once more and leak the first copy.
    return _bstr_t(text.copy(true), false);
}

// --- collaborators ---

CUIManager& CDTMBaseImpl::GetUIManager()
{
    return *m_uiManager;
}

CFunctionManagerImpl& CDTMBaseImpl::GetFunctionManager()
{
    return *m_functionManager;
}

CDTMParameterDocumentImpl& CDTMBaseImpl::GetParameterDocument()
{
    return *m_parameterDocument;
}

CDTMStateMachine& CDTMBaseImpl::GetStateMachine()
{
    return *m_stateMachine;
}

CPersistenceManager& CDTMBaseImpl::GetPersistenceManager()
{
    return *m_persistenceManager;
}

CDeviceType& CDTMBaseImpl::GetDeviceType()
{
    return *m_deviceType;
}

CUserInfo& CDTMBaseImpl::GetUserInfo()
{
    return *m_userInfo;
}

CLinkedDTMList& CDTMBaseImpl::GetLinkedDTMList()
{
    return *m_linkedDTMs;
}

CFdtVersionExtenderBase* CDTMBaseImpl::GetFdtVersionExtender()
{
    return m_versionExtender;
}

CMessageDecoupler* CDTMBaseImpl::GetMessageDecoupler()
{
    return m_decoupler;
}

// --- channel dictionary ---

CComPtr<IChannelDictionary> CDTMBaseImpl::GetChannelDictionary()
{
    return m_channelDictionary;
}

void CDTMBaseImpl::RegisterChannel(const _bstr_t& channelId, CComPtr<IFdtChannel> channel)
{
    // Before Initialize and after Terminate there is no dictionary, and the call ends quietly.
    if (!m_channelDictionary)
        return;
    CComPtr<IChannelDictionaryAdmin> admin;
    // Entries are changed through a second interface of the same object. A dictionary that lacks
    // it stays as it is, without an error.
    admin.QueryFrom(m_channelDictionary);
    if (!admin)
        return;
    CComPtr<IChannelConfiguration> configuration;
    configuration.QueryFrom(channel);
    // Both answers are left alone: a channel that keeps another id or a dictionary that refuses
    // it changes nothing for the DTM.
    if (configuration)
        configuration->SetChannelId(channelId);
    // Runs whether or not the channel accepted the id, so the entry is always made under the id
    // the DTM asked for.
    admin->Add(channelId, channel);
}

void CDTMBaseImpl::ResetChannelDictionary()
{
    if (!m_channelDictionary)
        return;
    CComPtr<IChannelDictionaryAdmin> admin;
    // Works on the existing object and does not create a new one, so references handed out by
    // GetChannelDictionary still lead to the dictionary in use.
    admin.QueryFrom(m_channelDictionary);
    if (admin)
        admin->Reset();
}

CComPtr<IFdtChannel> CDTMBaseImpl::FindChannelByName(const _bstr_t& name)
{
    // Holds a reference of its own for the length of the look-up.
    CComPtr<IChannelDictionary> dictionary = m_channelDictionary;
    // Raised as a COM error and not as ChannelNotFound, so that a missing dictionary can be told
    // apart from an unknown name.
    if (!dictionary)
        _com_issue_error(E_POINTER);
    const _variant_t key(name);
    CComPtr<IFdtChannel> channel;
    const HRESULT hr = dictionary->Item(key, channel.put());
    // A success code with a null channel also counts as not found, so the caller never receives a
    // null pointer.
    if (FAILED(hr) || !channel)
        throw CBaseException(CODE_SITE(L"CDTMBaseImpl::FindChannelByName"), ErrorCode::ChannelNotFound, _bstr_t(L""));
    return channel;
}

// --- library notifications ---

void CDTMBaseImpl::RequireLibraryNotificationKind(long kind, const wchar_t* function, int line) const
{
    // Kinds 0 to 6 pass; -1 and 7 throw. Both limits are needed because the kind is signed and
    // indexing the array does not check it. The function and line come from the caller, so the
    // error names the place that passed the kind.
    if (kind < 0 || kind >= LibraryNotificationKindCount)
        throw CBaseException(FormatSourceLocation(_bstr_t(function), _bstr_t(__FILE__), line), ErrorCode::InvalidIndex,
                             _bstr_t(kind));
}

void CDTMBaseImpl::RegisterLibraryNotification(long kind, bool enable)
{
    RequireLibraryNotificationKind(kind, L"CDTMBaseImpl::RegisterLibraryNotification", __LINE__);
    m_libraryNotifications[kind] = enable;
}

bool CDTMBaseImpl::IsLibraryNotificationRegistered(long kind)
{
    // Asking about an invalid kind is answered with false where registering one throws, so
    // NotifyLibrary can pass on any number without raising InvalidIndex.
    if (kind < 0 || kind >= LibraryNotificationKindCount)
        return false;
    return m_libraryNotifications[kind];
}

bool CDTMBaseImpl::NotifyLibrary(long kind)
{
    const bool registered = IsLibraryNotificationRegistered(kind);
    if (registered && m_hooks)
        m_hooks->OnLibraryNotification(kind);
    // Reports the registration, not the delivery: a registered kind gives true even when there are
    // no hooks to tell.
    return registered;
}

// --- IFdtInterfaceAccess ---

CComPtr<IFdtCommunication> CDTMBaseImpl::GetFdtCommunication()
{
    // The pointer is fetched anew on each call and belongs to the calling thread's apartment. Use
    // it on that thread and let other threads call the getter themselves.
    return FetchFromGIT<IFdtCommunication>(m_communicationCookie);
}

CComPtr<IFdtContainer> CDTMBaseImpl::GetFdtContainer()
{
    return FetchFromGIT<IFdtContainer>(m_containerCookie);
}

CComPtr<IDtmEvents> CDTMBaseImpl::GetDtmEvents()
{
    return FetchFromGIT<IDtmEvents>(m_eventsCookie);
}

CComPtr<IDtmEvents2> CDTMBaseImpl::GetDtmEvents2()
{
    // This cookie, like those of the other event interfaces, is 0 when the frame does not offer
    // the interface or no container is set.
    return FetchFromGIT<IDtmEvents2>(m_events2Cookie);
}

CComPtr<IScanResponseEvents> CDTMBaseImpl::GetScanResponseEvents()
{
    return FetchFromGIT<IScanResponseEvents>(m_scanResponseCookie);
}

CComPtr<IDtmAuditTrailEvents> CDTMBaseImpl::GetDtmAuditTrailEvents()
{
    return FetchFromGIT<IDtmAuditTrailEvents>(m_auditTrailCookie);
}
