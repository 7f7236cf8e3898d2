#include "gui/screens/CConfigurationDlg.h"

#include "device/DataSetItem.h"
#include "device/DeviceOperation.h"
#include "foundation/CatchConvention.h"
#include "gui/framework/CUIController.h"
#include "gui/framework/UIHelpers.h"
#include "gui/screens/CPressureSettings.h"
#include "gui/screens/CViewControlTable.h"

using DataSetItem::ItemKey;

namespace {

const ViewControlRow kControls[] = {
    {10, ViewControlKind::Button, IDC_CONFIGURATION_RESET, 0, 0},
};

const wchar_t* const kPressureUnit = ItemKey<DataSetItem::kPressureUnit>;
// Operation 6 (reset to defaults) succeeded.
constexpr long kResetDone = DeviceNotice::NoticeOf(DeviceOperation::kRestoreDefaults);

} // namespace

LRESULT CConfigurationDlg::OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    const LRESULT result = OnInitDialog();
    m_operationControls.push_back(::GetDlgItem(m_hWnd, IDC_CONFIGURATION_RESET));
    m_savedOperationMask = 3;
    m_requiredModeMask = kModeSetup;
    ScrollControlIntoView(IDC_CONFIGURATION_GROUP);
    return result;
}

void CConfigurationDlg::OnInitView()
{
    CViewControlTable::InitView(*this, kControls, IDR_CONFIGURATIONDLG);
}

LRESULT CConfigurationDlg::OnResetDefaults(WORD, WORD, HWND, BOOL& handled)
{
    if (!m_pController)
        return 0;
    // The unit the limits are in now: after the reset they are read back in it and stored in psi.
    CatchAndLog(CODE_SITE(L"CConfigurationDlg::OnResetDefaults"),
                [&] { m_pressureUnit = CPressureSettings::ReadUnit(*m_pController, kPressureUnit); });
    m_pController->SetPendingOperation(true, static_cast<int>(m_nViewId), kResetDone);
    SaveOperationControlsState();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CONFIGURATION_RESET), FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, kItemApplyMode), FALSE);
    handled = FALSE;
    return 0;
}

void CConfigurationDlg::OnNotify(long code, const _bstr_t& data)
{
    CApplicationViewCore::OnNotify(code, data);
    if (code != kResetDone)
        return;
    ApplyOperationControlsState(m_savedOperationMask, true);
    if (m_pressureUnit != kUnitPsi && m_pController)
        CPressureSettings::ConvertEach(*m_pController, CPressureSettings::kPstLimits, CPressureSettings::kPstLimitCount,
                                       m_pressureUnit, kUnitPsi);
}
