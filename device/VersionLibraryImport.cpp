// The maker's version library, imported by ordinal (the library exports no names).
#include "device/VersionRecord.h"

extern "C" __declspec(dllimport) BOOL WINAPI VelkGetVersionRecord(void* record, const wchar_t* modulePath);

namespace {

const bool g_versionLibrarySet = (SetVersionLibrary(&VelkGetVersionRecord), true);

} // namespace
