#include "gui/framework/CUIController.h"

#include <comdef.h>

#include "device/DeviceOperation.h"
#include "foundation/CatchConvention.h"
#include "gui/framework/areas/CLayoutDescriptionParser.h"
#include "gui/framework/events/CViewActivatedEvent.h"
#include "gui/framework/events/CViewRequestEvent.h"
#include "gui/framework/IApplicationView.h"
#include "gui/framework/hosting/TabRing.h"
#include "gui/framework/UIHelpers.h"
#include "platform/com/ThrowIfFailed.h"
#include "platform/win/SplitterWindow.h"

namespace {

bool g_frictionLimitsValid = true;

const _bstr_t kObserver(L"observer");

// Item "1009" (mode status) to the mode bit; 0 and 64 defer to the operating mode.
const struct {
    long status;
    int mode;
} kModeStatusTable[] = {
    {1, kModeLowPower},
    {2, kModeFailSafe},
    {4, kModeFatal},
    {128, kModeMarginalPower},
};

// Item "1000" (operating mode) to the mode bit.
const struct {
    long operatingMode;
    int mode;
} kOperatingModeTable[] = {
    {0, kModeSetup},
    {1, kModeManual},
    {3, kModeNormal},
};

const struct {
    int mode;
    const wchar_t* text;
} kModeTexts[] = {
    {kModeSetup, L"Setup"},
    {kModeManual, L"Manual"},
    {kModeNormal, L"Normal"},
    {kModeLowPower, L"Low Power"},
    {kModeFailSafe, L"FailSafe"},
    {kModeFatal, L"Fatal"},
    {kModeFailHigh, L"FailHigh"},
    {kModeMarginalPower, L"MarginalPower"},
    {kModeDisconnected, L"Disconnected"},
};

long VariantToLong(const _variant_t& value)
{
    _variant_t converted;
    ThrowIfFailed(::VariantChangeType(&converted, const_cast<_variant_t*>(&value), 0, VT_I4));
    return converted.lVal;
}

} // namespace

bool AreFrictionLimitsValid() { return g_frictionLimitsValid; }

void SetFrictionLimitsValid(bool valid) { g_frictionLimitsValid = valid; }

CUIController::CUIController() : m_backgroundBrush(::CreateSolidBrush(RGB(255, 255, 255))) {}

CUIController::~CUIController()
{
    ::DeleteObject(m_backgroundBrush);
    m_views.clear();
}

void CUIController::SetActionArea(IActionArea* area, IInternalUpdateUI* updates, IWindowVisibility* visibility,
                                  HWND window)
{
    m_actionArea = area;
    m_actionUpdates = updates;
    m_actionVisibility = visibility;
    m_actionWindow = window;
}

void CUIController::SetIdentificationArea(IIdentificationArea* area, IInternalUpdateUI* updates)
{
    m_identificationArea = area;
    m_identificationUpdates = updates;
}

void CUIController::SetStatusArea(IStatusArea* area, IInternalUpdateUI* updates)
{
    m_statusArea = area;
    m_statusUpdates = updates;
}

void CUIController::SetToolbarArea(IToolbarArea* area, IInternalUpdateUI* updates, IWindowVisibility* visibility)
{
    m_toolbarArea = area;
    m_toolbarUpdates = updates;
    m_toolbarVisibility = visibility;
}

bool CUIController::HandleEvent(CUIEventBase* event) { return m_editModel ? m_editModel->HandleEvent(event) : false; }

void CUIController::RefreshViewControlByTag(int viewId, const _bstr_t& tag)
{
    if (IApplicationView* view = GetView(viewId))
        view->RefreshControlByTag(tag);
}

void CUIController::RefreshView(int viewId, int controlId)
{
    if (viewId != -1) {
        if (IApplicationView* view = GetView(viewId))
            view->Refresh(controlId);
        return;
    }
    for (auto& entry : m_views)
        entry.second->Refresh(controlId);
}

void CUIController::ValidateAllViews(int controlId)
{
    for (auto& entry : m_views)
        entry.second->ValidateControls(controlId);
    IApplicationView* active = GetView(m_activeViewId);
    if (!AreFrictionLimitsValid() && IsPrivateDialogEnabled() && active)
        ::MessageBoxW(active->GetHwnd(), L"Friction Low Limit must be less than Friction High Limit.",
                      L"Tav II URX HART", MB_ICONERROR | MB_OK);
}

void CUIController::ResetValidation()
{
    for (auto& entry : m_views)
        entry.second->ResetValidation();
}

