#pragma once
// The host window class "AtlAxWin80": a child window whose text names a control ("{CLSID}" or a
// ProgID). Creating the window creates the control with the window's own sites and activates it
// in place over the window's client area; sizing the window sizes the control; destroying the
// window takes the control down. Dialog templates place controls with it.
#include <windows.h>
#include <unknwn.h>

constexpr const wchar_t* kAxHostWindowClass = L"AtlAxWin80";

// Registers the class for module (once per module; a second call is answered true).
bool RegisterAxHostWindowClass(HINSTANCE module);
void UnregisterAxHostWindowClass(HINSTANCE module);

// The hosted control of a host window, with a reference for the caller; E_FAIL when there is none.
HRESULT AxHostGetControl(HWND host, IUnknown** control);
