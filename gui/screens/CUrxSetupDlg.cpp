#include "gui/screens/CUrxSetupDlg.h"

#include <vector>

#include "device/DataSetItem.h"
#include "device/DeviceOperation.h"
#include "gui/framework/controls/CBitEnumItem.h"
#include "gui/framework/controls/CDtmBitEnumControl.h"
#include "gui/framework/CUIController.h"
#include "gui/framework/IUIController.h"
#include "gui/framework/UIHelpers.h"
#include "gui/screens/CViewControlTable.h"

using DataSetItem::ItemKey;

namespace {

enum : long { kInterval = 22, kTriggers = 23 };

// In the order the controls are made.
const ViewControlRow kControls[] = {
    {10, ViewControlKind::Text, IDC_URXSETUP_TRAVEL, IDC_URXSETUP_TRAVEL_ICON, 0},
    {11, ViewControlKind::Text, IDC_URXSETUP_MIN_PRESSURE, IDC_URXSETUP_MIN_PRESSURE_ICON, IDC_URXSETUP_MIN_PRESSURE_UNIT},
    {12, ViewControlKind::Text, IDC_URXSETUP_MAX_TIME, IDC_URXSETUP_MAX_TIME_ICON, 0},
    {13, ViewControlKind::Text, IDC_URXSETUP_SPEED, IDC_URXSETUP_SPEED_ICON, 0},
    {14, ViewControlKind::Text, IDC_URXSETUP_DWELL, IDC_URXSETUP_DWELL_ICON, 0},
    {15, ViewControlKind::Text, IDC_URXSETUP_FRICTION_LOW, IDC_URXSETUP_FRICTION_LOW_ICON, IDC_URXSETUP_FRICTION_LOW_UNIT},
    {16, ViewControlKind::Text, IDC_URXSETUP_FRICTION_HIGH, IDC_URXSETUP_FRICTION_HIGH_ICON,
     IDC_URXSETUP_FRICTION_HIGH_UNIT},
    {17, ViewControlKind::Text, IDC_URXSETUP_BREAKOUT, IDC_URXSETUP_BREAKOUT_ICON, IDC_URXSETUP_BREAKOUT_UNIT},
    {18, ViewControlKind::Text, IDC_URXSETUP_DROOP, IDC_URXSETUP_DROOP_ICON, IDC_URXSETUP_DROOP_UNIT},
    {kInterval, ViewControlKind::Text, IDC_URXSETUP_INTERVAL, IDC_URXSETUP_INTERVAL_ICON, 0},
    {19, ViewControlKind::Check, IDC_URXSETUP_FREEZE_DO, 0, 0},
    {20, ViewControlKind::Check, IDC_URXSETUP_FREEZE_AO, 0, 0},
    {21, ViewControlKind::Check, IDC_URXSETUP_ENABLE_SCHEDULE, 0, 0},
};

// The PST triggers: one item per way the device may start a PST.
struct TriggerBit {
    const wchar_t* tag;
    long bit;
    int box;
};
const TriggerBit kTriggerBits[] = {
    {ItemKey<DataSetItem::kPstByAnalogInput>, 0, IDC_URXSETUP_TRIGGER_AI},
    {ItemKey<DataSetItem::kPstByButtons>, 1, IDC_URXSETUP_TRIGGER_BUTTONS},
    {ItemKey<DataSetItem::kPstByHart>, 2, IDC_URXSETUP_TRIGGER_HART},
};

const struct {
    int item;
    const wchar_t* text;
} kTooltips[] = {
    {IDC_URXSETUP_PICKER, L"New PST Schedule - Select a new starting date for executing PST."},
    {IDC_URXSETUP_TRIGGER_AI, L"Trigger by AI - Enabled to allow PST to be executed by Analog Input."},
    {IDC_URXSETUP_TRIGGER_BUTTONS, L"Trigger by buttons - Enabled to allow PST to be executed by the display button."},
    {IDC_URXSETUP_TRIGGER_HART,
     L"Trigger by HART - Enabled to allow PST to be executed by HART command from a HART device."},
    {IDC_URXSETUP_NEXT_PST, L"Scheduled Next PST - The scheduled time at which Partial Stroke Test will be executed."},
};

} // namespace

CUrxSetupDlg::CUrxSetupDlg()
    : CPSTScheduleView({IDC_URXSETUP_PICKER, IDC_URXSETUP_NEXT_PST, IDC_URXSETUP_FRICTION_LOW, IDC_URXSETUP_FRICTION_HIGH})
{
}

LRESULT CUrxSetupDlg::OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    const LRESULT result = CApplicationViewCore::OnInitDialog();
    m_reminderText = ::GetDlgItem(m_hWnd, IDC_URXSETUP_HINT);
    InitScheduleDisplay();
    for (const auto& tip : kTooltips)
        AddTooltip(::GetDlgItem(m_hWnd, tip.item), tip.text);
    m_operationControls.push_back(::GetDlgItem(m_hWnd, IDC_URXSETUP_APPLY_SCHEDULE));
    m_operationControls.push_back(::GetDlgItem(m_hWnd, IDC_URXSETUP_APPLY_SETTINGS));
    m_savedOperationMask = 7;
    ApplyOperationControlsState(7, true);
    m_requiredModeMask = kModeSetup;
    ScrollControlIntoView(IDC_URXSETUP_SETTINGS_GROUP);
    return result;
}

void CUrxSetupDlg::OnInitView()
{
    CApplicationViewCore::OnInitView();
    CViewControlTable::Create(*this, kControls);
    std::vector<CBitEnumItem*> bits;
    for (const TriggerBit& bit : kTriggerBits)
        AppendBitEnumItemCopy(bits, bit.tag, bit.bit, ::GetDlgItem(m_hWnd, bit.box));
    auto* triggers = new CDtmBitEnumControl(kTriggers, this, m_pController);
    triggers->SetBitItems(bits);
    for (CBitEnumItem* bit : bits)
        delete bit;
    RegisterControl(triggers);
    ApplyViewSetting(LoadXmlResource(IDR_URXSETUP_SETTING));
}

void CUrxSetupDlg::Activate()
{
    CApplicationViewCore::Activate();
    UpdatePressureUnits();
    UpdateScheduleRange();
}

void CUrxSetupDlg::UpdateAccess()
{
    CApplicationViewCore::UpdateAccess();
    const BOOL allowed = (m_viewState & kViewEditNotAllowed) == 0;
    for (int item : {IDC_URXSETUP_PICKER, IDC_URXSETUP_APPLY_SCHEDULE, IDC_URXSETUP_APPLY_SETTINGS})
        ::EnableWindow(::GetDlgItem(m_hWnd, item), allowed);
}

void CUrxSetupDlg::ShowModeRequirement(bool satisfied)
{
    // Only the PST triggers need Setup mode; the page shows no mode message.
    ApplyOperationControlsState(m_savedOperationMask, true);
    if (IFdtControl* triggers = GetControl(kTriggers))
        triggers->Enable(satisfied);
}

void CUrxSetupDlg::OnNotify(long code, const _bstr_t& data)
{
    CApplicationViewCore::OnNotify(code, data);
    switch (code) {
    case DeviceNotice::NoticeOf(DeviceOperation::kChangeMode):
        ApplyOperationControlsState(m_savedOperationMask, true);
        break;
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
        ApplyOperationControlsState(m_savedOperationMask, true);
        Refresh(kInterval);
        break;
    case DeviceNotice::NoticeOf(DeviceOperation::kWritePstSettings):
        ApplyOperationControlsState(m_savedOperationMask, true);
        RefreshControls(10, 21);
        break;
    default:
        break;
    }
}
