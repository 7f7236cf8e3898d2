#include "dtmbase/UIManager.h"

#include "dtmbase/CloseActiveXRequestFunctionObject.h"
#include "dtmbase/CloseRequestGate.h"
#include "dtmbase/IContainerServices.h"
#include "dtmbase/IDTMNotification.h"
#include "dtmbase/IFunction.h"
#include "dtmbase/InvokeDecoupler.h"
#include "dtmbase/PredicateRemoveNotification.h"
#include "dtmbase/RegisteredUserControl.h"
#include "foundation/AutoLock.h"
#include "foundation/BaseException.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/Logger.h"
#include "foundation/MessagePump.h"
#include "foundation/NullNamespaceManager.h"
#include "foundation/StringUtilities.h"
#include "foundation/XMLLoader.h"
#include "foundation/XMLUtilities.h"

#include <memory>

namespace {

const DWORD BriefWaitMs = 100;
const DWORD WaitStepMs = 10;

const wchar_t FunctionCallTemplate[] =
    L"<?xml version=\"1.0\"?>"
    L"<FDT xmlns=\"x-schema:DTMFunctionCallSchema.xml\" xmlns:func=\"x-schema:DTMFunctionsSchema.xml\" "
    L"xmlns:appId=\"x-schema:FDTApplicationIdSchema.xml\" xmlns:ops=\"x-schema:FDTOperationPhaseSchema.xml\">"
    L"<FDTFunctionCall func:functionId=\"0\"/>"
    L"</FDT>";

const _bstr_t NoText(L"");

} // namespace

CUIManager::CUIManager()
    : m_services(nullptr), m_notification(nullptr), m_worker(true, true), m_shuttingDown(false), m_openControls(0)
{
}

CUIManager::~CUIManager()
{
    // Without Shutdown the thread would go on waiting on the queue's events after they are closed,
    // and a close request would go on to the services after they are gone.
    if (m_closeGate)
        m_closeGate->CutOff();
    m_worker.Stop(true);
    for (_RegisteredUserControl* record : m_controls)
        delete record;
    m_controls.clear();
}

void CUIManager::Initialize(IContainerServices* services, IDTMNotification* notification)
{
    m_closeGate = std::make_shared<CCloseRequestGate>(services);
    m_services = services;
    m_notification = notification;
    m_worker.Start(this, &CUIManager::OnNotification);
}

void CUIManager::RegisterControl(const _bstr_t& progId, const _bstr_t& invokeId, IDtmActiveXControl* control)
{
    // The cookie is taken outside the lock: registering marshals the control.
    std::unique_ptr<_RegisteredUserControl> record(new _RegisteredUserControl);
    record->Initialize(progId, invokeId, control);
    {
        CAutoLock lock(&m_lock);
        m_controls.push_back(record.release());
        ++m_openControls;
    }
    // While the control is open its function is not offered.
    if (m_notification)
        m_notification->SignalFunctionChanged();
}

void CUIManager::UnregisterControl(const _bstr_t& invokeId)
{
    CAutoLock lock(&m_lock);
    _RegisteredUserControl* record = nullptr;
    for (auto it = m_controls.begin(); it != m_controls.end(); ++it) {
        if (CStringUtilities::Equals((*it)->GetInvokeId(), invokeId, true)) {
            record = *it;
            m_controls.erase(it);
            break;
        }
    }
    if (!record)
        return;
    RemoveNotifications(record->GetCookie());
    const bool shuttingDown = m_shuttingDown;
    lock.Unlock();

    if (m_notification && !shuttingDown)
        m_notification->SignalFunctionChanged();
    DestroyControl(record);
}

void CUIManager::NotifyAll(long code, const _bstr_t& text)
{
    CAutoLock lock(&m_lock);
    if (m_shuttingDown)
        return;
    for (_RegisteredUserControl* record : m_controls)
        QueueNotification(*record, code, text);
}

void CUIManager::NotifyControl(const _bstr_t& progId, long code, const _bstr_t& text)
{
    CAutoLock lock(&m_lock);
    if (m_shuttingDown)
        return;
    if (_RegisteredUserControl* record = FindControlByProgId(progId))
        QueueNotification(*record, code, text);
}

_RegisteredUserControl* CUIManager::FindControlByProgId(const _bstr_t& progId)
{
    CAutoLock lock(&m_lock);
    for (_RegisteredUserControl* record : m_controls) {
        if (CStringUtilities::Equals(record->GetProgId(), progId, false))
            return record;
    }
    return nullptr;
}

bool CUIManager::IsControlRegistered(const _bstr_t& progId)
{
    CAutoLock lock(&m_lock);
    return FindControlByProgId(progId) != nullptr;
}

