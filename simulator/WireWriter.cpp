#include "simulator/WireWriter.h"

#include <cstring>

namespace sim {

void CWireWriter::u16(const uint16_t& value)
{
    m_bytes.push_back(static_cast<uint8_t>(value >> 8));
    m_bytes.push_back(static_cast<uint8_t>(value));
}

void CWireWriter::u24(const uint32_t& value)
{
    m_bytes.push_back(static_cast<uint8_t>(value >> 16));
    m_bytes.push_back(static_cast<uint8_t>(value >> 8));
    m_bytes.push_back(static_cast<uint8_t>(value));
}

void CWireWriter::u32(const uint32_t& value)
{
    u16(static_cast<uint16_t>(value >> 16));
    u16(static_cast<uint16_t>(value));
}

void CWireWriter::f32(const float& value)
{
    uint32_t pattern;
    std::memcpy(&pattern, &value, sizeof pattern);
    u32(pattern);
}

void CWireWriter::s16le(const int16_t& value)
{
    const uint16_t raw = static_cast<uint16_t>(value);
    m_bytes.push_back(static_cast<uint8_t>(raw));
    m_bytes.push_back(static_cast<uint8_t>(raw >> 8));
}

void CWireWriter::bytes(const uint8_t* values, int count)
{
    m_bytes.insert(m_bytes.end(), values, values + count);
}

void CWireWriter::packed(const char* text, int count)
{
    for (int i = 0; i + 3 < count; i += 4) {
        uint32_t bits = 0;
        for (int c = 0; c < 4; ++c)
            bits = (bits << 6) | (static_cast<uint8_t>(text[i + c]) & 0x3Fu);
        m_bytes.push_back(static_cast<uint8_t>(bits >> 16));
        m_bytes.push_back(static_cast<uint8_t>(bits >> 8));
        m_bytes.push_back(static_cast<uint8_t>(bits));
    }
}

} // namespace sim
