#include "foundation/TypeLibraryPins.h"

#include <oleauto.h>

#include <string>
#include <vector>

namespace {

bool ReadText(const std::wstring& key, const wchar_t* value, std::wstring& text)
{
    wchar_t buffer[MAX_PATH + 1];
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), value, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return false;
    buffer[MAX_PATH] = L'\0';
    text = buffer;
    return !text.empty();
}

// The file oleaut32 loads when it marshals the interface: the library and version named under
// the interface's key, and that version's 32- or 64-bit file.
bool RegisteredLibraryPath(REFIID iid, std::wstring& path)
{
    wchar_t iidText[40];
    if (StringFromGUID2(iid, iidText, 40) == 0)
        return false;
    const std::wstring interfaceKey = std::wstring(L"Interface\\") + iidText + L"\\TypeLib";
    std::wstring library, version;
    if (!ReadText(interfaceKey, nullptr, library) || !ReadText(interfaceKey, L"Version", version))
        return false;
    const std::wstring libraryKey = L"TypeLib\\" + library + L"\\" + version + L"\\0\\";
    return ReadText(libraryKey + (sizeof(void*) == 8 ? L"win64" : L"win32"), nullptr, path) ||
           (sizeof(void*) == 8 && ReadText(libraryKey + L"win32", nullptr, path));
}

} // namespace

void CTypeLibraryPins::HoldFor(std::initializer_list<const IID*> interfaces)
{
    try {
        Hold(interfaces);
    } catch (...) {
        // Out of memory: what was held stays held; the rest is marshalled as before.
    }
}

void CTypeLibraryPins::Hold(std::initializer_list<const IID*> interfaces)
{
    // Many interfaces share one library: each file is loaded once.
    std::vector<std::wstring> held;
    for (const IID* iid : interfaces) {
        std::wstring path;
        if (!iid || !RegisteredLibraryPath(*iid, path))
            continue;
        bool known = false;
        for (const std::wstring& heldPath : held)
            known = known || _wcsicmp(heldPath.c_str(), path.c_str()) == 0;
        if (known)
            continue;
        ITypeLib* library = nullptr;
        if (SUCCEEDED(LoadTypeLib(path.c_str(), &library)) && library) {
            // Never released: see the header.
            held.push_back(path);
        }
    }
}
