#pragma once
// The header of the persisted data set: a tag that marks the format, its version and the number
// of data-set objects that follow.
#include <windows.h>
#include <objidl.h>
#include <comutil.h>

class CStorageHeader {
public:
    CStorageHeader();
    virtual ~CStorageHeader();

    // Writes the current format (version 4) with the object count.
    void Write(IStream* stream);
    // A stream that does not begin with the tag is the old headerless format: version 0, read
    // from where it stood; the object count is then left as it was.
    void Read(IStream* stream);

    unsigned long GetVersion() const { return m_version; }
    unsigned long GetObjectCount() const { return m_objectCount; }
    void SetObjectCount(unsigned long count) { m_objectCount = count; }

    static const wchar_t* const Tag;
    static const unsigned long CurrentVersion = 4;

private:
    _bstr_t m_tag;
    unsigned long m_version;
    unsigned long m_objectCount;
};
