#pragma once
// The built-in English descriptions of the framework's error codes.
#include <windows.h>
#include <comutil.h>

class CDefaultErrorTexts {
public:
    virtual ~CDefaultErrorTexts() = default;
    virtual void SetText(unsigned short code, const _bstr_t& text) = 0;
    virtual _bstr_t GetText(unsigned short code) const = 0;
};

// The process-wide table.
CDefaultErrorTexts* GetErrorTexts();

// The error codes by name.
namespace ErrorCode {
enum : unsigned short {
    InvalidIndex = 513,
};
} // namespace ErrorCode
