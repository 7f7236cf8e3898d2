#pragma once
// The graph of the device's last PST (record type 0) or URX event (1) from its items, over the
// owner's window; the boxes say when there is nothing to show.
#include <windows.h>

class IUIController;

void ShowDiagGraph(HWND owner, IUIController* controller, int recordType);
