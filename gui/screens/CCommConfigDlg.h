#pragma once
// The "Configuration" page of the commissioning branch: tag and air action.
#include "gui/framework/CApplicationViewBase.h"
#include "gui/screens/resources/CCommConfigDlgResource.h"

class CCommConfigDlg : public CApplicationViewBase<CCommConfigDlg, IDD_COMMCONFIGDLG> {
public:
    BEGIN_MSG_MAP(CCommConfigDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialogMessage)
        CHAIN_MSG_MAP(CApplicationViewCore)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void OnInitView() override;
    // The identity texts written: every field is read again.
    void OnNotify(long code, const _bstr_t& data) override;

private:
    LRESULT OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&);
};
