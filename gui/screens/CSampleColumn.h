#pragma once
// One column of a signature record's sample rows: the texts exactly as the file has them, all in
// one buffer with the end of each, so that a record of a million rows costs some bytes a sample
// instead of an allocation a sample.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CSampleColumn {
public:
    void Append(std::wstring_view text);
    size_t size() const { return m_ends.size(); }
    bool empty() const { return m_ends.empty(); }
    // The i-th text; valid until the column changes.
    std::wstring_view operator[](size_t i) const;
    void Clear();
    // Gives back what the buffers reserved beyond the texts.
    void Compact();
    // The bytes the column holds on the heap, reserve included.
    size_t StorageBytes() const;

private:
    std::wstring m_texts;
    std::vector<uint32_t> m_ends;
};
