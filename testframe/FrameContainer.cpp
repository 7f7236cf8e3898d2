/*
 * Plays the frame's side towards a DTM: each interface method first records its name and
 * arguments, then gives a reply that is fixed or set in m_answers. DTMs are kept by system tag and
 * open controls by invoke id; opening a control looks up its DTM in the first map and files the
 * control in the second, from which closing takes it out. m_lock guards both maps, the control
 * factory, the call hook and the last invoke id. It is let go before hooks, factories, DTMs or
 * controls are called, because they may call back into the container.
 */
#include "FrameContainer.h"

#include "platform/com/UniqueBstr.h"

#include <objbase.h>

namespace frame {

namespace {

// Any nonzero value becomes "-1", so a caller that passes 1 for true is logged like one that
// passes VARIANT_TRUE.
std::wstring Flag(VARIANT_BOOL value) { return value ? L"-1" : L"0"; }

std::wstring NewInvokeId()
{
    GUID guid = {};
    CoCreateGuid(&guid);
    // StringFromGUID2 writes 38 characters, braces included, and a terminating null: 39 in all,
    // which fits in 40. Starting at text + 1 and taking 36 drops both braces.
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    // FDT invoke ids are the 36-character form.
    return std::wstring(text + 1, 36);
}

} // namespace

// The hook runs on the calling thread, after the call is in the log and before the interface
// method works out its reply, so it can already find the call there and holds the reply up for as
// long as it runs. It is copied under m_lock and called without it: std::mutex is not recursive,
// and a hook that used OpenControlCount or OnCall would otherwise deadlock.
void CFrameContainer::Record(const wchar_t* method, std::vector<std::wstring> args)
{
    CallHook hook;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        hook = m_callHook;
    }
    m_log.Add({method, args, GetCurrentThreadId()});
    if (hook)
        hook(method, args);
}

// Replaces the previous hook; an empty one switches hooking off. A call that has already copied
// the old hook in Record may still run it after this returns.
void CFrameContainer::OnCall(CallHook hook)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_callHook = std::move(hook);
}

// Shared ending of the yes/no methods. They record before they come here, so a call with a null
// result pointer is in the log although it fails with E_POINTER.
HRESULT CFrameContainer::Answer(VARIANT_BOOL* result, VARIANT_BOOL value)
{
    if (!result)
        return E_POINTER;
    *result = value;
    return S_OK;
}

// While no factory is set, OpenActiveXControlRequest creates controls through COM from their
// ProgID.
void CFrameContainer::SetControlFactory(ControlFactory factory)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_factory = std::move(factory);
}

// A second DTM under the same tag takes the place of the first. The map's reference lasts until
// RemoveDtm or RemoveDtms.
void CFrameContainer::AddDtm(const std::wstring& systemTag, IDtm* dtm)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_dtms[systemTag] = dtm;
}

// Swapping moves the references into locals that are released at the end of the function, after
// the lock is gone; a last release can run a DTM's or control's own code, which may call back in
// here. Locals die in reverse order, so the controls are let go before the DTMs they were
// initialised with. PrepareToRelease is not called on them here.
void CFrameContainer::RemoveDtms()
{
    std::map<std::wstring, CComPtr<IDtm>> dtms;
    std::map<std::wstring, CComPtr<IDtmActiveXControl>> controls;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        dtms.swap(m_dtms);
        controls.swap(m_controls);
    }
}

// An unknown tag is ignored. The local outlives the locked block, so a last release happens
// without m_lock. Controls opened for this DTM stay in m_controls.
void CFrameContainer::RemoveDtm(const std::wstring& systemTag)
{
    CComPtr<IDtm> dtm;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_dtms.find(systemTag);
        if (found == m_dtms.end())
            return;
        dtm = found->second;
        m_dtms.erase(found);
    }
}

size_t CFrameContainer::OpenControlCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_controls.size();
}

