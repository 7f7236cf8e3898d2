#pragma once
// The "Status/Diagnostic" page, parent of the fault and sensor pages: the common header only.
#include "gui/framework/CApplicationViewBase.h"
#include "gui/screens/resources/CStatusDiagDlgResource.h"

class CStatusDiagDlg : public CApplicationViewBase<CStatusDiagDlg, IDD_STATUSDIAGDLG> {
public:
    BEGIN_MSG_MAP(CStatusDiagDlg)
        CHAIN_MSG_MAP(CApplicationViewCore)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void OnInitView() override;
};
