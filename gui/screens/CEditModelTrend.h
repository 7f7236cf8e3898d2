#pragma once
// The Trend control's edit model: its frame and its one view, the trend page.
#include "gui/screens/CDeviceEditModelBase.h"

class CEditModelTrend : public CDeviceEditModelBase {
public:
    void InitUI() override;
    bool HandleEvent(CUIEventBase* event) override { return HandleSingleViewEvent(event, false); }
};
