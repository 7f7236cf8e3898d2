#pragma once
// Sets a Wine prefix (or a Windows machine) up as a frame installation does: the frame's FDT
// type library, then the DTM, its user interface and the outside libraries they expect.
#include <windows.h>
#include <string>

namespace frame {

// Folder of this executable; the build tree's binaries are found relative to it.
std::wstring ExecutableFolder();
// The build tree root (the executable's parent folder).
std::wstring BuildRoot();

// Registers (or unregisters) a type library file.
HRESULT RegisterTypeLibraryFile(const std::wstring& path, bool doRegister);
// Calls DllRegisterServer or DllUnregisterServer of an in-process server.
HRESULT RegisterServer(const std::wstring& dllPath, bool doRegister);

// The FDT type library in both versions, then every DLL of the build.
HRESULT RegisterAll(bool doRegister, std::wstring& failure);

std::wstring DtmDllPath();
std::wstring GuiDllPath();

} // namespace frame
