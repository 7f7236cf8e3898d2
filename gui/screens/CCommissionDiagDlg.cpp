#include "gui/screens/CCommissionDiagDlg.h"

#include "gui/framework/IUIController.h"
#include "gui/framework/UIHelpers.h"
#include "gui/screens/PSTRoutines.h"
#include "gui/screens/ShowDiagGraph.h"

namespace {

const DiagnosticsButtons kDiagnosticsButtons = {IDC_COMMDIAG_PST,     IDC_COMMDIAG_RESULT,  IDC_COMMDIAG_PERFORM,
                                                IDC_COMMDIAG_LOADPST, IDC_COMMDIAG_LOADURX, IDC_COMMDIAG_LOADFILE};

} // namespace

LRESULT CCommissionDiagDlg::OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    const LRESULT result = CApplicationViewCore::OnInitDialog();
    ::CheckRadioButton(m_hWnd, IDC_COMMDIAG_PST, IDC_COMMDIAG_TBT, IDC_COMMDIAG_PST);
    for (int item : {IDC_COMMDIAG_PERFORM, IDC_COMMDIAG_LOADPST, IDC_COMMDIAG_LOADURX, IDC_COMMDIAG_LOADFILE})
        m_operationControls.push_back(::GetDlgItem(m_hWnd, item));
    m_savedOperationMask |= 0x1E;
    AddTooltip(::GetDlgItem(m_hWnd, IDC_COMMDIAG_PST), L"Perform PST - Enabled to perform Partial Stroke Test.");
    AddTooltip(::GetDlgItem(m_hWnd, IDC_COMMDIAG_TBT), L"Perform TBT - Enabled to perform Terminal Board Test.");
    ScrollControlIntoView(IDC_COMMDIAG_GROUP);
    return result;
}

void CCommissionDiagDlg::OnInitView()
{
    CApplicationViewCore::OnInitView();
    ApplyViewSetting(LoadXmlResource(IDR_COMMISSIONDIAGDLG_SETTING));
}

void CCommissionDiagDlg::UpdateAccess()
{
    CApplicationViewCore::UpdateAccess();
    const BOOL allowed = (m_viewState & kViewEditNotAllowed) ? FALSE : TRUE;
    for (int item : {IDC_COMMDIAG_PST, IDC_COMMDIAG_TBT, IDC_COMMDIAG_PERFORM, IDC_COMMDIAG_LOADPST})
        ::EnableWindow(::GetDlgItem(m_hWnd, item), allowed);
}

void CCommissionDiagDlg::ShowOnlineRequirement(bool satisfied)
{
    CApplicationViewCore::ShowOnlineRequirement(satisfied);
    for (int item : {IDC_COMMDIAG_PST, IDC_COMMDIAG_TBT})
        ::EnableWindow(::GetDlgItem(m_hWnd, item), satisfied);
}

LRESULT CCommissionDiagDlg::OnDiagnosticsButton(WORD, WORD id, HWND, BOOL&)
{
    RunDiagnosticsButton(*this, kDiagnosticsButtons, id);
    return 0;
}

void CCommissionDiagDlg::OnNotify(long code, const _bstr_t& data)
{
    CApplicationViewCore::OnNotify(code, data);
    HandleDiagnosticsCompletion(*this, IDC_COMMDIAG_RESULT, code, data);
}

LRESULT CCommissionDiagDlg::OnShowSummary(UINT, WPARAM, LPARAM, BOOL&)
{
    ShowPSTSummary(m_pController);
    return 0;
}

LRESULT CCommissionDiagDlg::OnShowGraph(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    ShowDiagGraph(m_hWnd, m_pController, static_cast<int>(lParam));
    return 0;
}
