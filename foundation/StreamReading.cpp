/*
 * Reads exact byte counts from an IStream, looping because one Read may deliver less than was
 * asked for. The BSTR reader builds on that loop in two ways: short texts go straight into the
 * allocated string, long ones are collected piece by piece. Callers must compare with S_OK, since
 * S_FALSE passes SUCCEEDED although the data ended early.
 */
#include "foundation/StreamReading.h"

#include "platform/com/UniqueBstr.h"

#include "platform/com/HResultFromException.h"

#include <oleauto.h>
#include <algorithm>
#include <vector>

namespace {

// Lengths up to this size are read straight into the BSTR; beyond it the text is collected in
// pieces of this size, so memory follows what the stream really delivers.
const ULONG DirectReadLimit = 1024 * 1024;

} // namespace

HRESULT ReadStreamBytes(IStream* stream, void* buffer, ULONG size)
{
    if (!stream || (!buffer && size != 0))
        return E_POINTER;
    BYTE* bytes = static_cast<BYTE*>(buffer);
    ULONG done = 0;
    while (done < size) {
        ULONG read = 0;
        const HRESULT hr = stream->Read(bytes + done, size - done, &read);
        if (hr != S_OK)
            return hr;
        // Zero bytes mark the end of the stream; a count above the remainder would push done past
        // size and make size - done wrap.
        if (read == 0 || read > size - done)
            return S_FALSE;
        done += read;
    }
    return S_OK;
}

HRESULT ReadStreamBSTR(IStream* stream, ULONG byteLength, BSTR* result)
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    if (!stream)
        return E_POINTER;

    if (byteLength <= DirectReadLimit) {
        CUniqueBstr text(SysAllocStringByteLen(nullptr, byteLength));
        if (!text)
            return E_OUTOFMEMORY;
        // On failure the CUniqueBstr frees the partly filled string and the caller's result stays
        // null.
        const HRESULT hr = ReadStreamBytes(stream, text.Get(), byteLength);
        if (hr != S_OK)
            return hr;
        *result = text.Release();
        return S_OK;
    }

    return HResultOfWork([&]() -> HRESULT {
        std::vector<BYTE> collected;
        while (collected.size() < byteLength) {
            const ULONG done = static_cast<ULONG>(collected.size());
            // A length of 2,621,440 bytes arrives as two pieces of 1,048,576 and one of 524,288;
            // if the stream ends within the first, no further piece is allocated.
            const ULONG piece = std::min(DirectReadLimit, byteLength - done);
            collected.resize(done + piece);
            const HRESULT hr = ReadStreamBytes(stream, collected.data() + done, piece);
            if (hr != S_OK)
                return hr;
        }
        BSTR text = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(collected.data()), byteLength);
        if (!text)
            return E_OUTOFMEMORY;
        *result = text;
        return S_OK;
    });
}