bool CUIManager::HasOpenControls()
{
    CAutoLock lock(&m_lock);
    return m_openControls > 0;
}

bool CUIManager::OpenActiveXRequest(IFunction* function)
{
    bool opened = false;
    CatchAndLog(NoText, CODE_SITE(L"CUIManager::OpenActiveXRequest"), [&] {
        if (!function)
            throw CBaseException(CODE_SITE(L"CUIManager::OpenActiveXRequest"), ErrorCode::InvalidArgument,
                                 L"function");
        CComPtr<IXMLDOMDocument2> document;
        GetXMLLoader()->LoadFromString(document, _bstr_t(FunctionCallTemplate), false, GetNullNamespaceManager());
        CXMLUtilities::SetAttributeValue(document, L"//FDTFunctionCall", L"func:functionId",
                                         CConversions::long_to_string(function->GetId()));
        const _bstr_t functionCall = XmlOf(document);
        if (m_services)
            opened = m_services->OpenActiveXRequest(functionCall);
    });
    return opened;
}

bool CUIManager::CloseRequest(const _bstr_t& invokeId)
{
    if (!m_services)
        return false;
    {
        CAutoLock lock(&m_lock);
        if (m_shuttingDown)
            return false;
    }
    // The decoupler owns the request, also when it cannot start its thread.
    return CInvokeDecoupler::Invoke(new _CloseActiveXRequestFunctionObject(invokeId, m_closeGate));
}

void CUIManager::CloseAll()
{
    if (!HasOpenControls()) {
        GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, NoText, CODE_SITE(L"CUIManager::CloseAll"),
                         L"No ActiveX control is left open!", NoText);
        return;
    }
    std::vector<_bstr_t> invokeIds;
    {
        CAutoLock lock(&m_lock);
        GetInvokeIds(invokeIds);
    }
    // Directly: the DTM is being released, and each control unregisters itself as it goes.
    for (const _bstr_t& invokeId : invokeIds) {
        if (m_services)
            m_services->CloseActiveXRequest(invokeId, false);
    }
    WaitBriefly([this] { return !HasOpenControls(); });
}

void CUIManager::Shutdown()
{
    {
        CAutoLock lock(&m_lock);
        if (m_shuttingDown)
            return;
        m_shuttingDown = true;
    }
    RemoveNotifications(0);
    if (m_closeGate)
        m_closeGate->CutOff();
    CloseAll();
    // A delivery still running is a call into a control's apartment, normally this very thread's:
    // it can only finish while this thread dispatches its messages.
    m_worker.Stop(true);
}

void CUIManager::QueueNotification(const _RegisteredUserControl& record, long code, const _bstr_t& text)
{
    _Notification* item = new _Notification(record.GetCookie(), record.GetCookieIid(), code, text);
    if (!m_worker.Enqueue(item))
        delete item;
}

void CUIManager::RemoveNotifications(DWORD cookie)
{
    m_worker.Pause();
    // The item being delivered may be a call into this thread's apartment, so the wait keeps
    // dispatching; the removal goes on whether or not the worker paused in time.
    WaitBriefly([this] { return m_worker.IsPaused(); });
    {
        CAutoLock lock(&m_lock);
        if (m_controls.empty())
            cookie = 0;
        m_worker.RemoveItems(PredicateRemoveNotification(cookie));
    }
    m_worker.Resume();
}

void CUIManager::DestroyControl(_RegisteredUserControl* record)
{
    record->RevokeCookie();
    const _bstr_t invokeId = record->GetInvokeId();
    delete record;
    if (m_notification)
        m_notification->SingalApplicationClosed(invokeId);
    {
        CAutoLock lock(&m_lock);
        if (m_openControls > 0)
            --m_openControls;
    }
    GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, NoText, CODE_SITE(L"CUIManager::DestroyControl"),
                     L"pActiveX is released", NoText);
}

void CUIManager::GetInvokeIds(std::vector<_bstr_t>& invokeIds)
{
    for (_RegisteredUserControl* record : m_controls)
        invokeIds.push_back(record->GetInvokeId());
}

void CUIManager::OnNotification(_Notification* item)
{
    // The worker thread's own frame: nothing may leave it.
    CatchAndLog(NoText, CODE_SITE(L"CUIManager::OnNotification"), [&] {
        if (item)
            item->Execute();
    });
}

template <class Done>
void CUIManager::WaitBriefly(Done done)
{
    const DWORD start = GetTickCount();
    while (!done() && GetTickCount() - start <= BriefWaitMs) {
        PumpNonInputMessages();
        Sleep(WaitStepMs);
    }
}
