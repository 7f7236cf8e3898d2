#include "gui/screens/CEditModelTrend.h"

#include "gui/screens/CPlaceholderView.h"
#include "gui/screens/CreateSingleView.h"

void CEditModelTrend::InitUI()
{
    InitSingleViewFrame();
    CreateSingleView<CPlaceholderView>(m_controller, m_texts);
}
