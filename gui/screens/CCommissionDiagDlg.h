#pragma once
// The commissioning diagnostics page: starts a PST or a TBT, loads the device's last PST or URX
// event, shows the result text, the PST summary and the graphs, and a record of a ".dgn" file.
#include <windows.h>

#include "gui/framework/CApplicationViewBase.h"
#include "gui/screens/PSTRoutines.h"
#include "gui/screens/resources/CCommissionDiagDlgResource.h"

class CCommissionDiagDlg : public CApplicationViewBase<CCommissionDiagDlg, IDD_COMMISSIONDIAGDLG> {
public:
    BEGIN_MSG_MAP(CCommissionDiagDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialogMessage)
        MESSAGE_HANDLER(kShowPSTSummaryMessage, OnShowSummary)
        MESSAGE_HANDLER(kShowDiagGraphMessage, OnShowGraph)
        COMMAND_ID_HANDLER(IDC_COMMDIAG_PERFORM, OnDiagnosticsButton)
        COMMAND_ID_HANDLER(IDC_COMMDIAG_LOADPST, OnDiagnosticsButton)
        COMMAND_ID_HANDLER(IDC_COMMDIAG_LOADURX, OnDiagnosticsButton)
        COMMAND_ID_HANDLER(IDC_COMMDIAG_LOADFILE, OnDiagnosticsButton)
        CHAIN_MSG_MAP(CApplicationViewCore)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void OnInitView() override;
    void OnNotify(long code, const _bstr_t& data) override;
    void UpdateAccess() override;
    void ShowOnlineRequirement(bool satisfied) override;

private:
    LRESULT OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowSummary(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowGraph(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnDiagnosticsButton(WORD, WORD id, HWND, BOOL&);
};
