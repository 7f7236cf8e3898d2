#pragma once
// Reads from an IStream that never trust the data: a stream at its end answers S_OK with fewer
// bytes, and a length field read from a data set may claim more than the stream holds.
#include <windows.h>
#include <objidl.h>

// Reads exactly size bytes. A short read, which IStream reports as success, gives S_FALSE.
HRESULT ReadStreamBytes(IStream* stream, void* buffer, ULONG size);

// Reads byteLength bytes into a new BSTR of that byte length (terminated, owned by the caller).
// Memory grows with the bytes actually read, so a corrupt length cannot force a huge allocation;
// S_FALSE when the stream ends early, E_OUTOFMEMORY when memory runs out.
HRESULT ReadStreamBSTR(IStream* stream, ULONG byteLength, BSTR* result);
