#pragma once
// The main control's edit model: its frame (navigation of the 24 views, identification, toolbar),
// the view factories, the full event table and the routing of the DTM's notifications to the
// views that wait for them.
#include "gui/screens/CDeviceEditModelBase.h"

class CEditModel : public CDeviceEditModelBase {
public:
    // The toolbar's commands.
    enum Command : long { kToggleNavigation = 0, kAbout = 1 };

    void Update(long code, const _bstr_t& value) override;
    void InitUI() override;
    bool HandleEvent(CUIEventBase* event) override;

    // OnNotify on the view registered under the id; nothing when there is none.
    void NotifyView(long viewId, long code, const _bstr_t& value);

private:
    bool HandleRow(CUIEventBase* event);
    void UpdateActiveViewState();

    // The mode of the last poll; no mode has 512, so the first poll counts as a change.
    long m_lastMode = 512;
};
