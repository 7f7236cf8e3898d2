/*
 * Sets up the frame before creating its single trend page, which shares the model's controller and
 * texts.
 */
#include "gui/screens/CEditModelTrend.h"

#include "gui/screens/CTrendDlg.h"
#include "gui/screens/CreateSingleView.h"

void CEditModelTrend::InitUI()
{
    InitSingleViewFrame();
    CreateSingleView<CTrendDlg>(m_controller, m_texts);
}
