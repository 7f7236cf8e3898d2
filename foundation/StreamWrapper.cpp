/*
 * Wraps one IStream so that callers get typed values and exceptions instead of HRESULTs. DWORDs
 * are handled here, texts go through CStringUtilities and variants through the variant stream
 * functions; all of them move the same stream position, so values must be read in the order they
 * were written. StoreSeekPointer and FindInitialReadPosition set the remembered position that
 * RestoreSeekPointer returns to. Failed DWORD, variant and seek operations raise CBaseException
 * with the HRESULT as detail, while failed text transfers keep the standard exceptions of
 * CStringUtilities.
 */
#include "foundation/StreamWrapper.h"

#include "foundation/BaseException.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/SourceLocation.h"
#include "foundation/StreamReading.h"
#include "foundation/StringUtilities.h"
#include "foundation/VariantStream.h"
#include "foundation/Logger.h"

#include <cwchar>

namespace {

const _bstr_t NoDetails(L"");

_bstr_t HResultText(HRESULT hr)
{
    wchar_t text[32];
    // Signed decimal, so a read cut short by the end of the stream shows as 1 (S_FALSE) and E_FAIL
    // as -2147467259.
    swprintf(text, 32, L"%ld", static_cast<long>(hr));
    return text;
}

[[noreturn]] void ThrowStreamError(const CodeSite& site, HRESULT hr)
{
    throw CBaseException(site, ErrorCode::StreamError, HResultText(hr));
}

LARGE_INTEGER Offset(LONGLONG value)
{
    LARGE_INTEGER offset;
    offset.QuadPart = value;
    return offset;
}

void LogWarning(const CodeSite& site, const wchar_t* text)
{
    GetLogger()->Log(LOG_LEVEL_WARNING, L"", site, text, L"");
}

} // namespace

CStreamWrapper::CStreamWrapper(IStream* stream) : m_stream(stream) {}

CStreamWrapper::~CStreamWrapper() = default;

// Callers pass their own name and line, so the error points at the operation that was tried and
// not at this helper. The returned pointer carries no reference of its own; m_stream keeps the
// stream alive.
IStream* CStreamWrapper::RequireStream(const wchar_t* function, int line) const
{
    if (!m_stream)
        throw CBaseException(FormatSourceLocation(function, _bstr_t(__FILE__), line), ErrorCode::NotInitialized, NoDetails);
    return m_stream;
}

DWORD CStreamWrapper::ReadDWORD()
{
    IStream* stream = RequireStream(L"CStreamWrapper::ReadDWORD", __LINE__);
    DWORD value = 0;
    const HRESULT hr = ReadStreamBytes(stream, &value, sizeof(value));
    // S_FALSE must count as a failure: with only 3 bytes left, value would be partly filled.
    if (hr != S_OK)
        ThrowStreamError(CODE_SITE(L"CStreamWrapper::ReadDWORD"), hr);
    return value;
}

void CStreamWrapper::WriteDWORD(DWORD value)
{
    IStream* stream = RequireStream(L"CStreamWrapper::WriteDWORD", __LINE__);
    const HRESULT hr = stream->Write(&value, sizeof(value), nullptr);
    if (hr != S_OK)
        ThrowStreamError(CODE_SITE(L"CStreamWrapper::WriteDWORD"), hr);
}

_bstr_t CStreamWrapper::ReadString()
{
    return CStringUtilities::ReadFromStream(RequireStream(L"CStreamWrapper::ReadString", __LINE__));
}

void CStreamWrapper::WriteString(const _bstr_t& text)
{
    CStringUtilities::WriteToStream(text, RequireStream(L"CStreamWrapper::WriteString", __LINE__));
}

_variant_t CStreamWrapper::ReadVariant()
{
    VARIANT value;
    const HRESULT hr = ReadVariantFromStream(m_stream, &value);
    // FAILED is enough here because ReadVariantFromStream turns the S_FALSE of a short read into
    // E_FAIL.
    if (FAILED(hr))
        ThrowStreamError(CODE_SITE(L"CStreamWrapper::ReadVariant"), hr);
    // Passing false moves the contents into the _variant_t without a copy, so value must not be
    // cleared here.
    return _variant_t(value, false);
}

