#pragma once
// Items read through the controller for the screens' own texts and routines; a value that cannot
// be read or converted throws.
#include <comutil.h>

class IUIController;

_bstr_t ReadItemText(IUIController* controller, const wchar_t* tag);
long ReadItemInteger(IUIController* controller, const wchar_t* tag);
float ReadItemFloat(IUIController* controller, const wchar_t* tag);
