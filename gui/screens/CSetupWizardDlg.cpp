#include "gui/screens/CSetupWizardDlg.h"

#include "device/DeviceOperation.h"
#include "foundation/Conversions.h"
#include "gui/framework/controls/CDtmComboBoxControl.h"
#include "gui/framework/controls/CDtmTextControl.h"
#include "gui/framework/CUIController.h"
#include "gui/framework/IUIController.h"
#include "gui/framework/UIHelpers.h"
#include "gui/screens/CAutotuneDlg.h"

namespace {

const int kCancelled = DeviceNotice::NoticeOf(DeviceOperation::kCancel);
const int kOffline = DeviceNotice::NoticeOf(DeviceOperation::kGoOffline);
// Apply Mode and Start.
const unsigned char kReady = 3;

// The steps in their order; each completion's text names the next step.
struct StepRow {
    long operation;
    const wchar_t* runningText;
    const wchar_t* nextPrompt;
    const wchar_t* completionText;
};
const StepRow kStepRows[] = {
    {DeviceOperation::kWriteIdentityTexts, L"Writing parameters...", L"Press Continue to run FindStops.",
     L"Write Parameters completed.\nPress Continue to run FindStops."},
    {DeviceOperation::kFindStops, L"FindStops is running...", L"Press Continue to run Autotune.",
     L"FindStops completed.\nPress Continue to run Autotune."},
    {DeviceOperation::kAutotune, L"Autotune is running...", L"Press Continue to Reset.",
     L"Autotune completed.\nPress Continue to run Reset."},
    {DeviceOperation::kRestoreDefaults, L"Resetting...", L"", L"Reset completed."},
};

// What a -6 failure of a step that the device may cancel shows.
struct CancelledByDevice {
    int operation;
    const wchar_t* text;
};
const CancelledByDevice kCancelledByDevice[] = {
    {DeviceOperation::kFindStops, L"FindStops canceled by device!\nPress Continue to run Autotune."},
    {DeviceOperation::kAutotune, L"Autotune canceled by device!\nPress Continue to Reset."},
};

bool IsWriteOrReset(long operation)
{
    return operation == DeviceOperation::kWriteIdentityTexts || operation == DeviceOperation::kRestoreDefaults;
}

} // namespace

LRESULT CSetupWizardDlg::OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    const LRESULT result = CApplicationViewCore::OnInitDialog();
    for (int item : {IDC_SETUPWIZARD_START, IDC_SETUPWIZARD_CONTINUE, IDC_SETUPWIZARD_SKIP, IDC_SETUPWIZARD_CANCEL})
        m_operationControls.push_back(::GetDlgItem(m_hWnd, item));
    m_savedOperationMask |= 2;
    ApplyOperationControlsState(m_savedOperationMask, true);
    m_steps.clear();
    for (const StepRow& row : kStepRows)
        m_steps.push_back(WizardStep{row.operation, row.runningText, row.nextPrompt});
    FillStack();
    m_requiredModeMask = kModeSetup;
    ScrollControlIntoView(IDC_SETUPWIZARD_GROUP);
    return result;
}

void CSetupWizardDlg::OnInitView()
{
    CApplicationViewCore::OnInitView();
    struct TextItems {
        long controlId;
        int edit, icon;
    };
    static const TextItems kTexts[] = {
        {11, IDC_SETUPWIZARD_TAG, IDC_SETUPWIZARD_TAG_ICON},
        {12, IDC_SETUPWIZARD_DESCRIPTOR, IDC_SETUPWIZARD_DESCRIPTOR_ICON},
        {13, IDC_SETUPWIZARD_MESSAGE, IDC_SETUPWIZARD_MESSAGE_ICON},
    };
    for (const TextItems& items : kTexts) {
        auto* text = new CDtmTextControl(items.controlId, this, m_pController);
        text->Attach(nullptr, ::GetDlgItem(m_hWnd, items.icon), ::GetDlgItem(m_hWnd, items.edit), nullptr);
        RegisterControl(text);
    }
    auto* airAction = new CDtmComboBoxControl(10, this, m_pController);
    airAction->Attach(nullptr, nullptr, ::GetDlgItem(m_hWnd, IDC_SETUPWIZARD_AIR_ACTION), nullptr);
    RegisterControl(airAction);
    ApplyViewSetting(LoadXmlResource(IDR_SETUPWIZARD_SETTING));
}

