#include "gui/framework/hosting/CFdtActiveXImpl.h"

#include <cwchar>

#include "foundation/CatchConvention.h"
#include "foundation/MethodBody.h"
#include "gui/framework/hosting/GuiModule.h"
#include "gui/framework/IconCache.h"
#include "gui/framework/hosting/TabRing.h"
#include "gui/framework/UIHelpers.h"
#include "gui/framework/validators/CValidatorFactory.h"

bool ContainsFunctionCallMarker(BSTR functionCall)
{
    return functionCall && std::wcsstr(functionCall, kFunctionCallSchemaMarker) != nullptr;
}

namespace {

template <class I>
CComPtr<I> QueryDtm(IUnknown* dtm)
{
    CComPtr<I> found;
    if (dtm)
        dtm->QueryInterface(__uuidof(I), found.put_void());
    return found;
}

int WindowHeight(HWND window)
{
    RECT rect = {};
    if (window)
        ::GetWindowRect(window, &rect);
    return rect.bottom - rect.top;
}

} // namespace

HRESULT CFdtActiveXImpl::InitControl(BSTR invokeId, BSTR functionCall, IDtm* dtm, VARIANT_BOOL* result)
{
    return RunPresetBoolBody(CODE_SITE(L"CFdtActiveXImpl::InitControl"), result, VARIANT_FALSE, [&] {
        if (!dtm || !ContainsFunctionCallMarker(functionCall))
            return;
        m_initialised = true;
        m_editModelBound = false;
        m_invokeId = invokeId;
        m_dtm.Release();
        dtm->QueryInterface(IID_IDtm, m_dtm.put_void());
        m_functionCall = functionCall;
        if (m_dtm) {
            CComPtr<IDtmActiveXControl> own;
            if (IUnknown* control = GetControlUnknown())
                control->QueryInterface(IID_IDtmActiveXControl, own.put_void());
            VARIANT_BOOL accepted = VARIANT_FALSE;
            bool registerCalled = false;
            if (CComPtr<IDTMRegistrationServices> registration = QueryDtm<IDTMRegistrationServices>(m_dtm)) {
                m_textProvider.SetExtendedServices(QueryDtm<IDTMExtendedServices>(registration));
                if (own) {
                    registration->RegisterActiveXControl(m_progId, m_invokeId, own, VARIANT_TRUE, &accepted);
                    registerCalled = true;
                }
            } else if (CComPtr<IDTMBaseServices> services = QueryDtm<IDTMBaseServices>(m_dtm)) {
                m_textProvider.SetBaseServices(services);
                if (own) {
                    services->RegisterActiveXControl(m_progId, m_invokeId, own, VARIANT_TRUE, &accepted);
                    registerCalled = true;
                }
            }
            if (registerCalled) {
                m_registered = accepted == VARIANT_TRUE;
                m_controller.SetRegistered(m_registered);
                *result = VARIANT_TRUE;
            }
        }
        CValidatorFactory::Instance().SetTextResource(&m_textProvider);
        m_controller.SetTextResource(&m_textProvider);
        if (m_created)
            StartUI();
    });
}

void CFdtActiveXImpl::StartUI()
{
    if (!m_tooltipHookUsed)
        m_tooltipHookUsed = InstallTooltipRelayHook();
    if (m_editModel && !m_editModelBound) {
        m_editModel->Init(&m_controller, &m_textProvider, m_dtm, m_invokeId);
        m_editModel->SetFunctionCall(m_functionCall);
        m_editModelBound = true;
    }
    m_controller.SetEditModel(m_editModel);
    if (m_editModel)
        m_editModel->InitUI();
    Layout();
    m_splitter.SetSplitterPos(m_controller.GetSplitterPosition(), true);
    RefreshState();
    if (HWND tree = m_navigationArea.GetHandle()) {
        if (HTREEITEM root = TreeView_GetRoot(tree))
            TreeView_SelectItem(tree, root);
        ::SetFocus(tree);
    }
}

