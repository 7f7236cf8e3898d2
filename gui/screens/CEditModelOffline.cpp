#include "gui/screens/CEditModelOffline.h"

#include "gui/screens/CPlaceholderView.h"
#include "gui/screens/CreateSingleView.h"

void CEditModelOffline::InitUI()
{
    InitSingleViewFrame();
    CreateSingleView<CPlaceholderView>(m_controller, m_texts);
}
