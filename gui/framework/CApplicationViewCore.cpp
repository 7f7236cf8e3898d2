#include "gui/framework/CApplicationViewCore.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <cstddef>
#include <cwchar>
#include <string>

#include "device/DeviceOperation.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "foundation/StringUtilities.h"
#include "gui/framework/controls/CDtmButtonControl.h"
#include "gui/framework/controls/CDtmComboBoxControl.h"
#include "gui/framework/controls/CDtmStaticTextControl.h"
#include "gui/framework/controls/CDtmTextControl.h"
#include "gui/framework/CUIController.h"
#include "gui/framework/hosting/GuiModule.h"
#include "gui/framework/areas/IAreas.h"
#include "gui/framework/controls/IFdtControl.h"
#include "gui/framework/IUIController.h"
#include "gui/framework/hosting/TabRing.h"
#include "gui/framework/UIHelpers.h"
#include "platform/com/ThrowIfFailed.h"
#include "platform/win/ToolTipCtrl.h"

namespace {

const wchar_t kCaption[] = L"Tav II URX HART";
// The DTM's count of invalid inputs: 1 raises it, any other value lowers it.
const wchar_t kInvalidInputCount[] = L"15001";

// The tooltip record up to lParam (comctl32 before 6) or up to lpReserved (6 and later).
constexpr unsigned kToolInfoSizeBefore6 = static_cast<unsigned>(offsetof(TTTOOLINFOW, lpReserved));
constexpr unsigned kToolInfoSizeFrom6 = static_cast<unsigned>(sizeof(TTTOOLINFOW));

unsigned ToolInfoSizeOfComctl32()
{
    HMODULE comctl = ::GetModuleHandleW(L"comctl32.dll");
    if (!comctl)
        return kToolInfoSizeBefore6;
    auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(
        reinterpret_cast<void*>(::GetProcAddress(comctl, "DllGetVersion")));
    DLLVERSIONINFO info = {};
    info.cbSize = sizeof(info);
    if (!getVersion || FAILED(getVersion(&info)) || info.dwMajorVersion < 6)
        return kToolInfoSizeBefore6;
    return kToolInfoSizeFrom6;
}

// The major version of the installed browser; 0 when it cannot be read.
unsigned long BrowserMajorVersion()
{
    unsigned long major = 0;
    CatchAndLog(CODE_SITE(L"BrowserMajorVersion"), [&] {
        const _bstr_t version =
            ReadRegistryString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Internet Explorer", L"Version");
        if (version.length())
            major = CConversions::string_to_ulong(CStringUtilities::GetBeforeFirst(version, L"."), 10);
    });
    return major;
}

void WriteInvalidInputCount(IUIController* controller, int change)
{
    _variant_t value;
    value.vt = VT_INT;
    value.intVal = change;
    controller->SetValue(kInvalidInputCount, value);
}

bool IsTextControl(IFdtControl* control) { return dynamic_cast<CDtmTextControl*>(control) != nullptr; }

} // namespace

CApplicationViewCore::CApplicationViewCore() = default;

CApplicationViewCore::~CApplicationViewCore() { ReleaseViewResources(); }

void CApplicationViewCore::ReleaseViewResources()
{
    if (::IsWindow(m_tooltip))
        ::DestroyWindow(m_tooltip);
    m_tooltip = nullptr;
    for (auto& entry : m_controls)
        delete entry.second;
    m_controls.clear();
    m_operationControls.clear();
    m_invalidControls.clear();
    if (m_backgroundBrush)
        ::DeleteObject(m_backgroundBrush);
    m_backgroundBrush = nullptr;
}

LRESULT CApplicationViewCore::OnInitDialog()
{
    m_scroll.Attach(m_hWnd);
    m_operationControls.push_back(::GetDlgItem(m_hWnd, kItemApplyMode));
    m_messageLine = ::GetDlgItem(m_hWnd, kItemMessageLine);
    if (!m_backgroundBrush)
        m_backgroundBrush = ::CreateSolidBrush(::GetSysColor(COLOR_3DFACE));
    m_toolInfoSize = ToolInfoSizeOfComctl32();
    if (!m_tooltip && ::IsWindow(m_hWnd)) {
        const DWORD style = BrowserMajorVersion() >= 5 ? TTS_BALLOON : 0;
        m_tooltip = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, CW_USEDEFAULT, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr, GuiModule(), nullptr);
        if (m_tooltip) {
            const CToolTipCtrl tooltip(m_tooltip);
            tooltip.Activate(true);
            tooltip.SetDelayTime(TTDT_INITIAL, 500);
            tooltip.SetDelayTime(TTDT_AUTOPOP, 10000);
            tooltip.SetDelayTime(TTDT_RESHOW, 500);
        }
    }
    // The dialog does not set the default focus.
    return 0;
}

