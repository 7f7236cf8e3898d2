#include "dtmbase/StorageHeader.h"

#include "foundation/StreamWrapper.h"

const wchar_t* const CStorageHeader::Tag = L"786733B6-1A38-4008-8279-35199C31106C";

CStorageHeader::CStorageHeader() : m_tag(Tag), m_version(CurrentVersion), m_objectCount(0) {}

CStorageHeader::~CStorageHeader() = default;

void CStorageHeader::Write(IStream* stream)
{
    m_version = CurrentVersion;
    CStreamWrapper wrapper(stream);
    wrapper.WriteString(m_tag);
    wrapper.WriteDWORD(m_version);
    wrapper.WriteDWORD(m_objectCount);
}

void CStorageHeader::Read(IStream* stream)
{
    CStreamWrapper wrapper(stream);
    wrapper.StoreSeekPointer();
    _bstr_t first;
    try {
        first = wrapper.ReadString();
    } catch (...) {
        // Not even a text: certainly no tag, so the headerless format.
    }
    if (first.length() == m_tag.length() && first.length() > 0 && wcscmp(first, m_tag) == 0) {
        m_version = wrapper.ReadDWORD();
        m_objectCount = wrapper.ReadDWORD();
    } else {
        m_version = 0;
        wrapper.RestoreSeekPointer();
    }
}
