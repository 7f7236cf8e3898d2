#pragma once
// One device request for the device worker: a request code and its argument text.
#include <comutil.h>

class CommandRequest {
public:
    CommandRequest(long code, const _bstr_t& argument) : m_code(code), m_argument(argument) {}
    virtual ~CommandRequest() = default;

    long m_code;
    _bstr_t m_argument;
};