void CFdtActiveXImpl::RefreshState()
{
    _bstr_t info;
    if (CComPtr<IDTMExtendedServices> extended = QueryDtm<IDTMExtendedServices>(m_dtm)) {
        extended->GetDTMInfo(info.GetAddress());
    } else if (CComPtr<IDTMBaseServices> services = QueryDtm<IDTMBaseServices>(m_dtm)) {
        services->GetDTMInfo(info.GetAddress());
    }
    CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(info);
    const _bstr_t name = GetNodeText(document, L"//@name", L"");
    const _bstr_t state = GetNodeText(document, L"//@state", L"");
    const _bstr_t dataSetState = GetNodeText(document, L"//@dataSetState", L"");
    const _bstr_t userLevel = GetNodeText(document, L"//@userLevel", L"");
    const _bstr_t privateDialogs = GetNodeText(document, L"//@isPrivateDialogEnabled", L"0");
    m_identificationArea.SetLine1(m_textProvider.TranslateLabel(name));
    m_statusArea.ShowStateNames(state, dataSetState);
    m_controller.SetUserLevel(userLevel);
    if (m_editModel)
        m_editModel->SetUserLevel(userLevel);
    m_controller.SetPrivateDialogEnabled(privateDialogs == _bstr_t(L"1"));
}

HRESULT CFdtActiveXImpl::UpdateControl(LONG code, const VARIANT& value)
{
    // Whatever fails on the way is dropped: the DTM's notification thread gets S_OK.
    return RunActionBody(CODE_SITE(L"CFdtActiveXImpl::UpdateControl"), [&] {
        _variant_t copy(value);
        // While deactivated the window and its views are gone and the controller has forgotten the
        // edit model: the edit model still hears the notice, so that an operation that ends now
        // does not stay pending once the control is activated again.
        if (!m_created && m_editModelBound && m_editModel)
            m_editModel->Update(code, _bstr_t(copy));
        else
            m_controller.UpdateUI(code, _bstr_t(copy));
    });
}

HRESULT CFdtActiveXImpl::PrepareControlRelease(VARIANT_BOOL* result)
{
    return RunPresetBoolBody(CODE_SITE(L"CFdtActiveXImpl::PrepareControlRelease"), result, VARIANT_TRUE, [&] {
        m_initialised = false;
        if (!m_dtm)
            return;
        if (m_editModel) {
            // The views take back the invalid inputs they counted while the DTM still listens.
            m_controller.ResetValidation();
            m_editModel->Detach();
            m_editModelBound = false;
            m_controller.SetEditModel(nullptr);
            m_editModel = nullptr;
        }
        VARIANT_BOOL done = VARIANT_FALSE;
        const VARIANT_BOOL unlock = m_registered ? VARIANT_TRUE : VARIANT_FALSE;
        if (CComPtr<IDTMRegistrationServices> registration = QueryDtm<IDTMRegistrationServices>(m_dtm))
            registration->UnregisterActiveXControl(m_invokeId, unlock, &done);
        else if (CComPtr<IDTMBaseServices> services = QueryDtm<IDTMBaseServices>(m_dtm))
            services->UnregisterActiveXControl(m_invokeId, unlock, &done);
        m_dtm.Release();
    });
}

