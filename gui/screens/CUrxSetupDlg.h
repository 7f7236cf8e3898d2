#pragma once
// The page "URX Setup" (view 6): the automatic PST's schedule, the ways the device may start a
// PST (analog input, display buttons, HART; Setup mode only) and the PST settings.
#include <windows.h>
#include <commctrl.h>

#include "gui/framework/hosting/GuiModule.h"
#include "gui/screens/CPSTScheduleView.h"
#include "gui/screens/resources/CUrxSetupDlgResource.h"

class CUrxSetupDlg : public CPSTScheduleView {
public:
    enum { IDD = IDD_URXSETUP };

    CUrxSetupDlg();

    HWND Create(HWND parent, LPARAM initParam = 0)
    {
        return CDialogImplSafeBase::Create(parent, GuiModule(), IDD, initParam);
    }

    BEGIN_MSG_MAP(CUrxSetupDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialogMessage)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroyMessage)
        COMMAND_ID_HANDLER(IDC_URXSETUP_APPLY_SCHEDULE, OnApplyScheduleCommand)
        COMMAND_ID_HANDLER(IDC_URXSETUP_APPLY_SETTINGS, OnApplySettingsCommand)
        COMMAND_HANDLER(IDC_URXSETUP_INTERVAL, EN_KILLFOCUS, OnIntervalKillFocus)
        COMMAND_HANDLER(IDC_URXSETUP_FRICTION_LOW, EN_KILLFOCUS, OnFrictionKillFocus)
        COMMAND_HANDLER(IDC_URXSETUP_FRICTION_HIGH, EN_KILLFOCUS, OnFrictionKillFocus)
        NOTIFY_CODE_HANDLER(DTN_DATETIMECHANGE, OnScheduleDateChanged)
        CHAIN_MSG_MAP(CApplicationViewCore)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void Activate() override;
    void OnNotify(long code, const _bstr_t& data) override;
    void UpdateAccess() override;
    void OnInitView() override;
    void ShowModeRequirement(bool satisfied) override;

    long GetPressureUnit() const { return m_pressureUnit; }

private:
    LRESULT OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&);
};
