#include "FrameRegistration.h"

#include <oleauto.h>
#include <vector>

namespace frame {

std::wstring ExecutableFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    const size_t slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : folder.substr(0, slash);
}

std::wstring BuildRoot()
{
    const std::wstring folder = ExecutableFolder();
    const size_t slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : folder.substr(0, slash);
}

std::wstring DtmDllPath() { return BuildRoot() + L"\\device\\Tav2UrxBasicDTM.dll"; }

std::wstring GuiDllPath() { return BuildRoot() + L"\\gui\\Tav2UrxBasicDTMGUI.dll"; }

HRESULT RegisterTypeLibraryFile(const std::wstring& path, bool doRegister)
{
    ITypeLib* library = nullptr;
    HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
    if (FAILED(hr))
        return hr;
    if (doRegister) {
        hr = RegisterTypeLib(library, const_cast<OLECHAR*>(path.c_str()), nullptr);
    } else {
        TLIBATTR* attr = nullptr;
        hr = library->GetLibAttr(&attr);
        if (SUCCEEDED(hr)) {
            hr = UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid, attr->syskind);
            library->ReleaseTLibAttr(attr);
        }
    }
    library->Release();
    return hr;
}

HRESULT RegisterServer(const std::wstring& dllPath, bool doRegister)
{
    // As regsvr32 loads a server: the libraries it imports are found beside it.
    HMODULE module = LoadLibraryExW(dllPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module)
        return HRESULT_FROM_WIN32(GetLastError());
    typedef HRESULT(STDAPICALLTYPE * Entry)();
    auto entry = reinterpret_cast<Entry>(
        reinterpret_cast<void*>(GetProcAddress(module, doRegister ? "DllRegisterServer" : "DllUnregisterServer")));
    const HRESULT hr = entry ? entry() : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    FreeLibrary(module);
    return hr;
}

HRESULT RegisterAll(bool doRegister, std::wstring& failure)
{
    const std::wstring root = BuildRoot();
    const std::vector<std::wstring> typeLibraries = {root + L"\\idl\\Fdt100.tlb", root + L"\\idl\\Fdt100_v14.tlb"};
    // The satellites are installed registered, as a frame's set-up leaves them; the DTM's own
    // registration of them is for machines where that did not happen. The chart control the
    // screens host is an outside control, installed registered too.
    const std::vector<std::wstring> servers = {DtmDllPath(), GuiDllPath(), root + L"\\device\\YorlanSatellite_01.dll",
                                               root + L"\\device\\YorlanSatellite_02.dll",
                                               root + L"\\standins\\ChartControl.dll"};
    for (const auto& path : typeLibraries) {
        const HRESULT hr = RegisterTypeLibraryFile(path, doRegister);
        if (FAILED(hr)) {
            failure = path;
            return hr;
        }
    }
    for (const auto& path : servers) {
        const HRESULT hr = RegisterServer(path, doRegister);
        if (FAILED(hr)) {
            failure = path;
            return hr;
        }
    }
    return S_OK;
}

} // namespace frame
