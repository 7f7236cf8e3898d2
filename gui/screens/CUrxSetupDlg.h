#pragma once
// The page "URX Setup" (view 6): the automatic PST's schedule, the ways the device may start a
// PST (analog input, display buttons, HART; Setup mode only) and the PST settings.
#include <windows.h>
#include <commctrl.h>

#include "gui/framework/CApplicationViewBase.h"
#include "gui/screens/PSTSchedule.h"
#include "gui/screens/resources/CUrxSetupDlgResource.h"

class CUrxSetupDlg : public CApplicationViewBase<CUrxSetupDlg, IDD_URXSETUP> {
public:
    BEGIN_MSG_MAP(CUrxSetupDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialogMessage)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStaticMessage)
        COMMAND_ID_HANDLER(IDC_URXSETUP_APPLY_SCHEDULE, OnApplyScheduleCommand)
        COMMAND_ID_HANDLER(IDC_URXSETUP_APPLY_SETTINGS, OnApplySettingsCommand)
        COMMAND_HANDLER(IDC_URXSETUP_INTERVAL, EN_KILLFOCUS, OnIntervalKillFocusCommand)
        COMMAND_HANDLER(IDC_URXSETUP_FRICTION_LOW, EN_KILLFOCUS, OnFrictionKillFocus)
        COMMAND_HANDLER(IDC_URXSETUP_FRICTION_HIGH, EN_KILLFOCUS, OnFrictionKillFocus)
        NOTIFY_CODE_HANDLER(DTN_DATETIMECHANGE, OnScheduleDateChangedNotify)
        CHAIN_MSG_MAP(CApplicationViewCore)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void Activate() override;
    void ResetValidation() override;
    void OnNotify(long code, const _bstr_t& data) override;
    void UpdateAccess() override;
    void OnInitView() override;
    void ShowModeRequirement(bool satisfied) override;

    HWND GetPicker() const { return m_picker; }
    long GetPressureUnit() const { return m_pressureUnit; }

private:
    PSTScheduleItems ScheduleItems();
    LRESULT OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCtlColorStaticMessage(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnApplyScheduleCommand(WORD, WORD, HWND, BOOL&);
    LRESULT OnApplySettingsCommand(WORD, WORD, HWND, BOOL&);
    LRESULT OnIntervalKillFocusCommand(WORD, WORD, HWND edit, BOOL&);
    LRESULT OnFrictionKillFocus(WORD, WORD, HWND, BOOL& handled);
    LRESULT OnScheduleDateChangedNotify(int, LPNMHDR header, BOOL&);

    HWND m_picker = nullptr;
};
