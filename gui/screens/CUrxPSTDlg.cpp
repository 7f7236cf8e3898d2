#include "gui/screens/CUrxPSTDlg.h"

#include "gui/framework/CDtmCheckBox.h"
#include "gui/framework/CDtmTextControl.h"
#include "gui/framework/IUIController.h"
#include "gui/framework/UIHelpers.h"
#include "gui/screens/PSTRoutines.h"
#include "gui/screens/ShowDiagGraph.h"

namespace {

struct TextItems {
    long controlId;
    int edit, icon, unit;
};
// In the order the controls are registered.
const TextItems kTexts[] = {
    {10, IDC_URXPST_TRAVEL, IDC_URXPST_TRAVEL_ICON, 0},
    {11, IDC_URXPST_MINPRESSURE, IDC_URXPST_MINPRESSURE_ICON, IDC_URXPST_MINPRESSURE_UNIT},
    {12, IDC_URXPST_MAXTIME, IDC_URXPST_MAXTIME_ICON, 0},
    {13, IDC_URXPST_SPEED, IDC_URXPST_SPEED_ICON, 0},
    {14, IDC_URXPST_DWELL, IDC_URXPST_DWELL_ICON, 0},
    {15, IDC_URXPST_FRICTION_LOW, IDC_URXPST_FRICTION_LOW_ICON, IDC_URXPST_FRICTION_LOW_UNIT},
    {16, IDC_URXPST_FRICTION_HIGH, IDC_URXPST_FRICTION_HIGH_ICON, IDC_URXPST_FRICTION_HIGH_UNIT},
    {17, IDC_URXPST_BREAKOUT, IDC_URXPST_BREAKOUT_ICON, IDC_URXPST_BREAKOUT_UNIT},
    {18, IDC_URXPST_DROOP, IDC_URXPST_DROOP_ICON, IDC_URXPST_DROOP_UNIT},
    {22, IDC_URXPST_INTERVAL, IDC_URXPST_INTERVAL_ICON, 0},
};
const struct {
    long controlId;
    int box;
} kChecks[] = {{19, IDC_URXPST_FREEZE_DO}, {20, IDC_URXPST_FREEZE_AO}, {21, IDC_URXPST_SCHEDULE_ENABLE}};

} // namespace

CUrxPSTDlg::CUrxPSTDlg()
    : CPSTScheduleView({IDC_URXPST_PICKER, IDC_URXPST_NEXT, IDC_URXPST_FRICTION_LOW, IDC_URXPST_FRICTION_HIGH})
{
}

LRESULT CUrxPSTDlg::OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    const LRESULT result = CApplicationViewCore::OnInitDialog();
    m_reminderText = ::GetDlgItem(m_hWnd, IDC_URXPST_HINT);
    ::CheckRadioButton(m_hWnd, IDC_URXPST_PST, IDC_URXPST_TBT, IDC_URXPST_PST);
    InitScheduleDisplay();
    AddTooltip(m_schedulePicker, L"New PST Schedule - Select a new starting date for executing PST.");
    AddTooltip(::GetDlgItem(m_hWnd, IDC_URXPST_PST), L"Perform PST - Enabled to perform Partial Stroke Test.");
    AddTooltip(::GetDlgItem(m_hWnd, IDC_URXPST_TBT), L"Perform TBT - Enabled to perform Terminal Board Test.");
    AddTooltip(::GetDlgItem(m_hWnd, IDC_URXPST_NEXT),
               L"Scheduled Next PST - The scheduled time at which Partial Stroke Test will be executed.");
    for (int item : {IDC_URXPST_PERFORM, IDC_URXPST_APPLY_SCHEDULE, IDC_URXPST_LOADPST, IDC_URXPST_APPLY_SETTINGS,
                     IDC_URXPST_LOADURX, IDC_URXPST_LOADFILE})
        m_operationControls.push_back(::GetDlgItem(m_hWnd, item));
    m_savedOperationMask |= 0x7E;
    ApplyOperationControlsState(m_savedOperationMask, true);
    ScrollControlIntoView(IDC_URXPST_GROUP);
    return result;
}

