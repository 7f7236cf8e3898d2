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

// The error codes by name. 2402 has no text of its own: its description is the unknown-code text.
namespace ErrorCode {
enum : unsigned short {
    InvalidIndex = 513,
    StateMachine = 525,
    InvalidXml = 526,
    NotInitialized = 528,
    NotSupported = 531,
    InvalidCommunicationPointer = 542,
    ThreadCreation = 544,
    MissingAttribute = 545,
    InvalidCommunicationReference = 546,
    ComWrapper = 549,
    InvalidArgument = 551,
    Communication = 563,
    RequestDenied = 567,
    NoResponse = 568,
    SchemaVersion = 573,
    NoConnection = 578,
    ConnectionExists = 2402,
};
} // namespace ErrorCode
