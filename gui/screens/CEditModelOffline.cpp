/*
 * Sets up the single-view frame, then creates the offline page.
 */
#include "gui/screens/CEditModelOffline.h"

#include "gui/screens/COfflineDlg.h"
#include "gui/screens/CreateSingleView.h"

void CEditModelOffline::InitUI()
{
    InitSingleViewFrame();
    CreateSingleView<COfflineDlg>(m_controller, m_texts);
}