void CUrxPSTDlg::OnInitView()
{
    CApplicationViewCore::OnInitView();
    for (const TextItems& items : kTexts) {
        auto* text = new CDtmTextControl(items.controlId, this, m_pController);
        text->Attach(nullptr, ::GetDlgItem(m_hWnd, items.icon), ::GetDlgItem(m_hWnd, items.edit),
                     items.unit ? ::GetDlgItem(m_hWnd, items.unit) : nullptr);
        RegisterControl(text);
    }
    for (const auto& check : kChecks) {
        auto* box = new CDtmCheckBox(check.controlId, this, m_pController);
        box->Attach(::GetDlgItem(m_hWnd, check.box));
        RegisterControl(box);
    }
    ApplyViewSetting(LoadXmlResource(IDR_URXPSTDLG_SETTING));
}

void CUrxPSTDlg::Activate()
{
    CApplicationViewCore::Activate();
    UpdatePressureUnits();
    UpdateScheduleRange();
}

void CUrxPSTDlg::EnableScheduleAndTest(BOOL enable)
{
    for (HWND window : {m_schedulePicker, ::GetDlgItem(m_hWnd, IDC_URXPST_PST), ::GetDlgItem(m_hWnd, IDC_URXPST_TBT)})
        ::EnableWindow(window, enable);
}

void CUrxPSTDlg::UpdateAccess()
{
    CApplicationViewCore::UpdateAccess();
    if (m_viewState & kViewEditNotAllowed) {
        DisableOperationControls();
        EnableScheduleAndTest(FALSE);
    } else {
        ApplyOperationControlsState(m_savedOperationMask, true);
        EnableScheduleAndTest(TRUE);
    }
}

void CUrxPSTDlg::ShowOnlineRequirement(bool satisfied)
{
    CApplicationViewCore::ShowOnlineRequirement(satisfied);
    for (int item : {IDC_URXPST_PST, IDC_URXPST_TBT})
        ::EnableWindow(::GetDlgItem(m_hWnd, item), satisfied);
}

void CUrxPSTDlg::SetResultText(const _bstr_t& text)
{
    ::SetDlgItemTextW(m_hWnd, IDC_URXPST_RESULT, text.length() ? static_cast<const wchar_t*>(text) : L"");
}

void CUrxPSTDlg::StartOperation(const wchar_t* item, int pendingCode)
{
    m_pController->SetValue(item, _variant_t());
    StartPendingOperation(pendingCode);
}

LRESULT CUrxPSTDlg::OnPerformDiagnostics(WORD, WORD, HWND, BOOL&)
{
    if (!m_pController)
        return 0;
    if (::IsDlgButtonChecked(m_hWnd, IDC_URXPST_PST) == BST_CHECKED) {
        StartOperation(L"4", 504);
        SetResultText(L"Perform PST, please waiting...");
    } else {
        StartOperation(L"3", 503);
        SetResultText(L"Perform TBT, please waiting...");
    }
    return 0;
}

LRESULT CUrxPSTDlg::OnLoadCurrentPST(WORD, WORD, HWND, BOOL&)
{
    if (m_pController)
        StartOperation(L"27", 527);
    return 0;
}

LRESULT CUrxPSTDlg::OnLoadUrxData(WORD, WORD, HWND, BOOL&)
{
    if (m_pController)
        StartOperation(L"33", 533);
    return 0;
}

LRESULT CUrxPSTDlg::OnLoadFromFile(WORD, WORD, HWND, BOOL&)
{
    LoadRecordFromFile(m_hWnd);
    return 0;
}

void CUrxPSTDlg::OnNotify(long code, const _bstr_t& data)
{
    CApplicationViewCore::OnNotify(code, data);
    const auto restore = [&] { ApplyOperationControlsState(m_savedOperationMask, true); };
    switch (code) {
    case 501:
        UpdatePressureUnits();
        ShowNextPSTTime();
        break;
    case 502:
        UpdatePressureUnits();
        break;
    case 519:
        ShowNextPSTTime();
        WriteScheduleChanged(0);
        restore();
        Refresh(22);
        break;
    case 530:
        restore();
        RefreshControls(10, 21);
        break;
    default:
        HandleDiagnosticsCompletion(*this, IDC_URXPST_RESULT, code, data);
        break;
    }
}

LRESULT CUrxPSTDlg::OnShowSummary(UINT, WPARAM, LPARAM, BOOL&)
{
    ShowPSTSummary(m_pController);
    return 0;
}

LRESULT CUrxPSTDlg::OnShowGraph(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    ShowDiagGraph(m_hWnd, m_pController, static_cast<int>(lParam));
    return 0;
}
