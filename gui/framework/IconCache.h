#pragma once
// The process-wide cache of the small icons (ids 1 to 36) of the outside resource library
// "QuistrelResources.dll": loaded by the first control window, unloaded with the last.
#include <windows.h>

void LoadIconCache();
void ReleaseIconCache();
// Null when the id is not cached.
HICON GetCachedIcon(int id);
// Whether the library is loaded (for the tests).
bool IsIconLibraryLoaded();
