#include "gui/screens/CSetpointDlg.h"

#include "device/DeviceOperation.h"
#include "gui/framework/controls/CDtmButtonControl.h"
#include "gui/framework/controls/CDtmProgressBarControl.h"
#include "gui/framework/controls/CDtmTextControl.h"
#include "gui/framework/CUIController.h"
#include "gui/framework/IUIController.h"
#include "gui/framework/UIHelpers.h"

namespace {

const wchar_t kCaption[] = L"Tav II URX HART";
const int kFullOpenDone = DeviceNotice::NoticeOf(DeviceOperation::kSetpointFullOpen);
const int kFullCloseDone = DeviceNotice::NoticeOf(DeviceOperation::kSetpointFullClose);
const int kPositionDone = DeviceNotice::NoticeOf(DeviceOperation::kSetpointPosition);
const int kCancelled = DeviceNotice::NoticeOf(DeviceOperation::kCancel);
const int kPollDone = DeviceNotice::NoticeOf(DeviceOperation::kPoll);

enum : long {
    kPosition = 10,
    kFullOpen = 11,
    kFullClose = 12,
    kSetpoint = 13,
    kAsPosition = 14,
};

} // namespace

LRESULT CSetpointDlg::OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    const LRESULT result = CApplicationViewCore::OnInitDialog();
    for (int item : {IDC_SETPOINT_FULL_OPEN, IDC_SETPOINT_FULL_CLOSE, IDC_SETPOINT_AS_POSITION})
        m_operationControls.push_back(::GetDlgItem(m_hWnd, item));
    m_savedOperationMask |= 14;
    ApplyOperationControlsState(m_savedOperationMask, true);
    m_requiredModeMask = kModeManual;
    ScrollControlIntoView(IDC_SETPOINT_GROUP);
    return result;
}

void CSetpointDlg::OnInitView()
{
    CApplicationViewCore::OnInitView();
    auto* setpoint = new CDtmTextControl(kSetpoint, this, m_pController);
    setpoint->Attach(nullptr, ::GetDlgItem(m_hWnd, IDC_SETPOINT_VALUE_ICON), ::GetDlgItem(m_hWnd, IDC_SETPOINT_VALUE),
                     nullptr);
    RegisterControl(setpoint);
    auto* position = new CDtmProgressBarControl(kPosition, this, m_pController);
    position->Attach(::GetDlgItem(m_hWnd, IDC_SETPOINT_POSITION_BAR), ::GetDlgItem(m_hWnd, IDC_SETPOINT_POSITION_VALUE),
                     nullptr, nullptr);
    RegisterControl(position);
    const std::pair<long, int> kButtons[] = {
        {kFullOpen, IDC_SETPOINT_FULL_OPEN},
        {kFullClose, IDC_SETPOINT_FULL_CLOSE},
        {kAsPosition, IDC_SETPOINT_AS_POSITION},
    };
    for (const auto& entry : kButtons) {
        auto* button = new CDtmButtonControl(entry.first, this, m_pController);
        button->Attach(::GetDlgItem(m_hWnd, entry.second));
        RegisterControl(button);
    }
    ApplyViewSetting(LoadXmlResource(IDR_SETPOINT_SETTING));
}

LRESULT CSetpointDlg::OnFullOpen(WORD, WORD, HWND, BOOL& handled)
{
    StartPendingOperation(kFullOpenDone);
    // The button's control starts the move next; no confirmation is asked.
    handled = FALSE;
    return 0;
}

LRESULT CSetpointDlg::OnFullClose(WORD, WORD, HWND, BOOL& handled)
{
    StartPendingOperation(kFullCloseDone);
    handled = FALSE;
    return 0;
}

LRESULT CSetpointDlg::OnSetPosition(WORD, WORD, HWND, BOOL& handled)
{
    auto* setpoint = dynamic_cast<CDtmTextControl*>(GetControl(kSetpoint));
    if (!setpoint)
        return 0;
    if (!setpoint->Validate()) {
        if (m_pController && m_pController->IsPrivateDialogEnabled())
            ::MessageBoxW(m_hWnd, L"Manual SetPoint value must be within 0 and 100.", kCaption, MB_ICONERROR | MB_OK);
        return 0;
    }
    StartPendingOperation(kPositionDone);
    handled = FALSE;
    return 0;
}

void CSetpointDlg::OnNotify(long code, const _bstr_t& data)
{
    CApplicationViewCore::OnNotify(code, data);
    switch (code) {
    case kFullOpenDone:
    case kFullCloseDone:
    case kPositionDone:
    case kCancelled:
        ApplyOperationControlsState(m_savedOperationMask, true);
        break;
    case kPollDone:
        Refresh(kPosition);
        break;
    default:
        break;
    }
}