void CApplicationViewCore::OnInitView()
{
    struct HeaderText {
        long controlId;
        int item;
    };
    static const HeaderText kHeaderTexts[] = {
        {kControlTag, kItemTag},
        {kControlDeviceId, kItemDeviceId},
        {kControlActiveMode, kItemActiveMode},
        {kControlDescriptor, kItemDescriptor},
        {kControlFinalAssembly, kItemFinalAssembly},
    };
    for (const HeaderText& header : kHeaderTexts) {
        auto* text = new CDtmStaticTextControl(header.controlId, this, m_pController);
        text->Attach(::GetDlgItem(m_hWnd, header.item));
        RegisterControl(text);
    }
    auto* mode = new CDtmComboBoxControl(kControlModeToSet, this, m_pController);
    mode->Attach(nullptr, nullptr, ::GetDlgItem(m_hWnd, kItemModeToSet), nullptr);
    RegisterControl(mode);
    auto* apply = new CDtmButtonControl(kControlApplyMode, this, m_pController);
    apply->Attach(::GetDlgItem(m_hWnd, kItemApplyMode));
    RegisterControl(apply);
}

void CApplicationViewCore::RegisterControl(IFdtControl* control)
{
    if (!control)
        return;
    const long id = control->GetControlId();
    if (m_controls.count(id))
        return;
    m_controls[id] = control;
    control->SetViewId(m_nViewId);
}

IFdtControl* CApplicationViewCore::GetControl(long controlId)
{
    const auto found = m_controls.find(controlId);
    return found == m_controls.end() ? nullptr : found->second;
}

IFdtControl* CApplicationViewCore::FindControlByTag(const _bstr_t& tag)
{
    const std::wstring wanted = tag.length() ? static_cast<const wchar_t*>(tag) : L"";
    for (auto& entry : m_controls) {
        const _bstr_t own = entry.second->GetTag();
        if (std::wstring(own.length() ? static_cast<const wchar_t*>(own) : L"") == wanted)
            return entry.second;
    }
    return nullptr;
}

void CApplicationViewCore::Activate()
{
    if (m_bActive)
        return;
    UpdateViewState(true);
    m_bActive = true;
    RegisterTooltipRelay(m_hWnd, &m_tooltip);
}

void CApplicationViewCore::Deactivate()
{
    if (!m_bActive)
        return;
    UnregisterTooltipRelay(&m_tooltip);
    if (m_pController)
        if (IStatusArea* status = m_pController->GetStatusArea())
            status->SetText(L"");
    m_bActive = false;
}

void CApplicationViewCore::ApplyViewSetting(const _bstr_t& xml)
{
    CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(xml);
    if (!document)
        return;
    CComPtr<IXMLDOMNodeList> nodes;
    ThrowIfFailed(document->selectNodes(_bstr_t(L"//ControlData"), nodes.put()));
    for (;;) {
        CComPtr<IXMLDOMNode> node;
        if (!nodes || nodes->nextNode(node.put()) != S_OK || !node)
            break;
        const long id = CConversions::leading_long(GetNodeText(node, L"./@controlId", L"0"));
        if (IFdtControl* control = GetControl(id))
            control->ApplyViewSetting(node);
    }
}

void CApplicationViewCore::AddTooltip(HWND control, const _bstr_t& text)
{
    if (!::IsWindow(m_tooltip))
        return;
    TTTOOLINFOW info = {};
    info.cbSize = m_toolInfoSize;
    info.hwnd = ::GetParent(control);
    info.uId = reinterpret_cast<UINT_PTR>(control);
    const CToolTipCtrl tooltip(m_tooltip);
    tooltip.DelTool(info);
    _bstr_t shown(text.length() ? static_cast<const wchar_t*>(text) : L"");
    info.uFlags = TTF_IDISHWND;
    info.hinst = GuiModule();
    info.lpszText = shown.GetBSTR();
    tooltip.AddTool(info);
    tooltip.SetMaxTipWidth(300);
}

void CApplicationViewCore::RemoveTooltip(HWND control)
{
    AddTooltip(control, L"");
    if (!::IsWindow(m_tooltip))
        return;
    TTTOOLINFOW info = {};
    info.cbSize = m_toolInfoSize;
    info.hwnd = ::GetParent(control);
    info.uId = reinterpret_cast<UINT_PTR>(control);
    CToolTipCtrl(m_tooltip).DelTool(info);
}

