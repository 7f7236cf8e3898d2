#pragma once
// The simulated device's reader of HART request bytes, the counterpart of CWireWriter. Reading
// past the end yields zeros and marks the reader short; the device checks request lengths first.
#include <cstdint>
#include <vector>

namespace sim {

class CWireReader {
public:
    explicit CWireReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}

    void u8(uint8_t& value) { value = Next(); }
    void s8(int8_t& value) { value = static_cast<int8_t>(Next()); }
    void u16(uint16_t& value);
    void s16(int16_t& value);
    void u24(uint32_t& value);
    void u32(uint32_t& value);
    void f32(float& value);
    void s16le(int16_t& value);
    void bytes(uint8_t* values, int count);
    void packed(char* text, int count);

    bool Short() const { return m_short; }

private:
    uint8_t Next();

    const std::vector<uint8_t>& m_bytes;
    size_t m_position = 0;
    bool m_short = false;
};

} // namespace sim
