#pragma once
// The "Configuration" page: resets the basic configuration and calibration to the device
// defaults, then puts the PST pressure limits back into psi, the unit the reset sets.
#include "gui/framework/CApplicationViewBase.h"
#include "gui/screens/resources/CConfigurationDlgResource.h"

class CConfigurationDlg : public CApplicationViewBase<CConfigurationDlg, IDD_CONFIGURATIONDLG> {
public:
    BEGIN_MSG_MAP(CConfigurationDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialogMessage)
        COMMAND_ID_HANDLER(IDC_CONFIGURATION_RESET, OnResetDefaults)
        CHAIN_MSG_MAP(CApplicationViewCore)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void OnInitView() override;
    void OnNotify(long code, const _bstr_t& data) override;

    // The unit the device used before the last reset.
    long GetUnitBeforeReset() const { return m_pressureUnit; }

private:
    LRESULT OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&);
    // The click goes on to the reset button, whose event starts operation 6.
    LRESULT OnResetDefaults(WORD, WORD, HWND, BOOL& handled);
};