void CUIController::ActivateView(int viewId)
{
    if (!m_splitter)
        return;
    IApplicationView* view = GetView(viewId);
    if (!view) {
        CViewRequestEventImpl request(viewId);
        HandleEvent(&request);
        view = GetView(viewId);
        if (!view)
            return;
    }
    HWND current = m_splitter->GetSplitterPane(1);
    if (current && ::IsWindow(current)) {
        if (IApplicationView* owner = FindViewByHwnd(current))
            owner->Deactivate();
        ::ShowWindow(current, SW_HIDE);
    }
    HWND window = view->GetHwnd();
    if (!::IsWindow(window))
        return;
    m_splitter->SetSplitterPane(1, window, false);
    m_splitter->UpdateLayout();
    ::ShowWindow(window, SW_SHOW);
    if (m_tabRingKey)
        RegisterTabRingWindow(m_tabRingKey, 1, window);
    view->Activate();
    m_activeViewId = viewId;
    CViewActivatedEventImpl activated(viewId);
    HandleEvent(&activated);
}

void CUIController::ApplyViewSetting(int viewId, const _bstr_t& xml)
{
    if (IApplicationView* view = GetView(viewId))
        view->ApplyViewSetting(xml);
}

void CUIController::LoadLayout(const _bstr_t& xml)
{
    if (xml.length() == 0 || !m_navigationArea)
        return;
    CLayoutDescriptionParser parser;
    parser.Init(GetParentWindow(), this, m_navigationArea, m_textResource);
    parser.Parse(xml);
}

bool CUIController::RegisterView(int viewId, IApplicationView* view)
{
    if (m_views.count(viewId))
        return false;
    m_views[viewId] = view;
    return true;
}

HWND CUIController::GetParentWindow() { return m_splitter ? m_splitter->GetHandle() : nullptr; }

void CUIController::DestroyAllViews()
{
    while (!m_views.empty()) {
        auto first = m_views.begin();
        IApplicationView* view = first->second;
        m_views.erase(first);
        if (view) {
            HWND window = view->GetHwnd();
            if (::IsWindow(window))
                ::DestroyWindow(window);
            delete view;
        }
    }
}

IApplicationView* CUIController::GetView(int viewId)
{
    const auto found = m_views.find(viewId);
    return found == m_views.end() ? nullptr : found->second;
}

IApplicationView* CUIController::FindViewByHwnd(HWND window)
{
    IApplicationView* match = nullptr;
    for (auto& entry : m_views)
        if (entry.second->GetHwnd() == window)
            match = entry.second;
    return match;
}

void CUIController::PostLayout()
{
    HWND splitter = GetParentWindow();
    HWND control = splitter ? ::GetParent(splitter) : nullptr;
    if (control)
        ::PostMessageW(control, WM_SIZE, 0, 0);
}

void CUIController::HideActionArea(bool hide)
{
    if (m_actionWindow && ::IsWindow(m_actionWindow))
        ::ShowWindow(m_actionWindow, hide ? SW_HIDE : SW_SHOW);
    if (m_actionVisibility)
        m_actionVisibility->SetVisible(!hide);
    PostLayout();
}

void CUIController::HideToolbar(bool hide)
{
    if (m_toolbarVisibility)
        m_toolbarVisibility->SetVisible(!hide);
    PostLayout();
}

void CUIController::HideNavigation(bool hide)
{
    if (!m_editModel || !m_splitter)
        return;
    if (hide) {
        HWND view = m_splitter->GetSplitterPane(1);
        if (view && ::IsWindow(view) && !::IsWindowVisible(view))
            ::ShowWindow(view, SW_SHOW);
        HWND tree = m_splitter->GetSplitterPane(0);
        if (tree && ::IsWindow(tree))
            ::ShowWindow(tree, SW_HIDE);
        m_splitter->SetDefaultActivePane(1);
        m_splitter->SetSinglePaneMode(1);
    } else {
        const int single = m_splitter->GetSinglePaneMode();
        if (single != CSplitterWindow::kNoSinglePane) {
            HWND hidden = m_splitter->GetSplitterPane(1 - single);
            if (hidden && ::IsWindow(hidden))
                ::ShowWindow(hidden, SW_SHOW);
        }
        m_splitter->SetSinglePaneMode(CSplitterWindow::kNoSinglePane);
    }
    m_splitter->UpdateLayout();
}

bool CUIController::IsNavigationHidden()
{
    return m_splitter && m_splitter->GetSinglePaneMode() == 1;
}

bool CUIController::ReadFlagItem(const wchar_t* tag)
{
    bool answer = true;
    // An unreadable flag counts as set: the user interface then offers rather than hides.
    CatchAndLog(CODE_SITE(L"CUIController::ReadFlagItem"), [&] {
        const _variant_t value = GetValue(_bstr_t(tag));
        if (value.vt == VT_BOOL) {
            answer = value.boolVal != VARIANT_FALSE;
            return;
        }
        _variant_t converted;
        ThrowIfFailed(::VariantChangeType(&converted, const_cast<_variant_t*>(&value), 0, VT_BOOL));
        answer = converted.boolVal == VARIANT_TRUE;
    });
    return answer;
}

bool CUIController::IsPrivateDialogEnabled() { return ReadFlagItem(L"20000"); }

bool CUIController::IsDeviceOnline() { return ReadFlagItem(L"15000"); }

