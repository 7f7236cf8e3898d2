#include "foundation/Repository.h"

#include "foundation/StreamWrapper.h"

#include <stdexcept>

bool CRepository::KeyLess::operator()(const _bstr_t& a, const _bstr_t& b) const
{
    // A null key sorts before every other key, the empty text included.
    const wchar_t* left = a;
    const wchar_t* right = b;
    if (!left || !right)
        return !left && right;
    const UINT leftLength = a.length();
    const UINT rightLength = b.length();
    const UINT common = leftLength < rightLength ? leftLength : rightLength;
    for (UINT i = 0; i < common; ++i) {
        const unsigned short l = left[i];
        const unsigned short r = right[i];
        if (l != r)
            return l < r;
    }
    return leftLength < rightLength;
}

void CRepository::SetValue(const _bstr_t& key, const VARIANT& value)
{
    _variant_t copy(value);
    m_values[key] = std::move(copy);
    m_dirty = true;
}

_variant_t CRepository::GetValue(const _bstr_t& key)
{
    const auto found = m_values.find(key);
    if (found == m_values.end())
        throw std::runtime_error("CRepository: Item not found");
    return _variant_t(found->second);
}

void CRepository::Save(CStreamWrapper& stream)
{
    stream.WriteDWORD(static_cast<DWORD>(m_values.size()));
    for (const auto& entry : m_values) {
        stream.WriteString(entry.first);
        stream.WriteVariant(entry.second);
    }
}

void CRepository::Load(CStreamWrapper& stream)
{
    // The count is not trusted for anything but the loop: every entry is read from the stream,
    // so a corrupt count ends in a stream error at the stream's end.
    const DWORD count = stream.ReadDWORD();
    for (DWORD i = 0; i < count; ++i) {
        const _bstr_t key = stream.ReadString();
        const _variant_t value = stream.ReadVariant();
        SetValue(key, value);
    }
    m_dirty = false;
}

bool CRepository::IsDirty()
{
    return m_dirty;
}

void CRepository::ClearDirty()
{
    m_dirty = false;
}