// Gives a null pointer for an id that was never opened or is already closed. The returned pointer
// holds its own reference, so the control outlives a close that happens meanwhile.
CComPtr<IDtmActiveXControl> CFrameContainer::OpenControl(const std::wstring& invokeId) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_controls.find(invokeId);
    return found == m_controls.end() ? CComPtr<IDtmActiveXControl>() : found->second;
}

// Empty until a control has been opened. Closing does not reset it, so OpenControl may find
// nothing under this id.
std::wstring CFrameContainer::LastOpenedInvokeId() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lastInvokeId;
}

// --- IFdtContainer ---

HRESULT STDMETHODCALLTYPE CFrameContainer::SaveRequest(BSTR systemTag, VARIANT_BOOL* result)
{
    Record(L"IFdtContainer::SaveRequest", {Text(systemTag)});
    return Answer(result, m_answers.save);
}

HRESULT STDMETHODCALLTYPE CFrameContainer::LockDataSet(BSTR systemTag, VARIANT_BOOL* result)
{
    Record(L"IFdtContainer::LockDataSet", {Text(systemTag)});
    // A failing lockResult stands for a call that itself fails, and leaves *result untouched; a
    // refused lock is S_OK with m_answers.lock false.
    if (FAILED(m_answers.lockResult))
        return m_answers.lockResult;
    return Answer(result, m_answers.lock);
}

HRESULT STDMETHODCALLTYPE CFrameContainer::UnlockDataSet(BSTR systemTag, VARIANT_BOOL* result)
{
    Record(L"IFdtContainer::UnlockDataSet", {Text(systemTag)});
    return Answer(result, m_answers.unlock);
}

// The string is allocated for the caller, who frees it.
HRESULT STDMETHODCALLTYPE CFrameContainer::GetXmlSchemaPath(BSTR* result)
{
    Record(L"IFdtContainer::GetXmlSchemaPath", {});
    if (!result)
        return E_POINTER;
    *result = SysAllocString(m_answers.schemaPath.c_str());
    return S_OK;
}

// --- IDtmEvents ---

