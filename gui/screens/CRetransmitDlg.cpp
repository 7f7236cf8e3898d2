#include "gui/screens/CRetransmitDlg.h"

#include "device/DataSetItem.h"
#include "device/DeviceOperation.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "gui/framework/controls/CDtmTextControl.h"
#include "gui/framework/CUIController.h"
#include "gui/framework/controls/IFdtControl.h"
#include "gui/screens/CViewControlTable.h"

using DataSetItem::ItemKey;

namespace {

enum RetransmitControl : long {
    kSetButton = 11,
    kFinishedButton = 12,
    kRangeHigh = 13,
    kRangeLow = 14,
    kAnalogOutput = 15,
};

const ViewControlRow kControls[] = {
    {kRangeHigh, ViewControlKind::Text, IDC_RETRANSMIT_HIGH, IDC_RETRANSMIT_HIGH_ICON, 0},
    {kRangeLow, ViewControlKind::Text, IDC_RETRANSMIT_LOW, IDC_RETRANSMIT_LOW_ICON, 0},
    {kAnalogOutput, ViewControlKind::Text, IDC_RETRANSMIT_OUTPUT, IDC_RETRANSMIT_OUTPUT_ICON, 0},
    {kSetButton, ViewControlKind::Button, IDC_RETRANSMIT_SET, 0, 0},
    {kFinishedButton, ViewControlKind::Button, IDC_RETRANSMIT_FINISHED, 0, 0},
};

// Operation controls: Apply Mode, "Set", "Finished".
constexpr unsigned char kSetEnabled = 2;
constexpr unsigned char kFinishedEnabled = 4;
// High must exceed Low by this many percent.
constexpr double kLeastSpan = 5.0;

const wchar_t kCaption[] = L"Tav II URX HART";
const wchar_t* const kOutputCurrent = ItemKey<DataSetItem::kAnalogOutput>;
const wchar_t* const kInvalidInputCount = ItemKey<DataSetItem::kInvalidInputCount>;
const wchar_t kOutputRefused[] = L"Analog Output value must be within 3.2 and 22 or 0 for normal mode.";
const wchar_t kRangeRefused[] = L"Retransmitter Range High must be more than Retransmitter Range Low by at least 5%.";
constexpr long kModeChanged = DeviceNotice::NoticeOf(DeviceOperation::kChangeMode);

void WriteInvalidInputCount(IUIController& controller, int change)
{
    _variant_t value;
    value.vt = VT_INT;
    value.intVal = change;
    controller.SetValue(kInvalidInputCount, value);
}

} // namespace

LRESULT CRetransmitDlg::OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    const LRESULT result = OnInitDialog();
    m_reminderText = ::GetDlgItem(m_hWnd, IDC_RETRANSMIT_REMINDER);
    m_operationControls.push_back(::GetDlgItem(m_hWnd, IDC_RETRANSMIT_SET));
    m_operationControls.push_back(::GetDlgItem(m_hWnd, IDC_RETRANSMIT_FINISHED));
    m_savedOperationMask = 1 | kSetEnabled;
    ApplyOperationControlsState(m_savedOperationMask, true);
    m_requiredModeMask = kModeSetup;
    ScrollControlIntoView(IDC_RETRANSMIT_GROUP);
    return result;
}

void CRetransmitDlg::OnInitView()
{
    CViewControlTable::InitView(*this, kControls, IDR_RETRANSMITDLG);
}

LRESULT CRetransmitDlg::OnSet(WORD, WORD, HWND, BOOL& handled)
{
    auto* output = dynamic_cast<CDtmTextControl*>(GetControl(kAnalogOutput));
    if (!output)
        return 0;
    if (!output->Validate()) {
        if (m_pController && m_pController->IsPrivateDialogEnabled())
            ::MessageBoxW(m_hWnd, kOutputRefused, kCaption, MB_ICONERROR | MB_OK);
        return 0;
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_RETRANSMIT_FINISHED), TRUE);
    m_savedOperationMask |= kFinishedEnabled;
    handled = FALSE;
    return 0;
}

