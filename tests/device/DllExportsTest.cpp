// The export tables of both servers, as the loader reads them: the COM entry points, and in the
// DTM's DLL the exception class that code outside it may derive from.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

#include "TestSupport.h"

namespace {

const std::set<std::string> kComEntryPoints = {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                               "DllUnregisterServer"};

// The constructors, assignment, destructors, virtual table and type information of the class.
const std::set<std::string> kExceptionAdapter = {
    "_ZN21IBaseExceptionAdapterC1Ev",    "_ZN21IBaseExceptionAdapterC2Ev",  "_ZN21IBaseExceptionAdapterC1ERKS_",
    "_ZN21IBaseExceptionAdapterC2ERKS_", "_ZN21IBaseExceptionAdapteraSERKS_", "_ZN21IBaseExceptionAdapterD0Ev",
    "_ZN21IBaseExceptionAdapterD1Ev",    "_ZN21IBaseExceptionAdapterD2Ev",  "_ZTV21IBaseExceptionAdapter",
    "_ZTI21IBaseExceptionAdapter",
};

// The names in the export directory of a loaded module.
std::set<std::string> ExportedNames(HMODULE module)
{
    const BYTE* base = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    std::set<std::string> names;
    if (entry.VirtualAddress == 0)
        return names;
    const auto* directory = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    const auto* nameOffsets = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
    for (DWORD i = 0; i < directory->NumberOfNames; ++i)
        names.insert(reinterpret_cast<const char*>(base + nameOffsets[i]));
    return names;
}

TEST(DllExports, TheDtmExportsTheComEntryPointsAndTheExceptionAdapterClass)
{
    // As COM loads a server: the libraries it imports are found beside it.
    HMODULE dll = LoadLibraryExW(testsupport::BuildPath(L"device\\Tav2UrxBasicDTM.dll").c_str(), nullptr,
                                 LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(nullptr, dll);
    std::set<std::string> expected = kComEntryPoints;
    expected.insert(kExceptionAdapter.begin(), kExceptionAdapter.end());
    EXPECT_EQ(expected, ExportedNames(dll));
    // Resolvable, as an importing module's loader resolves them.
    for (const std::string& name : expected)
        EXPECT_NE(nullptr, reinterpret_cast<void*>(GetProcAddress(dll, name.c_str()))) << name;
    FreeLibrary(dll);
}

TEST(DllExports, TheControlsDllExportsOnlyTheComEntryPoints)
{
    HMODULE dll = LoadLibraryW(testsupport::BuildPath(L"gui\\Tav2UrxBasicDTMGUI.dll").c_str());
    ASSERT_NE(nullptr, dll);
    EXPECT_EQ(kComEntryPoints, ExportedNames(dll));
    FreeLibrary(dll);
}

} // namespace
