#pragma once
// The main control's views by view id (the navigation layout's assignedApplicationViewId).
#include "gui/screens/CreateView.h"

struct ViewTableEntry {
    long viewId;
    ViewFactory factory;
};

constexpr long kViewCount = 24;

// The factory of the view id; null for an id outside the table.
ViewFactory FindViewFactory(long viewId);
