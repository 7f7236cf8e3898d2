#include "device/VersionRecord.h"

#include <cstring>
#include <string>

namespace {

VersionRecordFiller g_versionLibrary = nullptr;

} // namespace

void SetVersionLibrary(VersionRecordFiller filler) { g_versionLibrary = filler; }

VersionRecordFiller GetVersionLibrary() { return g_versionLibrary; }

CVersionRecord::CVersionRecord() { m_bytes.fill(0); }

bool CVersionRecord::Read(VersionRecordFiller filler, const wchar_t* modulePath)
{
    m_bytes.fill(0);
    if (!filler)
        return false;
    return filler(m_bytes.data(), modulePath) != FALSE;
}

wchar_t CVersionRecord::CharAt(size_t offset) const
{
    // The record holds UTF-16 little-endian wherever it lies: no aligned cast into it.
    return static_cast<wchar_t>(m_bytes[offset] | (m_bytes[offset + 1] << 8));
}

_bstr_t CVersionRecord::GetVersion() const
{
    std::wstring text;
    for (size_t offset = kVersionOffset; offset + 1 < kDateOffset; offset += 2) {
        const wchar_t c = CharAt(offset);
        if (c == L'\0')
            break;
        text.push_back(c);
    }
    return _bstr_t(text.c_str());
}

_bstr_t CVersionRecord::GetDate() const
{
    wchar_t digits[kDateDigits];
    for (size_t i = 0; i < kDateDigits; ++i) {
        digits[i] = CharAt(kDateOffset + 2 * i);
        if (digits[i] < L'0' || digits[i] > L'9')
            return _bstr_t(L"");
    }
    // MMDDYY becomes 20YY-MM-DD.
    const wchar_t date[] = {L'2', L'0', digits[4], digits[5], L'-', digits[0], digits[1], L'-', digits[2], digits[3], L'\0'};
    return _bstr_t(date);
}
