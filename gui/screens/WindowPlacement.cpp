#include "gui/screens/WindowPlacement.h"

void CenterWindowOn(HWND window, HWND parent)
{
    RECT outer = {};
    RECT self = {};
    if (!parent || !::GetWindowRect(parent, &outer))
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &outer, 0);
    ::GetWindowRect(window, &self);
    const int width = self.right - self.left, height = self.bottom - self.top;
    ::SetWindowPos(window, nullptr, outer.left + (outer.right - outer.left - width) / 2,
                   outer.top + (outer.bottom - outer.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
