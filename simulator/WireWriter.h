#pragma once
// The simulated device's writer of HART data bytes: big-endian numbers, floats by their bit
// pattern, HART packed ASCII. Kept apart from the DTM's codecs on purpose.
#include <cstdint>
#include <vector>

namespace sim {

class CWireWriter {
public:
    void u8(const uint8_t& value) { m_bytes.push_back(value); }
    void s8(const int8_t& value) { m_bytes.push_back(static_cast<uint8_t>(value)); }
    void u16(const uint16_t& value);
    void s16(const int16_t& value) { u16(static_cast<uint16_t>(value)); }
    void u24(const uint32_t& value);
    void u32(const uint32_t& value);
    void f32(const float& value);
    // The device's one little-endian form, used by its data blocks.
    void s16le(const int16_t& value);
    void bytes(const uint8_t* values, int count);
    // count characters (a multiple of four) as count * 3 / 4 bytes.
    void packed(const char* text, int count);

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

} // namespace sim
