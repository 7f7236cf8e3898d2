// Out-of-line functions of the compiler's COM support classes (_bstr_t, _com_error), which mingw
// declares but ships no library for.
#include <windows.h>
#include <comdef.h>

namespace _com_util {

BSTR WINAPI ConvertStringToBSTR(const char* source)
{
    if (!source)
        return nullptr;
    const int length = MultiByteToWideChar(CP_ACP, 0, source, -1, nullptr, 0);
    if (length <= 0)
        return SysAllocString(L"");
    BSTR result = SysAllocStringLen(nullptr, length - 1);
    if (!result)
        _com_issue_error(E_OUTOFMEMORY);
    MultiByteToWideChar(CP_ACP, 0, source, -1, result, length);
    return result;
}

char* WINAPI ConvertBSTRToString(BSTR source)
{
    if (!source)
        return nullptr;
    const int length = WideCharToMultiByte(CP_ACP, 0, source, static_cast<int>(SysStringLen(source)) + 1,
                                           nullptr, 0, nullptr, nullptr);
    char* result = new char[length > 0 ? length : 1];
    result[0] = '\0';
    if (length > 0)
        WideCharToMultiByte(CP_ACP, 0, source, static_cast<int>(SysStringLen(source)) + 1, result, length,
                            nullptr, nullptr);
    return result;
}

} // namespace _com_util

void WINAPI _com_issue_errorex(HRESULT hr, IUnknown* source, REFIID iid)
{
    IErrorInfo* info = nullptr;
    if (source) {
        ISupportErrorInfo* support = nullptr;
        if (SUCCEEDED(source->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)))) {
            if (support->InterfaceSupportsErrorInfo(iid) == S_OK && GetErrorInfo(0, &info) != S_OK)
                info = nullptr;
            support->Release();
        }
    }
    _com_raise_error(hr, info);
}