bool CUIController::SetNavigationWidthDivisor(int divisor)
{
    if (!m_splitter || divisor == 0)
        return false;
    RECT rect = {};
    ::GetWindowRect(m_splitter->GetHandle(), &rect);
    const int position = (rect.right - rect.left) / divisor;
    const bool changed = position != m_splitter->GetSplitterPos();
    m_splitterPosition = position;
    m_splitter->SetSplitterPos(position, true);
    return changed;
}

void CUIController::ShowHelp(int viewId, int helpContextId)
{
    if (m_editModel)
        m_editModel->ShowHelp(viewId, helpContextId);
}

bool CUIController::IsEditAllowed() { return m_userLevel != kObserver && m_registered; }

void CUIController::SetUserLevel(const _bstr_t& level)
{
    if (level == m_userLevel)
        return;
    const bool before = IsEditAllowed();
    m_userLevel = level;
    if (IsEditAllowed() != before)
        RefreshAccess();
}

void CUIController::RefreshAccess()
{
    for (auto& entry : m_views)
        entry.second->UpdateAccess();
    if (IsEditAllowed())
        if (IApplicationView* active = GetView(m_activeViewId))
            active->UpdateViewState(true);
}

_variant_t CUIController::GetValue(const _bstr_t& tag)
{
    if (!m_editModel)
        return _variant_t();
    return m_editModel->GetValue(tag);
}

void CUIController::SetValue(const _bstr_t& tag, const VARIANT& value)
{
    if (m_editModel)
        m_editModel->SetValue(tag, value);
}

void CUIController::SetPendingOperation(bool busy, int viewId, int code)
{
    m_pendingBusy = busy;
    m_pendingViewId = viewId;
    m_pendingCode = code;
}

int CUIController::GetCurrentMode()
{
    if (!IsDeviceOnline())
        return kModeDisconnected;
    const long status = VariantToLong(GetValue(_bstr_t(L"1009")));
    for (const auto& row : kModeStatusTable)
        if (row.status == status)
            return row.mode;
    if (status != 0 && status != kModeFailHigh)
        return kModeSetup;
    const long operatingMode = VariantToLong(GetValue(_bstr_t(L"1000")));
    for (const auto& row : kOperatingModeTable)
        if (row.operatingMode == operatingMode)
            return row.mode;
    return kModeSetup;
}

_bstr_t CUIController::GetModeText()
{
    const int mode = GetCurrentMode();
    _bstr_t text(L"Setup");
    for (const auto& row : kModeTexts)
        if (row.mode == mode)
            text = row.text;
    if (VariantToLong(GetValue(_bstr_t(L"1009"))) == kModeFailHigh)
        text += L" / FailHigh";
    return text;
}

void CUIController::UpdateUI(long code, const _bstr_t& text)
{
    if (code == DeviceNotice::kScheduleNotDownloaded) {
        ::MessageBoxW(nullptr, L"PST Schedule will not be download.", L"Tav II URX", MB_OK);
        return;
    }
    if (code == DeviceNotice::kState) {
        if (CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(text)) {
            const _bstr_t privateDialogs = GetNodeText(document, L"//@isPrivateDialogEnabled", L"");
            if (privateDialogs.length() != 0)
                m_privateDialogEnabled = privateDialogs == _bstr_t(L"1");
            const _bstr_t level = GetNodeText(document, L"//@userLevel", L"");
            if (level.length() != 0)
                SetUserLevel(level);
        }
    }
    // Read first: the edit model may end a foreign view's operation and tell that view itself.
    const int pendingViewId = m_pendingViewId;
    for (IInternalUpdateUI* part : {m_actionUpdates, static_cast<IInternalUpdateUI*>(m_editModel),
                                    m_identificationUpdates, m_statusUpdates, m_toolbarUpdates})
        if (part)
            part->Update(code, text);
    const int activeViewId = m_activeViewId;
    if (pendingViewId == -1 || pendingViewId == activeViewId)
        if (IApplicationView* active = GetView(activeViewId))
            active->OnNotify(code, text);
}

void CUIController::Teardown()
{
    if (m_tabRingKey)
        UnregisterTabRingWindow(m_tabRingKey, 1);
    for (auto& entry : m_views) {
        IApplicationView* view = entry.second;
        const bool active = entry.first == m_activeViewId;
        // One view failing to go must not keep the others.
        CatchAndLog(CODE_SITE(L"CUIController::Teardown"), [&] {
            if (active)
                view->Deactivate();
            HWND window = view->GetHwnd();
            if (::IsWindow(window))
                ::DestroyWindow(window);
            delete view;
        });
    }
    m_views.clear();
    m_activeViewId = -1;
    m_splitter = nullptr;
    m_actionArea = nullptr;
    m_actionUpdates = nullptr;
    m_actionVisibility = nullptr;
    m_actionWindow = nullptr;
    m_identificationArea = nullptr;
    m_identificationUpdates = nullptr;
    m_statusArea = nullptr;
    m_statusUpdates = nullptr;
    m_toolbarArea = nullptr;
    m_toolbarUpdates = nullptr;
    m_toolbarVisibility = nullptr;
    m_editModel = nullptr;
}
