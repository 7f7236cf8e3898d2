#pragma once
// Runs registry scripts: nested keys with default and named values, the NoRemove, ForceRemove
// and Delete flags and %NAME% replacements. Unregistering walks the same script and undoes it:
// plain keys are removed once their script children are gone (and only if nothing else is left
// in them), ForceRemove keys with everything below them, NoRemove keys never.
//
//   HKCR
//   {
//       NoRemove CLSID
//       {
//           ForceRemove {...} = s 'Name'
//           {
//               InprocServer32 = s '%MODULE%' { val ThreadingModel = s 'Apartment' }
//           }
//       }
//   }
#include <windows.h>
#include <map>
#include <string>

class CRegistrar {
public:
    void AddReplacement(const std::wstring& name, const std::wstring& value) { m_replacements[name] = value; }

    HRESULT StringRegister(const std::wstring& script) { return Run(script, true); }
    HRESULT StringUnregister(const std::wstring& script) { return Run(script, false); }
    // The script as resource type "REGISTRY" (ANSI text) of a module.
    HRESULT ResourceRegister(HINSTANCE module, UINT id);
    HRESULT ResourceUnregister(HINSTANCE module, UINT id);

private:
    HRESULT Run(const std::wstring& script, bool doRegister);
    HRESULT RunResource(HINSTANCE module, UINT id, bool doRegister);

    std::map<std::wstring, std::wstring> m_replacements;
};
