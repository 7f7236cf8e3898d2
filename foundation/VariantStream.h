#pragma once
// The stream form of one VARIANT, byte for byte as ATL's CComVariant writes it: the VARTYPE, then
// the raw scalar, the object through its persistence interface, or the value as a counted BSTR.
#include <windows.h>
#include <objidl.h>
#include <oleauto.h>

// Writes value (a copy of it) to the stream.
HRESULT WriteVariantToStream(IStream* stream, const VARIANT& value);

// Reads one value into *result, which the caller passes cleared. Object types are refused with
// DISP_E_BADVARTYPE and nothing behind the VARTYPE is read: the data set comes from outside, and
// loading an object would create whatever class the stream names.
// A value read as text is taken only in a type that converts back to text (what the writer
// writes), else DISP_E_BADVARTYPE: what loads can always be saved.
HRESULT ReadVariantFromStream(IStream* stream, VARIANT* result);
