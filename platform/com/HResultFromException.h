#pragma once
// The one conversion of a caught exception into the HRESULT a COM method answers. It is always a
// failure: a _com_error that carries a success code answers E_FAIL, so that a failed call never
// reports success.
#include <windows.h>

// Only inside a catch handler.
HRESULT HResultFromCaughtException() noexcept;
