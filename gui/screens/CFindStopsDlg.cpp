/*
 * Runs the automatic find-stops procedure and relays the steps of the manual one. Start only arms
 * the page; Continue writes the operation's item and registers it as pending, and the outcome
 * comes back later through OnNotify. A manual step goes from the modal dialog through DoStep to
 * the controller, and its result returns through OnNotify as a message posted to m_manualDialog.
 * The saved operation mask carries the button state across a run, so it has to be saved before the
 * buttons are disabled.
 */
#include "gui/screens/CFindStopsDlg.h"

#include "device/DeviceOperation.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "gui/framework/CUIController.h"
#include "gui/framework/IUIController.h"
#include "gui/framework/UIHelpers.h"
#include "gui/screens/CAutotuneDlg.h"
#include "gui/screens/CUrxGenDlg.h"

namespace {

// These must stay compile-time constants, because OnNotify uses them as case labels.
const int kFindStopsDone = DeviceNotice::NoticeOf(DeviceOperation::kFindStops);
const int kCancelled = DeviceNotice::NoticeOf(DeviceOperation::kCancel);
const int kOffline = DeviceNotice::NoticeOf(DeviceOperation::kGoOffline);

// Each manual step's completion, forwarded to the open dialog.
struct ManualStepDone {
    long code;
    int step;
};
// Used in both directions: OnNotify looks up a completion by code, and IsManualStep looks up a
// failure by step.
const ManualStepDone kManualStepsDone[] = {
    {DeviceNotice::NoticeOf(DeviceOperation::kMoveLow), CUrxGenDlg::kMoveLow},
    {DeviceNotice::NoticeOf(DeviceOperation::kMoveHigh), CUrxGenDlg::kMoveHigh},
    {DeviceNotice::NoticeOf(DeviceOperation::kRecordLow), CUrxGenDlg::kRecordLow},
    {DeviceNotice::NoticeOf(DeviceOperation::kRecordHigh), CUrxGenDlg::kRecordHigh},
};

// A failure names its operation by number, so this works only while the dialog's step numbers
// equal the operation numbers. DoStep relies on the same equality when it builds an item key from
// a step.
bool IsManualStep(int operation)
{
    for (const ManualStepDone& done : kManualStepsDone)
        if (done.step == operation)
            return true;
    return false;
}

} // namespace

LRESULT CFindStopsDlg::OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    const LRESULT result = CApplicationViewCore::OnInitDialog();
    for (int item : {IDC_FINDSTOPS_START, IDC_FINDSTOPS_CONTINUE, IDC_FINDSTOPS_CANCEL, IDC_FINDSTOPS_MANUAL})
        m_operationControls.push_back(::GetDlgItem(m_hWnd, item));
    m_savedOperationMask |= 0x12;
    ApplyOperationControlsState(m_savedOperationMask, true);
    m_requiredModeMask = kModeSetup;
    ScrollControlIntoView(IDC_FINDSTOPS_GROUP);
    return result;
}

void CFindStopsDlg::OnInitView()
{
    CApplicationViewCore::OnInitView();
    ApplyViewSetting(LoadXmlResource(IDR_FINDSTOPS_SETTING));
}

void CFindStopsDlg::UpdateAccess() { CAutotuneDlg::UpdateAccess(*this); }

// Writing an empty value to the operation's item is the request itself. Nothing is returned here;
// the result arrives in OnNotify.
void CFindStopsDlg::DoStep(int step)
{
    if (m_pController)
        m_pController->SetValue(DeviceOperation::ItemKey(step).c_str(), _variant_t());
}

LRESULT CFindStopsDlg::OnStartFindStops(WORD, WORD, HWND, BOOL&)
{
    SetStatus(L"Press Continue to run Find Stops operation,\nelse press Cancel.");
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FINDSTOPS_START), FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FINDSTOPS_CONTINUE), TRUE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FINDSTOPS_CANCEL), TRUE);
    // Saved after the three changes, so that the mask describes the armed page.
    SaveOperationControlsState();
    return 0;
}

