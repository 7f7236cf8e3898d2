#pragma once
// The "Device Info" page: the device's identity and revision data, read-only.
#include "gui/framework/CApplicationViewBase.h"
#include "gui/screens/resources/CDeviceInfoDlgResource.h"

class CDeviceInfoDlg : public CApplicationViewBase<CDeviceInfoDlg, IDD_DEVICEINFODLG> {
public:
    BEGIN_MSG_MAP(CDeviceInfoDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialogMessage)
        CHAIN_MSG_MAP(CApplicationViewCore)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void OnInitView() override;

private:
    LRESULT OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&);
};
