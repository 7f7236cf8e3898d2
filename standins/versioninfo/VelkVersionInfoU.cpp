// Stand-in of the maker's version library: ordinal 2 fills a caller's version record from the
// version resource of a module, ordinal 3 shows that module's version in a message box. The
// record's layout is the part the DTM relies on: the file version as a zero-terminated UTF-16 text
// from byte 2560 and the build date, six UTF-16 digits MMDDYY, from byte 4102.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const size_t kVersionOffset = 2560;
const size_t kDateOffset = 4102;
const size_t kDateDigits = 6;

// A string of the module's version resource (US English, Unicode); empty when there is none.
std::wstring VersionString(const wchar_t* modulePath, const wchar_t* name)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(modulePath, &ignored);
    if (size == 0)
        return std::wstring();
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(modulePath, 0, size, block.data()))
        return std::wstring();
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || !value || length == 0)
        return std::wstring();
    return std::wstring(static_cast<const wchar_t*>(value));
}

// UTF-16 little-endian, whatever the record's alignment.
void PutText(unsigned char* record, size_t offset, const std::wstring& text, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        record[offset + 2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
        record[offset + 2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
    }
}

} // namespace

// Ordinal 2. FALSE, with the record untouched, when the module has no version or no build date.
extern "C" BOOL WINAPI VelkGetVersionRecord(void* record, const wchar_t* modulePath)
{
    if (!record || !modulePath)
        return FALSE;
    const std::wstring version = VersionString(modulePath, L"FileVersion");
    const std::wstring date = VersionString(modulePath, L"BuildDate");
    if (version.empty() || date.size() != kDateDigits)
        return FALSE;
    unsigned char* bytes = static_cast<unsigned char*>(record);
    // The text and its terminator end before the date.
    const size_t room = (kDateOffset - kVersionOffset) / 2 - 1;
    const size_t count = version.size() < room ? version.size() : room;
    PutText(bytes, kVersionOffset, version, count);
    bytes[kVersionOffset + 2 * count] = 0;
    bytes[kVersionOffset + 2 * count + 1] = 0;
    PutText(bytes, kDateOffset, date, kDateDigits);
    return TRUE;
}

// Ordinal 3: the About box of the user interface.
extern "C" void WINAPI VelkShowAbout(const wchar_t* modulePath)
{
    if (!modulePath)
        return;
    const std::wstring version = VersionString(modulePath, L"FileVersion");
    const std::wstring text = L"Version " + (version.empty() ? std::wstring(L"unknown") : version);
    MessageBoxW(nullptr, text.c_str(), L"About", MB_OK | MB_ICONINFORMATION);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
