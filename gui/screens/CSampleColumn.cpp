#include "gui/screens/CSampleColumn.h"

#include <stdexcept>

void CSampleColumn::Append(std::wstring_view text)
{
    if (m_texts.size() + text.size() > UINT32_MAX)
        throw std::length_error("sample column too long");
    m_texts.append(text);
    m_ends.push_back(static_cast<uint32_t>(m_texts.size()));
}

std::wstring_view CSampleColumn::operator[](size_t i) const
{
    const size_t begin = i ? m_ends[i - 1] : 0;
    return std::wstring_view(m_texts.data() + begin, m_ends[i] - begin);
}

void CSampleColumn::Clear()
{
    std::wstring().swap(m_texts);
    std::vector<uint32_t>().swap(m_ends);
}

void CSampleColumn::Compact()
{
    m_texts.shrink_to_fit();
    m_ends.shrink_to_fit();
}

size_t CSampleColumn::StorageBytes() const
{
    // A string within its small buffer holds nothing on the heap.
    const size_t texts = m_texts.capacity() > std::wstring().capacity() ? (m_texts.capacity() + 1) * sizeof(wchar_t) : 0;
    return texts + m_ends.capacity() * sizeof(uint32_t);
}
