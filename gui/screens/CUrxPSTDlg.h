#pragma once
// The page "URX and PST" (view 1): runs the PST and the TBT, shows their results, plans the
// automatic PST schedule, edits the PST settings and opens the graphs of the last PST, the last
// URX event or a record of a ".dgn" file.
#include <windows.h>
#include <commctrl.h>

#include "gui/framework/hosting/GuiModule.h"
#include "gui/screens/CPSTScheduleView.h"
#include "gui/screens/PSTRoutines.h"
#include "gui/screens/resources/CUrxPSTDlgResource.h"

class CUrxPSTDlg : public CPSTScheduleView {
public:
    enum { IDD = IDD_URXPSTDLG };
    CUrxPSTDlg();

    HWND Create(HWND parent, LPARAM initParam = 0)
    {
        return CDialogImplSafeBase::Create(parent, GuiModule(), IDD, initParam);
    }

    BEGIN_MSG_MAP(CUrxPSTDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialogMessage)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroyMessage)
        MESSAGE_HANDLER(kShowPSTSummaryMessage, OnShowSummary)
        MESSAGE_HANDLER(kShowDiagGraphMessage, OnShowGraph)
        COMMAND_ID_HANDLER(IDC_URXPST_PERFORM, OnDiagnosticsButton)
        COMMAND_ID_HANDLER(IDC_URXPST_LOADPST, OnDiagnosticsButton)
        COMMAND_ID_HANDLER(IDC_URXPST_LOADURX, OnDiagnosticsButton)
        COMMAND_ID_HANDLER(IDC_URXPST_LOADFILE, OnDiagnosticsButton)
        COMMAND_ID_HANDLER(IDC_URXPST_APPLY_SCHEDULE, OnApplyScheduleCommand)
        COMMAND_ID_HANDLER(IDC_URXPST_APPLY_SETTINGS, OnApplySettingsCommand)
        COMMAND_HANDLER(IDC_URXPST_INTERVAL, EN_KILLFOCUS, OnIntervalKillFocus)
        COMMAND_HANDLER(IDC_URXPST_FRICTION_LOW, EN_KILLFOCUS, OnFrictionKillFocus)
        COMMAND_HANDLER(IDC_URXPST_FRICTION_HIGH, EN_KILLFOCUS, OnFrictionKillFocus)
        NOTIFY_CODE_HANDLER(DTN_DATETIMECHANGE, OnScheduleDateChanged)
        CHAIN_MSG_MAP(CApplicationViewCore)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void Activate() override;
    void OnNotify(long code, const _bstr_t& data) override;
    void UpdateAccess() override;
    void OnInitView() override;
    void ShowOnlineRequirement(bool satisfied) override;

    // Buttons as the user presses them.
    void ApplySchedule() { OnApplySchedule(); }
    void ApplySettings() { OnApplyPSTSettings(); }
    void CheckFrictionOrder() { CheckFrictionLimits(); }
    long GetPressureUnit() const { return m_pressureUnit; }

private:
    LRESULT OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowSummary(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowGraph(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnDiagnosticsButton(WORD, WORD id, HWND, BOOL&);
    void EnableScheduleAndTest(BOOL enable);
};
