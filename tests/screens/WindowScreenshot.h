#pragma once
// A top-level window (a modal dialog, say) as it is on the screen, written as a PNG file.
#include "ControlContainer.h"

namespace testgui {
using frame::SaveWindowScreenshot;
} // namespace testgui