HRESULT STDMETHODCALLTYPE CFrameContainer::OnParameterChanged(BSTR systemTag, FdtXmlDocument parameter)
{
    Record(L"IDtmEvents::OnParameterChanged", {Text(systemTag), Text(parameter)});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFrameContainer::OnErrorMessage(BSTR systemTag, BSTR errorMessage)
{
    Record(L"IDtmEvents::OnErrorMessage", {Text(systemTag), Text(errorMessage)});
    return S_OK;
}

// The percentage is logged as it came, without a range check: 50 becomes "50", and -1 would become
// "-1".
HRESULT STDMETHODCALLTYPE CFrameContainer::OnProgress(BSTR systemTag, BSTR title, short percent, VARIANT_BOOL show)
{
    Record(L"IDtmEvents::OnProgress", {Text(systemTag), Text(title), std::to_wstring(percent), Flag(show)});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFrameContainer::OnUploadFinished(FdtUUIDString invokeId, VARIANT_BOOL success)
{
    Record(L"IDtmEvents::OnUploadFinished", {Text(invokeId), Flag(success)});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFrameContainer::OnDownloadFinished(FdtUUIDString invokeId, VARIANT_BOOL success)
{
    Record(L"IDtmEvents::OnDownloadFinished", {Text(invokeId), Flag(success)});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFrameContainer::OnApplicationClosed(FdtUUIDString invokeId)
{
    Record(L"IDtmEvents::OnApplicationClosed", {Text(invokeId)});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFrameContainer::OnFunctionChanged(BSTR systemTag)
{
    Record(L"IDtmEvents::OnFunctionChanged", {Text(systemTag)});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFrameContainer::OnChannelFunctionChanged(BSTR systemTag, FdtXPath channelPath)
{
    Record(L"IDtmEvents::OnChannelFunctionChanged", {Text(systemTag), Text(channelPath)});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFrameContainer::OnPrint(BSTR systemTag, FdtXmlDocument functionCall)
{
    Record(L"IDtmEvents::OnPrint", {Text(systemTag), Text(functionCall)});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFrameContainer::OnNavigation(BSTR systemTag)
{
    Record(L"IDtmEvents::OnNavigation", {Text(systemTag)});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFrameContainer::OnOnlineStateChanged(BSTR systemTag, VARIANT_BOOL onlineState)
{
    Record(L"IDtmEvents::OnOnlineStateChanged", {Text(systemTag), Flag(onlineState)});
    // Runs on the calling thread after the call is logged, and gets the raw VARIANT_BOOL, not the
    // text form. The DTM's call returns only when the notice has.
    if (m_onlineNotice)
        m_onlineNotice(onlineState);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFrameContainer::OnPreparedToRelease(BSTR systemTag)
{
    Record(L"IDtmEvents::OnPreparedToRelease", {Text(systemTag)});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFrameContainer::OnPreparedToReleaseCommunication(BSTR systemTag)
{
    Record(L"IDtmEvents::OnPreparedToReleaseCommunication", {Text(systemTag)});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFrameContainer::OnInvokedFunctionFinished(FdtUUIDString invokeId, VARIANT_BOOL success)
{
    Record(L"IDtmEvents::OnInvokedFunctionFinished", {Text(invokeId), Flag(success)});
    return S_OK;
}

// Two interfaces have a method called OnScanResponse. This one and OnOtherScanResponse log under
// their own interface names, so CallsOf can tell them apart.
HRESULT CFrameContainer::OnDtmScanResponse(BSTR invokeId, BSTR response)
{
    Record(L"IDtmEvents::OnScanResponse", {Text(invokeId), Text(response)});
    return S_OK;
}

// --- IDtmEvents2 ---

HRESULT STDMETHODCALLTYPE CFrameContainer::OnStateChanged(BSTR systemTag, FdtXmlDocument xmldoc)
{
    Record(L"IDtmEvents2::OnStateChanged", {Text(systemTag), Text(xmldoc)});
    return S_OK;
}

// --- IDtmAuditTrailEvents ---

HRESULT STDMETHODCALLTYPE CFrameContainer::OnStartTransaction(BSTR systemTag, VARIANT_BOOL* result)
{
    Record(L"IDtmAuditTrailEvents::OnStartTransaction", {Text(systemTag)});
    // The same setting answers OnEndTransaction, so a frame that refuses the start of a
    // transaction refuses its end as well.
    return Answer(result, m_answers.auditTransaction);
}

HRESULT STDMETHODCALLTYPE CFrameContainer::OnAuditTrailEvent(BSTR systemTag, FdtXmlDocument logEntry)
{
    Record(L"IDtmAuditTrailEvents::OnAuditTrailEvent", {Text(systemTag), Text(logEntry)});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFrameContainer::OnEndTransaction(BSTR systemTag, VARIANT_BOOL* result)
{
    Record(L"IDtmAuditTrailEvents::OnEndTransaction", {Text(systemTag)});
    return Answer(result, m_answers.auditTransaction);
}

// --- IFdtActiveX: a frame opens a DTM's control as the DTM's own user-interface function says ---

HRESULT STDMETHODCALLTYPE CFrameContainer::OpenActiveXControlRequest(BSTR systemTag, FdtXmlDocument functionCall,
                                                                     VARIANT_BOOL* result)
{
    // Only a null result pointer gives an error. A refusal, an unknown tag, a DTM without a
    // control for this function and a control that cannot be created or initialised all answer
    // S_OK with *result false, so callers have to look at both.
    Record(L"IFdtActiveX::OpenActiveXControlRequest", {Text(systemTag), Text(functionCall)});
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    if (!m_answers.openControl)
        return S_OK;
    // Both are copied under the lock and used after it, since the DTM may call the frame while it
    // answers GetActiveXProgId. The local reference keeps the DTM alive even if RemoveDtm runs
    // meanwhile.
    CComPtr<IDtm> dtm;
    ControlFactory factory;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_dtms.find(Text(systemTag));
        if (found != m_dtms.end())
            dtm = found->second;
        factory = m_factory;
    }
    CComPtr<IDtmActiveXInformation> information;
    if (!dtm || FAILED(information.QueryFrom(dtm)))
        return S_OK;
    CUniqueBstr progId;
    // An empty ProgID counts as no control, just like a failed call or a null string.
    if (FAILED(information->GetActiveXProgId(functionCall, progId.Put())) || !progId || !*progId.Get())
        return S_OK;
    const std::wstring progIdText = Text(progId.Get());
    CComPtr<IDtmActiveXControl> control;
    HRESULT hr = E_FAIL;
    // A factory gets the ProgID text and no registration is needed; without one, the ProgID must
    // be registered with an in-process server.
    if (factory) {
        hr = factory(progIdText, control.put());
    } else {
        CLSID clsid = {};
        hr = CLSIDFromProgID(progIdText.c_str(), &clsid);
        if (SUCCEEDED(hr))
            hr = control.CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER);
    }
    if (FAILED(hr) || !control)
        return S_OK;
    // Each opening gets a new id, so opening the same function twice leaves two separate entries
    // in m_controls.
    const std::wstring invokeId = NewInvokeId();
    const CUniqueBstr id(SysAllocString(invokeId.c_str()));
    VARIANT_BOOL bound = VARIANT_FALSE;
    // The control is filed only after Init succeeds. While Init runs, neither OpenControl nor a
    // close request finds this id yet.
    hr = control->Init(id.Get(), functionCall, dtm, &bound);
    if (FAILED(hr))
        return S_OK;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_controls[invokeId] = control;
        m_lastInvokeId = invokeId;
    }
    *result = VARIANT_TRUE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFrameContainer::CloseActiveXControlRequest(FdtUUIDString invokeId, VARIANT_BOOL* result)
{
    Record(L"IFdtActiveX::CloseActiveXControlRequest", {Text(invokeId)});
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    if (!m_answers.closeControl)
        return S_OK;
    // The entry is erased before the control is told, so a second close with the same id finds
    // nothing and answers false. PrepareToRelease runs outside the lock because the control may
    // call the frame from it; the local reference keeps the control alive until this method
    // returns.
    CComPtr<IDtmActiveXControl> control;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_controls.find(Text(invokeId));
        if (found == m_controls.end())
            return S_OK;
        control = found->second;
        m_controls.erase(found);
    }
    VARIANT_BOOL released = VARIANT_FALSE;
    control->PrepareToRelease(&released);
    *result = VARIANT_TRUE;
    return S_OK;
}

// --- IFdtDialog ---

HRESULT STDMETHODCALLTYPE CFrameContainer::UserDialog(BSTR systemTag, FdtXmlDocument userMessage,
                                                      FdtXmlDocument* result)
{
    // No dialog is shown: the prepared answer comes back at once as a new string that the caller
    // frees.
    Record(L"IFdtDialog::UserDialog", {Text(systemTag), Text(userMessage)});
    if (!result)
        return E_POINTER;
    *result = SysAllocString(m_answers.dialogAnswer.c_str());
    return S_OK;
}

// --- IFdtTopology: the frame knows its DTMs by system tag ---

HRESULT STDMETHODCALLTYPE CFrameContainer::GetParentNodes(BSTR systemTag, FdtXmlDocument* result)
{
    // This query, GetChildNodes and GetDtmInfoList succeed with a null document, so a DTM that
    // asks must cope with S_OK and no data.
    Record(L"IFdtTopology::GetParentNodes", {Text(systemTag)});
    if (!result)
        return E_POINTER;
    *result = nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFrameContainer::GetChildNodes(BSTR systemTag, FdtXPath channelPath, FdtXmlDocument* result)
{
    Record(L"IFdtTopology::GetChildNodes", {Text(systemTag), Text(channelPath)});
    if (!result)
        return E_POINTER;
    *result = nullptr;
    return S_OK;
}

// Creates nothing: the call is logged and answered with S_OK and a null tag.
HRESULT STDMETHODCALLTYPE CFrameContainer::CreateChild(FdtXmlDocument deviceType, FdtXPath channelPath, BSTR* result)
{
    Record(L"IFdtTopology::CreateChild", {Text(deviceType), Text(channelPath)});
    if (!result)
        return E_POINTER;
    *result = nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFrameContainer::DeleteChild(BSTR systemTag, FdtXPath channelPath, VARIANT_BOOL* result)
{
    Record(L"IFdtTopology::DeleteChild", {Text(systemTag), Text(channelPath)});
    return Answer(result, VARIANT_FALSE);
}

// An unknown tag also gives S_OK, with a null pointer, so the caller has to test the pointer. The
// copy is made under the lock, while the map entry still holds its reference and RemoveDtm cannot
// take it away.
HRESULT STDMETHODCALLTYPE CFrameContainer::GetDtmForSystemTag(BSTR systemTag, IDtm** result)
{
    Record(L"IFdtTopology::GetDtmForSystemTag", {Text(systemTag)});
    if (!result)
        return E_POINTER;
    *result = nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_dtms.find(Text(systemTag));
    return found == m_dtms.end() ? S_OK : found->second.CopyTo(result);
}

HRESULT STDMETHODCALLTYPE CFrameContainer::GetDtmInfoList(FdtXmlDocument* result)
{
    Record(L"IFdtTopology::GetDtmInfoList", {});
    if (!result)
        return E_POINTER;
    *result = nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFrameContainer::MoveChild(BSTR systemTag, FdtXPath destinationChannelPath,
                                                     VARIANT_BOOL* result)
{
    Record(L"IFdtTopology::MoveChild", {Text(systemTag), Text(destinationChannelPath)});
    return Answer(result, VARIANT_FALSE);
}

// Answers true but leaves m_dtms as it is; the frame's reference goes only with RemoveDtm or
// RemoveDtms.
HRESULT STDMETHODCALLTYPE CFrameContainer::ReleaseDtmForSystemTag(BSTR systemTag, VARIANT_BOOL* result)
{
    Record(L"IFdtTopology::ReleaseDtmForSystemTag", {Text(systemTag)});
    return Answer(result, VARIANT_TRUE);
}

// --- IScanResponseEvents, IExplorerFrameEvents ---

HRESULT CFrameContainer::OnOtherScanResponse(BSTR invokeId, BSTR response)
{
    Record(L"IScanResponseEvents::OnScanResponse", {Text(invokeId), Text(response)});
    return S_OK;
}

// As with the other logged texts, a null argument becomes an empty string in the log and cannot be
// told from an empty one.
HRESULT STDMETHODCALLTYPE CFrameContainer::OnExplorerEvent1(BSTR text1, BSTR text2)
{
    Record(L"IExplorerFrameEvents::OnExplorerEvent1", {Text(text1), Text(text2)});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFrameContainer::OnExplorerSelection(BSTR text1, BSTR text2)
{
    Record(L"IExplorerFrameEvents::OnExplorerSelection", {Text(text1), Text(text2)});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFrameContainer::OnExplorerEvent2(BSTR text1, BSTR text2)
{
    Record(L"IExplorerFrameEvents::OnExplorerEvent2", {Text(text1), Text(text2)});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFrameContainer::OnExplorerEvent3(BSTR text1, BSTR text2)
{
    Record(L"IExplorerFrameEvents::OnExplorerEvent3", {Text(text1), Text(text2)});
    return S_OK;
}

} // namespace frame
