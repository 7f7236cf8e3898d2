// The stream encoding of one text: a 4-byte byte length, then the UTF-16 code units as they
// stand in the BSTR, without terminator.
#include "foundation/StringUtilities.h"

#include "foundation/StreamReading.h"
#include "platform/com/ComPtr.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

// The code is appended as a signed decimal: E_FAIL gives -2147467259, a short read (S_FALSE) gives
// 1.
std::string WithHResult(const char* text, HRESULT hr)
{
    char number[32];
    snprintf(number, sizeof(number), "%ld", static_cast<long>(hr));
    return std::string(text) + number;
}

} // namespace

void CStringUtilities::WriteToStream(const _bstr_t& text, IStream* stream)
{
    const CComPtr<IStream> held(stream);
    if (!held)
        throw std::invalid_argument("CStringUtilities::WriteToStream: Stream is null");
    const wchar_t* chars = text;
    // The prefix counts bytes, not characters: "abc" stores 6. A null _bstr_t stores 0, just as an
    // empty one does.
    const ULONG length = chars ? text.length() * sizeof(wchar_t) : 0;
    // Keeps the pointer given to Write non-null even when there are no bytes to write.
    if (!chars)
        chars = L"";
    HRESULT hr = held->Write(&length, sizeof(length), nullptr);
    if (hr == S_OK)
        hr = held->Write(chars, length, nullptr);
    if (hr != S_OK)
        throw std::runtime_error(WithHResult("CStringUtilities::WriteToStream: Failed writing to stream. HRESULT=", hr));
}

_bstr_t CStringUtilities::ReadFromStream(IStream* stream)
{
    const CComPtr<IStream> held(stream);
    if (!held)
        throw std::invalid_argument("CStringUtilities::ReadFromStream: Stream is null");
    ULONG length = 0;
    HRESULT hr = ReadStreamBytes(held, &length, sizeof(length));
    // An empty text has nothing after its length, so the stream is left right behind those four
    // bytes.
    if (hr == S_OK && length == 0)
        return _bstr_t(L"");
    BSTR text = nullptr;
    if (hr == S_OK)
        hr = ReadStreamBSTR(held, length, &text);
    if (hr == E_OUTOFMEMORY)
        throw std::runtime_error("CStringUtilities::ReadFromStream: Out of memory");
    // ReadStreamBSTR leaves text null when it fails, so there is no string to free before
    // throwing.
    if (hr != S_OK)
        throw std::runtime_error(WithHResult("CStringUtilities::ReadFromStream: Failed reading from stream. HRESULT=", hr));
    // Passing false attaches the BSTR without a copy; the returned _bstr_t frees it.
    return _bstr_t(text, false);
}
