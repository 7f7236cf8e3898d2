#include "gui/screens/CDeviceInfoDlg.h"

#include "gui/screens/CViewControlTable.h"

namespace {

const ViewControlRow kControls[] = {
    {10, ViewControlKind::Text, IDC_DEVICEINFO_MANUFACTURER, 0, 0},
    {11, ViewControlKind::Text, IDC_DEVICEINFO_DEVICE_TYPE, 0, 0},
    {12, ViewControlKind::Text, IDC_DEVICEINFO_MODULE_TYPE, 0, 0},
    {13, ViewControlKind::Text, IDC_DEVICEINFO_DEVICE_ID, 0, 0},
    {14, ViewControlKind::Text, IDC_DEVICEINFO_UNIVERSAL_REV, 0, 0},
    {15, ViewControlKind::Text, IDC_DEVICEINFO_HARDWARE_REV, 0, 0},
    {16, ViewControlKind::Text, IDC_DEVICEINFO_TRANSMITTER_REV, 0, 0},
    {17, ViewControlKind::Text, IDC_DEVICEINFO_SOFTWARE_REV, 0, 0},
};

} // namespace

LRESULT CDeviceInfoDlg::OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    const LRESULT result = OnInitDialog();
    ScrollControlIntoView(IDC_DEVICEINFO_GROUP);
    return result;
}

void CDeviceInfoDlg::OnInitView()
{
    CViewControlTable::InitView(*this, kControls, IDR_DEVICEINFODLG);
}