LRESULT CFindStopsDlg::OnContinueFindStops(WORD, WORD, HWND, BOOL&)
{
    if (!m_pController)
        return 0;
    m_pController->SetValue(DeviceOperation::ItemKey(DeviceOperation::kFindStops).c_str(), _variant_t());
    m_pController->SetPendingOperation(true, static_cast<int>(m_nViewId), kFindStopsDone);
    // Saved before Manual and Continue are disabled below, so that ShowIdle can bring Manual back
    // from the mask.
    SaveOperationControlsState();
    SetStatus(L"Perform FindStops, please wait...");
    for (int item : {IDC_FINDSTOPS_MANUAL, static_cast<int>(kItemApplyMode), IDC_FINDSTOPS_CONTINUE})
        ::EnableWindow(::GetDlgItem(m_hWnd, item), FALSE);
    return 0;
}

// While an operation is pending this only requests the cancel; the page goes idle when the cancel
// notice reaches OnNotify.
LRESULT CFindStopsDlg::OnCancelFindStops(WORD, WORD, HWND, BOOL&)
{
    if (m_pController && m_pController->IsOperationPending()) {
        m_pController->SetValue(DeviceOperation::ItemKey(DeviceOperation::kCancel).c_str(), _variant_t());
        SetStatus(L"FindStops Canceling...");
    } else {
        // Cancelled before Continue: nothing runs, the page goes back as after a cancel.
        OnNotify(kCancelled, L"");
    }
    return 0;
}

LRESULT CFindStopsDlg::OnStartManualFindStops(WORD, WORD, HWND, BOOL&)
{
    if (m_pController && m_pController->IsPrivateDialogEnabled()) {
        CUrxGenDlg dialog(this, m_pController->GetParentWindow());
        // DoModal returns only when the dialog has closed, while notifications keep arriving
        // through its message loop.
        dialog.DoModal(::GetActiveWindow(), GuiModule());
    } else {
        SetStatus(L"Private dialog is disabled.");
    }
    // The window is gone by now, so a late result must find no handle to post to.
    m_manualDialog = nullptr;
    return 0;
}

void CFindStopsDlg::ShowIdle()
{
    // Clears bits 0x04 and 0x08 and sets 0x02, leaving the others alone: 0x1C becomes 0x12, the
    // bits set when the page is initialised.
    m_savedOperationMask = static_cast<unsigned char>((m_savedOperationMask & 0xF3) | 2);
    ApplyOperationControlsState(m_savedOperationMask, true);
}

// A negative code is a failure, with the operation's number as decimal text in data. Any other
// code is a notice that identifies the finished operation by itself.
void CFindStopsDlg::OnNotify(long code, const _bstr_t& data)
{
    CApplicationViewCore::OnNotify(code, data);
    if (code < 0) {
        const int operation =
            CConversions::string_to_int(data.length() ? static_cast<const wchar_t*>(data) : L"", 10);
        if (IsManualStep(operation)) {
            // Without an open dialog the failure of a manual step is dropped. With one, the
            // negative code travels in lParam, where a success carries 0.
            if (m_manualDialog)
                ::PostMessageW(m_manualDialog, kManualStepResult, static_cast<WPARAM>(operation),
                               static_cast<LPARAM>(code));
        } else if (operation == DeviceOperation::kFindStops) {
            // A failure code other than these two clears the status text.
            SetStatus(code == DeviceResult::kProcessFailed ? L"FindStops canceled by device!"
                      : code == DeviceResult::kBusy ? L"Device is busy, please wait a moment!"
                                   : L"");
        }
        return;
    }
    switch (code) {
    case kFindStopsDone:
        SetStatus(L"FindStops completed.");
        ShowIdle();
        return;
    case kCancelled:
        SetStatus(L"");
        ShowIdle();
        return;
    case kOffline:
        SetStatus(L"");
        return;
    default:
        break;
    }
    // Reached only by codes the switch does not handle; a code that matches no row is ignored.
    for (const ManualStepDone& done : kManualStepsDone)
        if (done.code == code && m_manualDialog)
            ::PostMessageW(m_manualDialog, kManualStepResult, static_cast<WPARAM>(done.step), 0);
}
