#pragma once
// The failure of a file operation, raised as an object: a cause and the system's text for it.
#include <comutil.h>

class CXException {
public:
    CXException(int cause, const _bstr_t& message) : m_cause(cause), m_message(message) {}
    virtual ~CXException() = default;

protected:
    int m_cause;
    _bstr_t m_message;
};
