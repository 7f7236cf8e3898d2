#pragma once
// One read or write pass over an IStream: typed reads and writes that raise the framework's
// stream errors, and a remembered seek position.
#include <windows.h>
#include <objidl.h>
#include <comdef.h>

#include "platform/com/ComPtr.h"

class CStreamWrapper {
public:
    // A null stream is allowed; every operation on it then fails with "Class is not initialized".
    explicit CStreamWrapper(IStream* stream);
    virtual ~CStreamWrapper();
    CStreamWrapper(const CStreamWrapper&) = delete;
    CStreamWrapper& operator=(const CStreamWrapper&) = delete;

    DWORD ReadDWORD();
    void WriteDWORD(DWORD value);
    _bstr_t ReadString();
    void WriteString(const _bstr_t& text);
    _variant_t ReadVariant();
    void WriteVariant(const VARIANT& value);

    void StoreSeekPointer();
    void RestoreSeekPointer();
    // Before a data set is read: a stream left at its end (just written) is read from its start,
    // one positioned inside is read from there.
    void FindInitialReadPosition();

    static CComPtr<IStream> CreateMemoryStream();

private:
    IStream* RequireStream(const wchar_t* function, int line) const;

    CComPtr<IStream> m_stream;
    ULONGLONG m_seekPosition = 0;
};

// The low 32 bits of the stream's size; leaves the stream at its end.
DWORD GetStreamSize(IStream* stream);
