#pragma once
// Raised by CXFile for every failing system call: the Windows error code and its system text.
#include "gui/screens/CXException.h"

#include <windows.h>

class CXFileException : public CXException {
public:
    CXFileException(DWORD error, const _bstr_t& message) : CXException(static_cast<int>(error), message) {}
    // The exception for a failed call, with the system's language-neutral text of error.
    static CXFileException FromError(DWORD error);

    virtual int GetCause() const { return m_cause; }
    virtual _bstr_t GetErrorMessage() const { return m_message; }
};