void CApplicationViewCore::SetControlValidity(IFdtControl* control, bool valid)
{
    if (!control)
        return;
    const long key = control->GetControlId();
    const bool counted = m_invalidControls.count(key) != 0;
    if (valid && counted) {
        m_invalidControls.erase(key);
        if (m_pController)
            WriteInvalidInputCount(m_pController, -1);
    } else if (!valid && !counted) {
        m_invalidControls[key] = control;
        if (m_pController)
            WriteInvalidInputCount(m_pController, 1);
    }
}

void CApplicationViewCore::DropInvalidInputs()
{
    // Every input the DTM counted must be taken back, or its downloads stay refused for good.
    while (!m_invalidControls.empty()) {
        m_invalidControls.erase(m_invalidControls.begin());
        if (m_pController)
            CatchAndLog(CODE_SITE(L"CApplicationViewCore::DropInvalidInputs"),
                        [&] { WriteInvalidInputCount(m_pController, -1); });
    }
}

void CApplicationViewCore::CountInvalidInput(int change)
{
    if (m_pController)
        WriteInvalidInputCount(m_pController, change);
}

void CApplicationViewCore::StartPendingOperation(int code)
{
    if (!m_pController)
        return;
    m_pController->SetPendingOperation(true, static_cast<int>(m_nViewId), code);
    SaveOperationControlsState();
    DisableOperationControls();
}

void CApplicationViewCore::ResetValidation() { DropInvalidInputs(); }

void CApplicationViewCore::ShowValidationError(IFdtControl* control)
{
    auto* text = dynamic_cast<CDtmTextControl*>(control);
    if (!text)
        return;
    const _bstr_t message = text->GetValidationMessage();
    if (message.length())
        ::MessageBoxW(m_hWnd, message, kCaption, MB_ICONSTOP | MB_OK);
}

bool CApplicationViewCore::ValidateControls(long controlId)
{
    if (m_invalidControls.empty())
        return true;
    const bool dialogs = m_pController && m_pController->IsPrivateDialogEnabled();
    if (controlId != -1) {
        const auto found = m_invalidControls.find(controlId);
        if (found == m_invalidControls.end())
            return true;
        if (dialogs)
            ShowValidationError(found->second);
        return false;
    }
    if (dialogs)
        for (auto& entry : m_invalidControls)
            ShowValidationError(entry.second);
    return false;
}

void CApplicationViewCore::ShowValidationErrors(unsigned first, unsigned last)
{
    if (m_invalidControls.empty() || !m_pController || !m_pController->IsPrivateDialogEnabled())
        return;
    for (unsigned id = first; id <= last && id >= first; ++id) {
        const auto found = m_invalidControls.find(static_cast<long>(id));
        if (found != m_invalidControls.end() && IsTextControl(found->second))
            ShowValidationError(found->second);
        if (id == last)
            break;
    }
}

void CApplicationViewCore::OnNotify(long code, const _bstr_t& data)
{
    if (code < 0) {
        const int operation = CConversions::string_to_int(data.length() ? static_cast<const wchar_t*>(data) : L"", 10);
        if (operation == DeviceOperation::kChangeMode) {
            ::EnableWindow(::GetDlgItem(m_hWnd, kItemApplyMode), TRUE);
            CheckModeRequirement();
        } else if (m_pController && m_pController->IsDeviceOnline() &&
                   !(m_pController->IsOperationPending() &&
                     m_pController->GetPendingOperationCode() != DeviceNotice::NoticeOf(operation))) {
            // A failure of another operation (a poll) leaves the buttons of the one still pending.
            ApplyOperationControlsState(m_savedOperationMask, true);
        }
        return;
    }
    using DeviceNotice::NoticeOf;
    switch (code) {
    case NoticeOf(DeviceOperation::kChangeMode):
        Refresh(kControlActiveMode);
        ::EnableWindow(::GetDlgItem(m_hWnd, kItemApplyMode), TRUE);
        CheckModeRequirement();
        break;
    case NoticeOf(DeviceOperation::kUpload):
    case NoticeOf(DeviceOperation::kDownload):
        Refresh(-1);
        break;
    case NoticeOf(DeviceOperation::kPoll):
        Refresh(kControlActiveMode);
        break;
    case NoticeOf(DeviceOperation::kGoOnline):
        RefreshControls(kControlTag, kControlFinalAssembly);
        UpdateViewState(true);
        break;
    case NoticeOf(DeviceOperation::kGoOffline):
        Refresh(kControlActiveMode);
        UpdateViewState(true);
        break;
    default:
        break;
    }
}

