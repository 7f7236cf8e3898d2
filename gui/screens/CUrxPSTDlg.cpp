#include "gui/screens/CUrxPSTDlg.h"

#include "device/DeviceOperation.h"
#include "gui/framework/IUIController.h"
#include "gui/framework/UIHelpers.h"
#include "gui/screens/CViewControlTable.h"
#include "gui/screens/PSTRoutines.h"
#include "gui/screens/ShowDiagGraph.h"

namespace {

// The interval's control and the range of the PST settings' controls in the table.
constexpr long kIntervalControl = 22;
constexpr unsigned kFirstSettingControl = 10;
constexpr unsigned kLastSettingControl = 21;

// In the order the controls are registered.
const ViewControlRow kControls[] = {
    {10, ViewControlKind::Text, IDC_URXPST_TRAVEL, IDC_URXPST_TRAVEL_ICON, 0},
    {11, ViewControlKind::Text, IDC_URXPST_MINPRESSURE, IDC_URXPST_MINPRESSURE_ICON, IDC_URXPST_MINPRESSURE_UNIT},
    {12, ViewControlKind::Text, IDC_URXPST_MAXTIME, IDC_URXPST_MAXTIME_ICON, 0},
    {13, ViewControlKind::Text, IDC_URXPST_SPEED, IDC_URXPST_SPEED_ICON, 0},
    {14, ViewControlKind::Text, IDC_URXPST_DWELL, IDC_URXPST_DWELL_ICON, 0},
    {15, ViewControlKind::Text, IDC_URXPST_FRICTION_LOW, IDC_URXPST_FRICTION_LOW_ICON, IDC_URXPST_FRICTION_LOW_UNIT},
    {16, ViewControlKind::Text, IDC_URXPST_FRICTION_HIGH, IDC_URXPST_FRICTION_HIGH_ICON, IDC_URXPST_FRICTION_HIGH_UNIT},
    {17, ViewControlKind::Text, IDC_URXPST_BREAKOUT, IDC_URXPST_BREAKOUT_ICON, IDC_URXPST_BREAKOUT_UNIT},
    {18, ViewControlKind::Text, IDC_URXPST_DROOP, IDC_URXPST_DROOP_ICON, IDC_URXPST_DROOP_UNIT},
    {kIntervalControl, ViewControlKind::Text, IDC_URXPST_INTERVAL, IDC_URXPST_INTERVAL_ICON, 0},
    {19, ViewControlKind::Check, IDC_URXPST_FREEZE_DO, 0, 0},
    {20, ViewControlKind::Check, IDC_URXPST_FREEZE_AO, 0, 0},
    {21, ViewControlKind::Check, IDC_URXPST_SCHEDULE_ENABLE, 0, 0},
};

const DiagnosticsButtons kDiagnosticsButtons = {IDC_URXPST_PST,     IDC_URXPST_RESULT,  IDC_URXPST_PERFORM,
                                                IDC_URXPST_LOADPST, IDC_URXPST_LOADURX, IDC_URXPST_LOADFILE};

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
    CViewControlTable::InitView(*this, kControls, IDR_URXPSTDLG_SETTING);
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

LRESULT CUrxPSTDlg::OnDiagnosticsButton(WORD, WORD id, HWND, BOOL&)
{
    RunDiagnosticsButton(*this, kDiagnosticsButtons, id);
    return 0;
}

void CUrxPSTDlg::OnNotify(long code, const _bstr_t& data)
{
    CApplicationViewCore::OnNotify(code, data);
    const auto restore = [&] { ApplyOperationControlsState(m_savedOperationMask, true); };
    switch (code) {
    case DeviceNotice::NoticeOf(DeviceOperation::kUpload):
        UpdatePressureUnits();
        ShowNextPSTTime();
        break;
    case DeviceNotice::NoticeOf(DeviceOperation::kDownload):
        UpdatePressureUnits();
        break;
    case DeviceNotice::NoticeOf(DeviceOperation::kWritePstSchedule):
        ShowNextPSTTime();
        WriteScheduleChanged(0);
        restore();
        Refresh(kIntervalControl);
        break;
    case DeviceNotice::NoticeOf(DeviceOperation::kWritePstSettings):
        restore();
        RefreshControls(kFirstSettingControl, kLastSettingControl);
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
