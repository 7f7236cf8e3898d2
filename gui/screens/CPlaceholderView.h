#pragma once
// The view of a navigation entry whose page is not built: it only says so.
#include "gui/framework/CApplicationViewBase.h"
#include "gui/screens/resources/CPlaceholderViewResource.h"

class CPlaceholderView : public CApplicationViewBase<CPlaceholderView, IDD_PLACEHOLDERVIEW> {
public:
    // The page has no header and no controls.
    void OnInitView() override {}
};