void CApplicationViewCore::RefreshControls(unsigned first, unsigned last)
{
    if (first > last)
        return;
    for (unsigned id = first;; ++id) {
        if (IFdtControl* control = GetControl(static_cast<long>(id)))
            control->Refresh();
        if (id == last)
            break;
    }
}

void CApplicationViewCore::RefreshControlByTag(const _bstr_t& tag)
{
    if (IFdtControl* control = FindControlByTag(tag))
        control->Refresh();
}

void CApplicationViewCore::Refresh(long controlId)
{
    if (controlId != -1) {
        if (IFdtControl* control = GetControl(controlId))
            control->Refresh();
        return;
    }
    // An invalid input stays on the screen.
    for (auto& entry : m_controls)
        if (!m_invalidControls.count(entry.first))
            entry.second->Refresh();
}

void CApplicationViewCore::UpdateAccess()
{
    const bool allowed = m_pController && m_pController->IsEditAllowed();
    if (allowed)
        m_viewState &= ~kViewEditNotAllowed;
    else
        m_viewState |= kViewEditNotAllowed;
    for (auto& entry : m_controls)
        entry.second->UpdateAccess();
}

void CApplicationViewCore::ScrollTo(POINT point)
{
    // Back to the origin, then the new area.
    m_scroll.SetScrollSize(SIZE{point.x, point.y});
}

void CApplicationViewCore::ScrollControlIntoView(int item)
{
    HWND window = ::GetDlgItem(m_hWnd, item);
    if (!window)
        return;
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
    ScrollTo(POINT{rect.right + 10, rect.bottom + 10});
}

void CApplicationViewCore::SaveOperationControlsState()
{
    m_savedOperationMask = 0;
    for (size_t i = 0; i < m_operationControls.size() && i < 8; ++i)
        if (::IsWindow(m_operationControls[i]) && ::IsWindowEnabled(m_operationControls[i]))
            m_savedOperationMask |= static_cast<unsigned char>(1u << i);
}

void CApplicationViewCore::ApplyOperationControlsState(unsigned char mask, bool force)
{
    if (mask == m_savedOperationMask && !force)
        return;
    for (size_t i = 0; i < m_operationControls.size(); ++i) {
        if (!m_operationControls[i])
            continue;
        const bool on = i < 8 && (mask & (1u << i));
        ::EnableWindow(m_operationControls[i], on);
    }
}

void CApplicationViewCore::DisableOperationControls()
{
    if (m_savedOperationMask == 0)
        return;
    for (HWND window : m_operationControls)
        if (window)
            ::EnableWindow(window, FALSE);
}

void CApplicationViewCore::ShowMessageLine(const wchar_t* text, bool show)
{
    if (!::IsWindow(m_messageLine))
        return;
    if (text)
        ::SetWindowTextW(m_messageLine, text);
    ::ShowWindow(m_messageLine, show ? SW_SHOW : SW_HIDE);
}

void CApplicationViewCore::UpdateViewState(bool apply)
{
    if (!apply || !m_pController)
        return;
    long state = 0;
    if (!m_pController->IsEditAllowed())
        state = kViewEditNotAllowed;
    else if (!m_pController->IsDeviceOnline())
        state = kViewNotOnline;
    else if (m_requiredModeMask != kModeAny && (m_pController->GetCurrentMode() & m_requiredModeMask) == 0)
        state = kViewWrongMode;
    if (m_pController->IsOperationPending() && m_pController->GetPendingOperationViewId() != m_nViewId)
        state |= kViewOtherOperationPending;
    if (state == m_viewState)
        return;
    const long left = m_viewState & ~state;
    if (left & kViewWrongMode)
        ShowModeRequirement(true);
    if (left & kViewNotOnline)
        ShowOnlineRequirement(true);
    if (left & kViewOtherOperationPending)
        ApplyOperationControlsState(m_savedOperationMask, true);
    if (left & kViewEditNotAllowed) {
        UpdateAccess();
        ApplyOperationControlsState(m_savedOperationMask, true);
    }
    if (state & kViewWrongMode)
        ShowModeRequirement(false);
    if (state & kViewNotOnline)
        ShowOnlineRequirement(false);
    if (state & kViewOtherOperationPending)
        DisableOperationControls();
    if (state & kViewEditNotAllowed)
        UpdateAccess();
    m_viewState = state;
}

