#include "gui/screens/CAutotuneDlg.h"

#include "device/DeviceOperation.h"
#include "foundation/Conversions.h"
#include "gui/framework/controls/CDtmTextControl.h"
#include "gui/framework/CUIController.h"
#include "gui/framework/IUIController.h"
#include "gui/framework/UIHelpers.h"

namespace {

const wchar_t kCaption[] = L"Tav II URX HART";
const int kAutotuneDone = DeviceNotice::NoticeOf(DeviceOperation::kAutotune);
const int kCancelled = DeviceNotice::NoticeOf(DeviceOperation::kCancel);
const int kOffline = DeviceNotice::NoticeOf(DeviceOperation::kGoOffline);
const long kAggressiveness = 10;
// Apply Mode and Start.
const unsigned char kReady = 3;

} // namespace

void CAutotuneDlg::UpdateAccess(CApplicationViewCore& view)
{
    view.CApplicationViewCore::UpdateAccess();
    if (!(view.GetViewState() & kViewEditNotAllowed))
        view.ApplyOperationControlsState(view.GetSavedOperationMask(), true);
    else if (view.GetSavedOperationMask() != 0)
        view.ApplyOperationControlsState(0, true);
}

LRESULT CAutotuneDlg::OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    const LRESULT result = CApplicationViewCore::OnInitDialog();
    for (int item : {IDC_AUTOTUNE_START, IDC_AUTOTUNE_CONTINUE, IDC_AUTOTUNE_CANCEL})
        m_operationControls.push_back(::GetDlgItem(m_hWnd, item));
    m_savedOperationMask |= 2;
    ApplyOperationControlsState(m_savedOperationMask, true);
    m_requiredModeMask = kModeSetup;
    ScrollControlIntoView(IDC_AUTOTUNE_GROUP);
    return result;
}

void CAutotuneDlg::OnInitView()
{
    CApplicationViewCore::OnInitView();
    auto* aggressiveness = new CDtmTextControl(kAggressiveness, this, m_pController);
    aggressiveness->Attach(nullptr, ::GetDlgItem(m_hWnd, IDC_AUTOTUNE_AGGRESSIVENESS_ICON),
                           ::GetDlgItem(m_hWnd, IDC_AUTOTUNE_AGGRESSIVENESS), nullptr);
    RegisterControl(aggressiveness);
    ApplyViewSetting(LoadXmlResource(IDR_AUTOTUNE_SETTING));
}

LRESULT CAutotuneDlg::OnStart(WORD, WORD, HWND, BOOL&)
{
    SetStatus(L"Press Continue to run Autotune operation,\nelse press Cancel.");
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_AUTOTUNE_START), FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_AUTOTUNE_CONTINUE), TRUE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_AUTOTUNE_CANCEL), TRUE);
    SaveOperationControlsState();
    return 0;
}

LRESULT CAutotuneDlg::OnContinue(WORD, WORD, HWND, BOOL&)
{
    auto* aggressiveness = dynamic_cast<CDtmTextControl*>(GetControl(kAggressiveness));
    if (!aggressiveness || !m_pController)
        return 0;
    if (!aggressiveness->Validate()) {
        const wchar_t message[] = L"Aggressiveness value must be within -9 and 9.";
        if (m_pController->IsPrivateDialogEnabled())
            ::MessageBoxW(m_hWnd, message, kCaption, MB_ICONERROR | MB_OK);
        else
            SetStatus(message);
        return 0;
    }
    m_pController->SetValue(DeviceOperation::ItemKey(DeviceOperation::kAutotune).c_str(), _variant_t());
    m_pController->SetPendingOperation(true, static_cast<int>(m_nViewId), kAutotuneDone);
    SaveOperationControlsState();
    SetStatus(L"Perform Autotune, please wait...");
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_AUTOTUNE_CANCEL), TRUE);
    for (int item : {IDC_AUTOTUNE_START, static_cast<int>(kItemApplyMode), IDC_AUTOTUNE_CONTINUE})
        ::EnableWindow(::GetDlgItem(m_hWnd, item), FALSE);
    return 0;
}

LRESULT CAutotuneDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    if (m_pController && m_pController->IsOperationPending()) {
        m_pController->SetValue(DeviceOperation::ItemKey(DeviceOperation::kCancel).c_str(), _variant_t());
        SetStatus(L"Autotune Canceling...");
    } else {
        // Cancelled before Continue: nothing runs, the page goes back as after a cancel.
        OnNotify(kCancelled, L"");
    }
    return 0;
}

void CAutotuneDlg::OnNotify(long code, const _bstr_t& data)
{
    CApplicationViewCore::OnNotify(code, data);
    if (code < 0) {
        const int operation =
            CConversions::string_to_int(data.length() ? static_cast<const wchar_t*>(data) : L"", 10);
        if (code == DeviceResult::kProcessFailed) {
            if (operation == DeviceOperation::kAutotune)
                SetStatus(L"Autotune canceled by device!");
        } else {
            SetStatus(code == DeviceResult::kBusy ? L"Device is busy, please wait a moment!" : L"");
        }
        return;
    }
    switch (code) {
    case kAutotuneDone:
        SetStatus(L"Autotune completed.");
        m_savedOperationMask = kReady;
        ApplyOperationControlsState(m_savedOperationMask, true);
        break;
    case kCancelled:
        SetStatus(L"");
        m_savedOperationMask = kReady;
        ApplyOperationControlsState(m_savedOperationMask, true);
        break;
    case kOffline:
        SetStatus(L"");
        break;
    default:
        break;
    }
}
