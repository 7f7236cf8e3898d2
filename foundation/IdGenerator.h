#pragma once
// Process-wide numeric ids and GUID texts.
#include <windows.h>
#include <comutil.h>

class CIdGenerator {
public:
    virtual ~CIdGenerator() = default;

    // The next id: the first of a process is 2; after 0xFFFFFFFF the counter wraps to 0 (logged)
    // and the next id is 1.
    static unsigned long GetId();
    // A new GUID as lower-case text without braces; empty when it cannot be formatted.
    static _bstr_t NewGuidString();
    // Puts the counter at a given value, so that the wrap can be exercised.
    static void SetCounter(unsigned long value);
};