void CApplicationViewCore::CheckModeRequirement()
{
    if (!m_pController)
        return;
    const int mode = m_pController->GetCurrentMode();
    if (m_requiredModeMask == kModeAny || mode == kModeDisconnected) {
        ApplyOperationControlsState(m_savedOperationMask, true);
        return;
    }
    if (mode & m_requiredModeMask) {
        if (m_viewState & kViewWrongMode)
            ShowModeRequirement(true);
        else
            ApplyOperationControlsState(m_savedOperationMask, true);
        m_viewState &= ~kViewWrongMode;
    } else {
        if (!(m_viewState & kViewWrongMode))
            ShowModeRequirement(false);
        m_viewState |= kViewWrongMode;
    }
}

void CApplicationViewCore::ShowModeRequirement(bool satisfied)
{
    if (satisfied)
        ApplyOperationControlsState(m_savedOperationMask, true);
    else
        ApplyOperationControlsState(1, false);
    for (auto& entry : m_controls)
        entry.second->Enable(satisfied);
    if (!::IsWindow(m_messageLine))
        return;
    if (satisfied) {
        ShowMessageLine(L"", false);
        return;
    }
    wchar_t text[128] = {};
    const _bstr_t name = GetRequiredModeName(m_requiredModeMask);
    _snwprintf(text, 127, L"Please change to %ls mode to activate the method and parameters.",
               name.length() ? static_cast<const wchar_t*>(name) : L"");
    ShowMessageLine(text, true);
}

void CApplicationViewCore::ShowOnlineRequirement(bool satisfied)
{
    if (!satisfied) {
        DisableOperationControls();
        ShowMessageLine(L"Please change to online mode to activate the page.", true);
    } else {
        ApplyOperationControlsState(m_savedOperationMask, true);
        ShowMessageLine(nullptr, false);
    }
}

LRESULT CApplicationViewCore::OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    HWND window = reinterpret_cast<HWND>(lParam);
    const bool messageLine = window == m_messageLine && m_messageLine && ::IsWindowEnabled(window);
    if (!messageLine && (window != m_reminderText || !m_reminderText)) {
        handled = FALSE;
        return 0;
    }
    HDC dc = reinterpret_cast<HDC>(wParam);
    ::SetTextColor(dc, RGB(255, 0, 0));
    ::SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(m_backgroundBrush ? m_backgroundBrush : ::GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT CApplicationViewCore::OnApplyMode(BOOL& handled)
{
    if (!m_pController)
        return 0;
    const int current = m_pController->GetCurrentMode();
    static const int kModeOfSelection[] = {kModeSetup, kModeManual, kModeNormal};
    const LRESULT selection = ::SendDlgItemMessageW(m_hWnd, kItemModeToSet, CB_GETCURSEL, 0, 0);
    if (selection < 0 || selection > 2)
        return 0;
    const int chosen = kModeOfSelection[selection];
    if (chosen == current)
        return 0;
    const bool dialogs = m_pController->IsPrivateDialogEnabled();
    if (current == kModeNormal && dialogs) {
        if (::MessageBoxW(m_hWnd,
                          L"Leaving Normal Mode will result in loss of\nprocess control!\n\nAre you sure you want to "
                          L"leave Normal Mode?",
                          kCaption, MB_OKCANCEL) != IDOK)
            return 0;
    } else if (chosen == kModeNormal && dialogs) {
        if (::MessageBoxW(m_hWnd,
                          L"Entering Normal Mode will cause the valve to move\nto its normal operating position!\n\nAre "
                          L"you sure you want to enter Normal Mode?",
                          kCaption, MB_OKCANCEL) != IDOK)
            return 0;
    }
    m_pController->SetPendingOperation(true, static_cast<int>(m_nViewId),
                                       DeviceNotice::NoticeOf(DeviceOperation::kChangeMode));
    DisableOperationControls();
    // The click goes on to the Apply Mode button, whose event starts the mode change.
    handled = FALSE;
    return 0;
}

LRESULT CApplicationViewCore::OnHelp(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
    if (m_pController && info)
        m_pController->ShowHelp(static_cast<int>(m_nViewId), static_cast<int>(info->dwContextId));
    return 1;
}

LRESULT CApplicationViewCore::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    DropInvalidInputs();
    if (m_bActive)
        UnregisterTooltipRelay(&m_tooltip);
    m_bActive = false;
    handled = FALSE;
    return 0;
}
