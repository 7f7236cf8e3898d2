#include "gui/screens/CCommConfigDlg.h"

#include "device/DeviceOperation.h"
#include "gui/framework/CUIController.h"
#include "gui/screens/CViewControlTable.h"

namespace {

const ViewControlRow kControls[] = {
    {10, ViewControlKind::Text, IDC_COMMCONFIG_TAG, 0, 0},
    {11, ViewControlKind::Combo, IDC_COMMCONFIG_AIR_ACTION, 0, 0},
};

constexpr long kIdentityWritten = DeviceNotice::NoticeOf(DeviceOperation::kWriteIdentityTexts);

} // namespace

LRESULT CCommConfigDlg::OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    const LRESULT result = OnInitDialog();
    m_requiredModeMask = kModeSetup;
    ScrollControlIntoView(IDC_COMMCONFIG_GROUP);
    return result;
}

void CCommConfigDlg::OnInitView()
{
    CViewControlTable::InitView(*this, kControls, IDR_COMMCONFIGDLG);
}

void CCommConfigDlg::OnNotify(long code, const _bstr_t& data)
{
    CApplicationViewCore::OnNotify(code, data);
    if (code == kIdentityWritten)
        Refresh(-1);
}