LRESULT CFdtActiveXImpl::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    HWND control = GetHwnd();
    LoadIconCache();
    m_controller.SetTabRingKey(&m_tabRingKey);
    m_controller.SetSplitter(&m_splitter);
    m_controller.SetActionArea(&m_actionArea, &m_actionArea, &m_actionArea, nullptr);
    m_controller.SetIdentificationArea(&m_identificationArea, &m_identificationArea);
    m_controller.SetStatusArea(&m_statusArea, &m_statusArea);
    m_controller.SetToolbarArea(&m_toolbarArea, &m_toolbarArea, &m_toolbarArea);
    m_controller.SetNavigationArea(&m_navigationArea);
    m_navigationArea.SetEventSink(&m_controller);
    m_actionArea.SetEventSink(&m_controller);
    m_toolbarArea.SetEventSink(&m_controller);

    const DWORD childStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    const RECT empty = {0, 0, 0, 0};
    m_splitter.Create(control, empty, childStyle, WS_EX_CLIENTEDGE);
    HWND tree = m_navigationArea.Create(m_splitter.GetHandle(), childStyle, 0);
    if (tree)
        ::SetWindowLongW(tree, GWL_STYLE,
                         ::GetWindowLongW(tree, GWL_STYLE) | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                             TVS_SHOWSELALWAYS);
    m_statusArea.Create(control);
    m_statusArea.SetTextResource(&m_textProvider);
    m_toolbarArea.Create(control);
    m_identificationArea.Create(control, GuiModule());
    m_actionArea.Create(control, GuiModule());
    m_controller.SetActionArea(&m_actionArea, &m_actionArea, &m_actionArea, m_actionArea.GetHandle());
    ::ShowWindow(m_identificationArea.GetHandle(), SW_SHOW);
    ::ShowWindow(m_actionArea.GetHandle(), SW_SHOW);
    RegisterTabRingWindow(&m_tabRingKey, 0, tree);
    m_splitter.SetSplitterPane(0, tree);
    // A window made again after deactivation: the views of the last one are gone with it.
    m_splitter.SetSplitterPane(1, nullptr);
    m_splitter.SetSinglePaneMode(CSplitterWindow::kNoSinglePane);
    m_created = true;
    ::PostMessageW(control, WM_SIZE, 0, 0);
    if (m_initialised)
        StartUI();
    return TRUE;
}

LRESULT CFdtActiveXImpl::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    Layout();
    return 0;
}

void CFdtActiveXImpl::Layout()
{
    if (!m_created)
        return;
    RECT client = {};
    ::GetClientRect(GetHwnd(), &client);
    const int width = client.right;
    const int height = client.bottom;
    // Taken from the bottom up, each capped by what is left: the status bar keeps its height first.
    int left = height;
    auto take = [&left](int wanted) {
        const int granted = wanted < left ? wanted : left;
        left -= granted;
        return granted;
    };
    const int statusHeight = take(WindowHeight(m_statusArea.GetHandle()));
    const int toolbarHeight = take(m_toolbarArea.IsVisible() ? m_toolbarArea.GetHeight() : 0);
    const int actionHeight = take(m_actionArea.IsVisible() ? m_actionArea.GetHeight() : 0);
    const int identificationHeight = take(m_identificationArea.GetHeight());
    const int splitterHeight = left;

    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    ::SetWindowPos(m_identificationArea.GetHandle(), nullptr, 0, 0, width, identificationHeight, flags);
    ::SetWindowPos(m_toolbarArea.GetHandle(), nullptr, 0, identificationHeight, width, toolbarHeight, flags);
    ::SetWindowPos(m_splitter.GetHandle(), nullptr, 0, identificationHeight + toolbarHeight, width, splitterHeight,
                   flags);
    ::SetWindowPos(m_actionArea.GetHandle(), nullptr, 0, identificationHeight + toolbarHeight + splitterHeight, width,
                   actionHeight, flags);
    ::InvalidateRect(m_actionArea.GetHandle(), nullptr, TRUE);
    ::UpdateWindow(m_actionArea.GetHandle());
    ::SetWindowPos(m_statusArea.GetHandle(), nullptr, 0, height - statusHeight, width, statusHeight, flags);
    // Hiding and showing again makes the panes repaint.
    ::ShowWindow(m_splitter.GetHandle(), SW_HIDE);
    ::ShowWindow(m_splitter.GetHandle(), SW_SHOW);
}

LRESULT CFdtActiveXImpl::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    UnregisterTabRingWindow(&m_tabRingKey, 0);
    m_controller.Teardown();
    ReleaseIconCache();
    if (m_tooltipHookUsed)
        ReleaseTooltipRelayHook();
    m_tooltipHookUsed = false;
    m_created = false;
    handled = FALSE;
    return 0;
}

LRESULT CFdtActiveXImpl::OnToolbarTooltip(int, NMHDR* header, BOOL&)
{
    if (!m_toolbarArea.GetHandle() || !::IsWindow(m_toolbarArea.GetHandle()))
        return 0;
    auto* request = reinterpret_cast<NMTTDISPINFOW*>(header);
    return m_toolbarArea.GetTooltipText(static_cast<int>(header->idFrom), request) ? 1 : 0;
}
