#pragma once
// What the module's parts ask of the DLL's module, without its object map: the lock count and
// the file of the live module. Defined with the module (ComModule.cpp); the class factory and the
// type information include only this, so that the module can include them.
#include <windows.h>

#include <optional>
#include <string>

// Every live object and server lock counts; DllCanUnloadNow answers from it.
LONG ComModuleLock();
LONG ComModuleUnlock();
LONG ComModuleLockCount();
// The path of the live module's file; nothing while no module exists.
std::optional<std::wstring> LiveComModulePath();
