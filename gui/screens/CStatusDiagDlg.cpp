#include "gui/screens/CStatusDiagDlg.h"

#include "gui/screens/CViewControlTable.h"

void CStatusDiagDlg::OnInitView() { CViewControlTable::InitView(*this, nullptr, 0, IDR_STATUSDIAGDLG); }
