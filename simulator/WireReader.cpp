#include "simulator/WireReader.h"

#include <cstring>

namespace sim {

uint8_t CWireReader::Next()
{
    if (m_position >= m_bytes.size()) {
        m_short = true;
        return 0;
    }
    return m_bytes[m_position++];
}

void CWireReader::u16(uint16_t& value)
{
    const uint8_t high = Next();
    value = static_cast<uint16_t>((high << 8) | Next());
}

void CWireReader::s16(int16_t& value)
{
    uint16_t raw;
    u16(raw);
    value = static_cast<int16_t>(raw);
}

void CWireReader::u24(uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 3; ++i)
        value = (value << 8) | Next();
}

void CWireReader::u32(uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | Next();
}

void CWireReader::f32(float& value)
{
    uint32_t pattern;
    u32(pattern);
    std::memcpy(&value, &pattern, sizeof value);
}

void CWireReader::s16le(int16_t& value)
{
    const uint8_t low = Next();
    value = static_cast<int16_t>(low | (Next() << 8));
}

void CWireReader::bytes(uint8_t* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = Next();
}

void CWireReader::packed(char* text, int count)
{
    for (int i = 0; i + 3 < count; i += 4) {
        uint32_t bits = 0;
        for (int b = 0; b < 3; ++b)
            bits = (bits << 8) | Next();
        for (int c = 0; c < 4; ++c) {
            const uint8_t six = (bits >> (18 - 6 * c)) & 0x3F;
            text[i + c] = static_cast<char>(six >= 0x20 ? six : six | 0x40);
        }
    }
}

} // namespace sim
