#pragma once
// The page "Calibration" (view 10), the parent of the calibration pages: only the common header.
#include "gui/framework/CApplicationViewBase.h"
#include "gui/framework/UIHelpers.h"
#include "gui/screens/resources/CCalibrationDlgResource.h"

class CCalibrationDlg : public CApplicationViewBase<CCalibrationDlg, IDD_CALIBRATION> {
public:
    BEGIN_MSG_MAP(CCalibrationDlg)
        CHAIN_MSG_MAP(CApplicationViewCore)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void OnInitView() override
    {
        CApplicationViewCore::OnInitView();
        ApplyViewSetting(LoadXmlResource(IDR_CALIBRATION_SETTING));
    }
};
