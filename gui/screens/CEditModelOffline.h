#pragma once
// The Offline control's edit model: its frame and its one view, the offline parameter page.
#include "gui/screens/CDeviceEditModelBase.h"

class CEditModelOffline : public CDeviceEditModelBase {
public:
    void InitUI() override;
    bool HandleEvent(CUIEventBase* event) override { return HandleSingleViewEvent(event, true); }
};
