/*
 * Builds the page's five controls from one table and enables the burst command only while the
 * burst mode is "Enter".
 */
#include "gui/screens/CHARTDlg.h"

#include "gui/screens/CViewControlTable.h"

namespace {

const ViewControlRow kControls[] = {
    {10, ViewControlKind::Text, IDC_HART_PREAMBLES, 0, 0},
    {11, ViewControlKind::Text, IDC_HART_DEVICE_FLAGS, 0, 0},
    {12, ViewControlKind::Text, IDC_HART_PHYSICAL_SIGNALING, 0, 0},
    {13, ViewControlKind::Combo, IDC_HART_BURST_MODE, 0, 0},
    {14, ViewControlKind::Combo, IDC_HART_BURST_COMMAND, 0, 0},
};

// The burst mode's selection "Enter".
constexpr LRESULT kBurstEnter = 1;

} // namespace

LRESULT CHARTDlg::OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    const LRESULT result = OnInitDialog();
    ScrollControlIntoView(IDC_HART_GROUP);
    return result;
}

void CHARTDlg::OnInitView()
{
    CViewControlTable::InitView(*this, kControls, IDR_HARTDLG);
}

LRESULT CHARTDlg::OnBurstModeChanged(WORD, WORD, HWND, BOOL& handled)
{
    // With nothing selected this yields CB_ERR (-1), which also disables the command.
    const LRESULT selection = ::SendDlgItemMessageW(m_hWnd, IDC_HART_BURST_MODE, CB_GETCURSEL, 0, 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_HART_BURST_COMMAND), selection == kBurstEnter);
    // Lets the message travel on through the map, so that the base class and the combo control
    // still see the selection.
    handled = FALSE;
    return 0;
}