void CSetupWizardDlg::UpdateAccess() { CAutotuneDlg::UpdateAccess(*this); }

void CSetupWizardDlg::FillStack()
{
    m_stack.clear();
    for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step)
        m_stack.push_back(&*step);
}

void CSetupWizardDlg::ShowReady()
{
    m_savedOperationMask = kReady;
    ApplyOperationControlsState(m_savedOperationMask, true);
}

bool CSetupWizardDlg::RunStep(const WizardStep& step)
{
    m_pController->SetValue(DeviceOperation::ItemKey(step.operation).c_str(), _variant_t());
    m_pController->SetPendingOperation(true, static_cast<int>(m_nViewId), DeviceNotice::NoticeOf(step.operation));
    SetStatus(step.runningText);
    return true;
}

LRESULT CSetupWizardDlg::OnStart(WORD, WORD, HWND, BOOL&)
{
    SetStatus(L"Press Continue to write Air Action, Tag, Descriptor, Message to device,\nelse press Skip.");
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SETUPWIZARD_START), FALSE);
    for (int item : {IDC_SETUPWIZARD_CONTINUE, IDC_SETUPWIZARD_SKIP, IDC_SETUPWIZARD_CANCEL})
        ::EnableWindow(::GetDlgItem(m_hWnd, item), TRUE);
    SaveOperationControlsState();
    return 0;
}

LRESULT CSetupWizardDlg::OnContinue(WORD, WORD, HWND, BOOL&)
{
    const WizardStep* step = TopStep();
    if (!step || !m_pController)
        return 0;
    SaveOperationControlsState();
    for (int item : {IDC_SETUPWIZARD_CONTINUE, IDC_SETUPWIZARD_SKIP, static_cast<int>(kItemApplyMode)})
        ::EnableWindow(::GetDlgItem(m_hWnd, item), FALSE);
    // The write and the reset cannot be cancelled.
    if (IsWriteOrReset(step->operation))
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SETUPWIZARD_CANCEL), FALSE);
    RunStep(*step);
    m_stack.pop_back();
    if (m_stack.empty())
        FillStack();
    return 0;
}

LRESULT CSetupWizardDlg::OnSkip(WORD, WORD, HWND, BOOL&)
{
    if (const WizardStep* step = TopStep()) {
        SetStatus(step->nextPrompt);
        m_stack.pop_back();
    }
    if (m_stack.empty()) {
        ShowReady();
        FillStack();
    }
    return 0;
}

LRESULT CSetupWizardDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    if (m_pController && m_pController->IsOperationPending()) {
        m_pController->SetValue(DeviceOperation::ItemKey(DeviceOperation::kCancel).c_str(), _variant_t());
        SetStatus(L"Operation Canceling...");
    } else {
        // Nothing runs: the wizard starts again, as after a cancel.
        OnNotify(kCancelled, L"");
    }
    return 0;
}

void CSetupWizardDlg::OnNotify(long code, const _bstr_t& data)
{
    CApplicationViewCore::OnNotify(code, data);
    if (code < 0) {
        const int operation =
            CConversions::string_to_int(data.length() ? static_cast<const wchar_t*>(data) : L"", 10);
        if (code == DeviceResult::kProcessFailed) {
            for (const CancelledByDevice& cancelled : kCancelledByDevice)
                if (cancelled.operation == operation)
                    SetStatus(cancelled.text);
        } else {
            SetStatus(code == DeviceResult::kBusy ? L"Device is busy, please wait a moment!" : L"");
        }
        return;
    }
    for (const StepRow& row : kStepRows) {
        if (DeviceNotice::NoticeOf(row.operation) != code)
            continue;
        if (code == DeviceNotice::NoticeOf(DeviceOperation::kWriteIdentityTexts))
            // Tag, descriptor and message as the device now holds them.
            Refresh(-1);
        SetStatus(row.completionText);
        if (code == DeviceNotice::NoticeOf(DeviceOperation::kRestoreDefaults))
            ShowReady();
        else
            ApplyOperationControlsState(m_savedOperationMask, true);
        return;
    }
    if (code == kCancelled) {
        SetStatus(L"");
        ShowReady();
        FillStack();
    } else if (code == kOffline) {
        SetStatus(L"");
    }
}
