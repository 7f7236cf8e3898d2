/*
 * Initialises the page from its own resource, with no control table.
 */
#include "gui/screens/CDeviceSetupDlg.h"

#include "gui/screens/CViewControlTable.h"

void CDeviceSetupDlg::OnInitView() { CViewControlTable::InitView(*this, nullptr, 0, IDR_DEVICESETUPDLG); }