void CStreamWrapper::WriteVariant(const VARIANT& value)
{
    const HRESULT hr = WriteVariantToStream(m_stream, value);
    if (FAILED(hr))
        ThrowStreamError(CODE_SITE(L"CStreamWrapper::WriteVariant"), hr);
}

void CStreamWrapper::StoreSeekPointer()
{
    IStream* stream = RequireStream(L"CStreamWrapper::StoreSeekPointer", __LINE__);
    ULARGE_INTEGER position{};
    // Moving by 0 from the current place changes nothing and only reports the position.
    const HRESULT hr = stream->Seek(Offset(0), STREAM_SEEK_CUR, &position);
    if (hr != S_OK)
        ThrowStreamError(CODE_SITE(L"CStreamWrapper::StoreSeekPointer"), hr);
    m_seekPosition = position.QuadPart;
}

void CStreamWrapper::RestoreSeekPointer()
{
    IStream* stream = RequireStream(L"CStreamWrapper::RestoreSeekPointer", __LINE__);
    // If no position was stored before, m_seekPosition is still 0 and this rewinds to the start.
    const HRESULT hr = stream->Seek(Offset(static_cast<LONGLONG>(m_seekPosition)), STREAM_SEEK_SET, nullptr);
    if (hr != S_OK)
        ThrowStreamError(CODE_SITE(L"CStreamWrapper::RestoreSeekPointer"), hr);
}

// With a stream of 120 bytes, position 120 is moved to 0, position 40 stays 40 and is remembered,
// and position 0 returns at once. Only the middle case changes m_seekPosition.
void CStreamWrapper::FindInitialReadPosition()
{
    IStream* stream = RequireStream(L"CStreamWrapper::FindInitialReadPosition", __LINE__);
    ULARGE_INTEGER current{};
    HRESULT hr = stream->Seek(Offset(0), STREAM_SEEK_CUR, &current);
    if (hr != S_OK)
        ThrowStreamError(CODE_SITE(L"CStreamWrapper::FindInitialReadPosition"), hr);
    if (current.QuadPart == 0)
        return;

    LogWarning(CODE_SITE(L"CStreamWrapper::FindInitialReadPosition"), L"Stream pointer is not 0!");
    ULARGE_INTEGER end{};
    // The end is found by actually moving there, so both paths below have to set the position
    // again before reading can begin.
    hr = stream->Seek(Offset(0), STREAM_SEEK_END, &end);
    if (hr != S_OK)
        ThrowStreamError(CODE_SITE(L"CStreamWrapper::FindInitialReadPosition"), hr);

    if (current.QuadPart == end.QuadPart) {
        // A stream just written is handed over at its end; its data set starts at 0.
        LogWarning(CODE_SITE(L"CStreamWrapper::FindInitialReadPosition"),
                   L"Stream pointer was at the end of the stream. Set pointer to 0!");
        hr = stream->Seek(Offset(0), STREAM_SEEK_SET, nullptr);
        if (hr != S_OK)
            ThrowStreamError(CODE_SITE(L"CStreamWrapper::FindInitialReadPosition"), hr);
        return;
    }

    // Undoes the move to the end that the comparison needed.
    hr = stream->Seek(Offset(static_cast<LONGLONG>(current.QuadPart)), STREAM_SEEK_SET, nullptr);
    if (hr != S_OK)
        ThrowStreamError(CODE_SITE(L"CStreamWrapper::FindInitialReadPosition"), hr);
    m_seekPosition = current.QuadPart;
}

CComPtr<IStream> CStreamWrapper::CreateMemoryStream()
{
    CComPtr<IStream> stream;
    // TRUE makes the stream free its global memory when the last reference to it goes.
    const HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
    if (FAILED(hr) || !stream)
        throw CBaseException(CODE_SITE(L"CStreamWrapper::CreateMemoryStream"), ErrorCode::ComObjectCreation, L"IStream");
    return stream;
}

// A null stream raises _com_error here, not CBaseException. Whoever wants to read after measuring
// must seek back first.
DWORD GetStreamSize(IStream* stream)
{
    if (!stream)
        _com_issue_error(E_POINTER);
    ULARGE_INTEGER end{};
    // Only memory streams made by the caller are measured; a failed seek leaves 0.
    stream->Seek(Offset(0), STREAM_SEEK_END, &end);
    return end.LowPart;
}
