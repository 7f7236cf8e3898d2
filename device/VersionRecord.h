#pragma once
// The version record that the maker's version library fills for a module: the version text
// (zero-terminated UTF-16) from byte 2560 and the build date as six UTF-16 digits MMDDYY from byte
// 4102. The record is zeroed before the library is asked and read within its bounds only, so a
// library that fails or leaves the record unfilled gives empty texts, never stale memory.
#include <windows.h>
#include <comutil.h>

#include <array>

// Ordinal 2 of the version library: fills the record for the module at the path.
typedef BOOL(WINAPI* VersionRecordFiller)(void* record, const wchar_t* modulePath);

// The library the DTM was linked against; set once when the DTM library is loaded. Without one
// the record stays empty.
void SetVersionLibrary(VersionRecordFiller filler);
VersionRecordFiller GetVersionLibrary();

class CVersionRecord {
public:
    static constexpr size_t kSize = 4608;
    static constexpr size_t kVersionOffset = 2560;
    static constexpr size_t kDateOffset = 4102;
    static constexpr size_t kDateDigits = 6;

    CVersionRecord();

    // Zeroes the record and lets filler fill it; false when the library reports a failure.
    bool Read(VersionRecordFiller filler, const wchar_t* modulePath);
    // The version text up to its terminator or the start of the date, whichever comes first.
    _bstr_t GetVersion() const;
    // "20YY-MM-DD" from the six date digits; empty unless all six are digits.
    _bstr_t GetDate() const;
    // The raw record, for the library to write into.
    unsigned char* Data() { return m_bytes.data(); }

private:
    wchar_t CharAt(size_t offset) const;

    std::array<unsigned char, kSize> m_bytes;
};