LRESULT CRetransmitDlg::OnFinished(WORD, WORD, HWND, BOOL& handled)
{
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_RETRANSMIT_FINISHED), FALSE);
    m_savedOperationMask &= static_cast<unsigned char>(~kFinishedEnabled);
    ::SetDlgItemTextW(m_hWnd, IDC_RETRANSMIT_OUTPUT, L"0");
    // Operation 18 ends the fixed output whatever the item holds; a refused write is only logged.
    if (m_pController)
        CatchAndLog(CODE_SITE(L"CRetransmitDlg::OnFinished"),
                    [&] { m_pController->SetValue(kOutputCurrent, _variant_t(L"0")); });
    handled = FALSE;
    return 0;
}

LRESULT CRetransmitDlg::OnRangeKillFocus(WORD, WORD, HWND, BOOL& handled)
{
    CheckRange();
    handled = FALSE;
    return 0;
}

void CRetransmitDlg::CheckRange()
{
    if (!m_pController || m_invalidControls.count(kRangeLow) || m_invalidControls.count(kRangeHigh))
        return;
    CatchAndLog(CODE_SITE(L"CRetransmitDlg::CheckRange"), [&] {
        const _bstr_t lowText = GetWindowTextAsBstr(::GetDlgItem(m_hWnd, IDC_RETRANSMIT_LOW));
        const _bstr_t highText = GetWindowTextAsBstr(::GetDlgItem(m_hWnd, IDC_RETRANSMIT_HIGH));
        const double low = CConversions::string_to_double(lowText.length() ? static_cast<const wchar_t*>(lowText) : L"");
        const double high =
            CConversions::string_to_double(highText.length() ? static_cast<const wchar_t*>(highText) : L"");
        const bool valid = high - low >= kLeastSpan;
        if (valid && !m_rangeValid) {
            WriteInvalidInputCount(*m_pController, -1);
            m_rangeValid = true;
        } else if (!valid && m_rangeValid) {
            WriteInvalidInputCount(*m_pController, 1);
            m_rangeValid = false;
        }
    });
}

bool CRetransmitDlg::ValidateControls(long controlId)
{
    if (!m_rangeValid && !m_invalidControls.count(kRangeHigh) && !m_invalidControls.count(kRangeLow) &&
        m_pController && m_pController->IsPrivateDialogEnabled())
        ::MessageBoxW(m_hWnd, kRangeRefused, kCaption, MB_ICONERROR | MB_OK);
    return CApplicationViewCore::ValidateControls(controlId);
}

void CRetransmitDlg::TakeBackInvalidRange()
{
    // As for the fields' own inputs: the DTM's count must not keep an input that is forgotten.
    if (!m_rangeValid && m_pController)
        CatchAndLog(CODE_SITE(L"CRetransmitDlg::TakeBackInvalidRange"),
                    [&] { WriteInvalidInputCount(*m_pController, -1); });
    m_rangeValid = true;
}

void CRetransmitDlg::ResetValidation()
{
    CApplicationViewCore::ResetValidation();
    TakeBackInvalidRange();
}

LRESULT CRetransmitDlg::OnDestroyMessage(UINT, WPARAM, LPARAM, BOOL& handled)
{
    TakeBackInvalidRange();
    handled = FALSE;
    return 0;
}

void CRetransmitDlg::ShowModeRequirement(bool satisfied)
{
    ApplyOperationControlsState(m_savedOperationMask, true);
    for (auto& entry : m_controls)
        entry.second->Enable(satisfied);
}

void CRetransmitDlg::ShowOnlineRequirement(bool satisfied)
{
    CApplicationViewCore::ShowOnlineRequirement(satisfied);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_RETRANSMIT_OUTPUT), satisfied);
}

void CRetransmitDlg::OnNotify(long code, const _bstr_t& data)
{
    CApplicationViewCore::OnNotify(code, data);
    if (code == kModeChanged)
        ApplyOperationControlsState(m_savedOperationMask, true);
}
