#pragma once
// The "Device Setup" page, parent of the setup branch: the common header only.
#include "gui/framework/CApplicationViewBase.h"
#include "gui/screens/resources/CDeviceSetupDlgResource.h"

class CDeviceSetupDlg : public CApplicationViewBase<CDeviceSetupDlg, IDD_DEVICESETUPDLG> {
public:
    BEGIN_MSG_MAP(CDeviceSetupDlg)
        CHAIN_MSG_MAP(CApplicationViewCore)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void OnInitView() override;
};
