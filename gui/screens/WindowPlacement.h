#pragma once
#include <windows.h>

// Centres window on parent, or on the work area when there is no parent.
void CenterWindowOn(HWND window, HWND parent);
