#include "gui/screens/CXFileException.h"

#include <string>

CXFileException CXFileException::FromError(DWORD error)
{
    wchar_t* text = nullptr;
    DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                        FORMAT_MESSAGE_IGNORE_INSERTS,
                                    nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                    reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    _bstr_t message;
    if (length && text) {
        // The system ends its texts with a line break, which a message box need not show.
        while (length && (text[length - 1] == L'\n' || text[length - 1] == L'\r'))
            --length;
        message = _bstr_t(std::wstring(text, length).c_str());
    }
    if (text)
        ::LocalFree(text);
    return CXFileException(error, message);
}
