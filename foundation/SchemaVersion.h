#pragma once
// A four-part version number as FDT documents carry it in their schemaVersion attributes.
#include <windows.h>
#include <comutil.h>

struct SchemaVersion {
    unsigned long major = 0;
    unsigned long minor = 0;
    unsigned long release = 0;
    unsigned long build = 0;

    void Clear();
    void Set(unsigned long newMajor, unsigned long newMinor, unsigned long newRelease, unsigned long newBuild);
    void Assign(const SchemaVersion& other);
    // The first non-zero difference (this minus the given), major first; 0 when equal.
    long Compare(unsigned long otherMajor, unsigned long otherMinor, unsigned long otherRelease,
                 unsigned long otherBuild) const;
    long CompareTo(const SchemaVersion& other) const;
    // "M.xyz": M is major; the digits after the last "." give minor, release and build, one
    // each. Failures are logged, never thrown; fields not reached keep their values.
    void Parse(const _bstr_t& text);
};
