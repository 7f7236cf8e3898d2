/*
 * Converts between device variables and command data bytes by walking a table of fields.
 * FileCommand fills the table through AddField, which checks each field against its row in
 * kEncodings, and this must happen before Pack or Unpack is called for that command. Pack then
 * appends each request field through the row's encoder, while Unpack first compares the data with
 * ResponseLength and then runs the decoders at increasing offsets. The field map holds pointers to
 * the variables, not values, so each walk uses their current content.
 */
#include "communication/HART/HART.h"

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

using Kind = HartVariable::Kind;
using Encoder = void (*)(const HartField& field, std::vector<uint8_t>& out);
using Decoder = void (*)(const HartField& field, const uint8_t* in);

// Integers go out most significant byte first; width 1 to 4.
template <int Width>
void EncodeInteger(const HartField& field, std::vector<uint8_t>& out)
{
    // Signed and unsigned variables share the 32-bit pattern; only the low bytes travel.
    const uint32_t* values = static_cast<const uint32_t*>(field.requestValue);
    // With Width 2 the value 0x1234 is shifted by 8 and then by 0, giving the bytes 12 34. Higher
    // bits are dropped silently: 0x11234 gives the same two bytes.
    for (int i = 0; i < field.count; ++i)
        for (int shift = (Width - 1) * 8; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(values[i] >> shift));
}

template <int Width, bool Signed>
void DecodeInteger(const HartField& field, const uint8_t* in)
{
    for (int i = 0; i < field.count; ++i, in += Width) {
        uint32_t value = 0;
        for (int b = 0; b < Width; ++b) {
            // The loop builds the value from its most significant byte, so little-endian input is
            // read backwards. The bytes 34 12 with the flag set are taken at index 1, then 0, and
            // give 0x1234.
            const int index = field.byteOrderFlag ? Width - 1 - b : b;
            value = (value << 8) | in[index];
        }
        if (Signed) {
            // Moves the wire sign bit up to bit 31 and shifts back, which copies it into the upper
            // bits. For one byte 0xFE, unused is 24, the shifted pattern is 0xFE000000 and the
            // result is -2.
            const int unused = 32 - Width * 8;
            int32_t extended = unused ? static_cast<int32_t>(value << unused) >> unused : static_cast<int32_t>(value);
            static_cast<int32_t*>(field.responseValue)[i] = extended;
        } else {
            static_cast<uint32_t*>(field.responseValue)[i] = value;
        }
    }
}

void EncodeFloat(const HartField& field, std::vector<uint8_t>& out)
{
    const float* values = static_cast<const float*>(field.requestValue);
    for (int i = 0; i < field.count; ++i) {
        uint32_t pattern;
        // memcpy takes the bit pattern without breaking the aliasing rules. 1.0f has the pattern
        // 0x3F800000 and goes out as 3F 80 00 00.
        std::memcpy(&pattern, &values[i], sizeof pattern);
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(pattern >> shift));
    }
}

void DecodeFloat(const HartField& field, const uint8_t* in)
{
    float* values = static_cast<float*>(field.responseValue);
    for (int i = 0; i < field.count; ++i, in += 4) {
        const uint32_t pattern = (uint32_t(in[0]) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | in[3];
        std::memcpy(&values[i], &pattern, sizeof pattern);
    }
}

void EncodeCopy(const HartField& field, std::vector<uint8_t>& out)
{
    // No byte is reordered here; byteLength already includes the element size, so two dates copy
    // six bytes.
    const uint8_t* bytes = static_cast<const uint8_t*>(field.requestValue);
    out.insert(out.end(), bytes, bytes + field.byteLength);
}

void DecodeCopy(const HartField& field, const uint8_t* in)
{
    std::memcpy(field.responseValue, in, field.byteLength);
}

// HART packed ASCII: four six-bit characters in three bytes.
void EncodePackedAscii(const HartField& field, std::vector<uint8_t>& out)
{
    const char* text = static_cast<const char*>(field.requestValue);
    // Each character keeps its low six bits. "ABCD" becomes 1, 2, 3, 4, the group 0x0420C4 and the
    // bytes 04 20 C4. Only 0x20 to 0x5F survive a round trip: a lower-case 'a' (0x61) is reduced
    // to 0x21 and comes back as '!'.
    for (int i = 0; i + 4 <= field.count; i += 4) {
        const uint32_t group = (uint32_t(text[i] & 0x3F) << 18) | (uint32_t(text[i + 1] & 0x3F) << 12) |
                               (uint32_t(text[i + 2] & 0x3F) << 6) | uint32_t(text[i + 3] & 0x3F);
        out.push_back(static_cast<uint8_t>(group >> 16));
        out.push_back(static_cast<uint8_t>(group >> 8));
        out.push_back(static_cast<uint8_t>(group));
    }
}

void DecodePackedAscii(const HartField& field, const uint8_t* in)
{
    char* text = static_cast<char*>(field.responseValue);
    // Exactly count characters are written and no terminating zero is added, so the text fills its
    // array to the end.
    for (int i = 0; i + 4 <= field.count; i += 4, in += 3) {
        const uint32_t group = (uint32_t(in[0]) << 16) | (uint32_t(in[1]) << 8) | in[2];
        for (int c = 0; c < 4; ++c) {
            const uint8_t six = (group >> (18 - 6 * c)) & 0x3F;
            // Six bits cannot hold 0x40..0x5F, so the values below 0x20 stand for those.
            text[i + c] = static_cast<char>(six < 0x20 ? six + 0x40 : six);
        }
    }
}

// Ties an encoding to the variable kind its codec functions cast to. AddField compares the kinds,
// which is what keeps the casts from void* valid; a new row must name the kind its functions
// really access.
struct EncodingRow {
    HartEncoding encoding;
    int wireBytes; // per element; packed ASCII takes three bytes for four characters
    Kind kind;
    Encoder encode; // null: the encoding only occurs in responses
    Decoder decode;
};

// clang-format off
const EncodingRow kEncodings[] = {
    // encoding                   wire  variable        encode                 decode
    {HartEncoding::U8,           1,    Kind::Unsigned, EncodeInteger<1>,      DecodeInteger<1, false>},
    {HartEncoding::S8,           1,    Kind::Signed,   EncodeInteger<1>,      DecodeInteger<1, true>},
    {HartEncoding::U16,          2,    Kind::Unsigned, EncodeInteger<2>,      DecodeInteger<2, false>},
    {HartEncoding::S16,          2,    Kind::Signed,   EncodeInteger<2>,      DecodeInteger<2, true>},
    {HartEncoding::S16LE,        2,    Kind::Signed,   nullptr,               DecodeInteger<2, true>},
    {HartEncoding::U24,          3,    Kind::Unsigned, EncodeInteger<3>,      DecodeInteger<3, false>},
    {HartEncoding::U32,          4,    Kind::Unsigned, nullptr,               DecodeInteger<4, false>},
    {HartEncoding::F32,          4,    Kind::Float,    EncodeFloat,           DecodeFloat},
    {HartEncoding::Date,         3,    Kind::Date,     EncodeCopy,            DecodeCopy},
    {HartEncoding::Bytes,        1,    Kind::Bytes,    EncodeCopy,            DecodeCopy},
    {HartEncoding::PackedAscii,  0,    Kind::Text,     EncodePackedAscii,     DecodePackedAscii},
};
// clang-format on

const EncodingRow& RowOf(HartEncoding encoding)
{
    for (const EncodingRow& row : kEncodings)
        if (row.encoding == encoding)
            return row;
    throw std::logic_error("HART encoding without a codec");
}

int ByteLength(const EncodingRow& row, int count)
{
    // Six bits per character: 8 characters take 6 bytes and 32 take 24. The row's wireBytes is 0
    // for packed ASCII and plays no part.
    return row.encoding == HartEncoding::PackedAscii ? count * 6 / 8 : count * row.wireBytes;
}

} // namespace

// The checks run once, when the table is built, because Pack and Unpack use the stored pointers,
// counts and encoders without testing them again.
void HART::AddField(HartEncoding encoding, HartDirection direction, HartVariable variable, int count)
{
    const EncodingRow& row = RowOf(encoding);
    if (variable.kind != row.kind)
        throw std::logic_error("HART field: the variable does not suit the encoding");
    if (count < 1 || count > variable.elements)
        throw std::logic_error("HART field: more elements than the variable holds");
    if (direction == HartDirection::Request && !row.encode)
        throw std::logic_error("HART field: a response-only encoding in a request");
    // Six characters would be counted as 6 * 6 / 8 = 4 bytes, while the encoder handles one full
    // group and writes 3, so every later field would be misplaced.
    if (encoding == HartEncoding::PackedAscii && count % 4 != 0)
        throw std::logic_error("HART field: packed ASCII comes in groups of four characters");

    const bool response = direction == HartDirection::Response;
    HartField field{};
    field.command = currentCommand;
    field.isResponse = response;
    // Just one of the two pointers is set, matching the direction that Pack and Unpack select by.
    field.requestValue = response ? nullptr : variable.address;
    field.responseValue = response ? variable.address : nullptr;
    field.count = count;
    field.byteLength = ByteLength(row, count);
    field.byteOrderFlag = encoding == HartEncoding::S16LE ? 1 : 0;
    field.encoding = encoding;
    // A multimap inserts behind the elements of an equal key, which keeps the wire order.
    GetFieldMap().emplace(currentCommand, field);
}

void HART::FileCommand(int command, std::initializer_list<HartFieldEntry> fields)
{
    // Must precede the AddField calls, which file under this number. Filing the same command twice
    // appends to its fields instead of replacing them.
    currentCommand = command;
    // The entry makes HasCommand true for the command, while its byteLength of 0 makes Pack,
    // Unpack and Length pass over it.
    if (fields.size() == 0) {
        HartField none{};
        none.command = command;
        none.encoding = HartEncoding::Bytes;
        GetFieldMap().emplace(command, none);
        return;
    }
    for (const HartFieldEntry& entry : fields)
        AddField(entry.encoding, entry.direction, entry.variable, entry.count < 0 ? entry.variable.elements : entry.count);
}

int HART::Pack(int command, uint8_t* buffer, int capacity) const
{
    std::vector<uint8_t> out;
    const auto range = GetFieldMap().equal_range(command);
    for (auto it = range.first; it != range.second; ++it) {
        const HartField& field = it->second;
        if (field.isResponse || field.byteLength <= 0)
            continue;
        // Stops instead of skipping, so the output is an unbroken start of the layout. With three
        // 2-byte fields and a capacity of 5, the first two are written and 4 is returned.
        if (static_cast<int>(out.size()) + field.byteLength > capacity)
            break;
        RowOf(field.encoding).encode(field, out);
    }
    // The buffer is touched only once all encoding is done, and not at all when there is nothing
    // to write, so it may then be null.
    if (!out.empty())
        std::memcpy(buffer, out.data(), out.size());
    return static_cast<int>(out.size());
}

int HART::Unpack(int command, const uint8_t* data, int length)
{
    // The one bounds check: the whole layout must be there before any field is decoded.
    const int needed = ResponseLength(command);
    // A command without response fields needs 0 bytes, so null data with length 0 is accepted and
    // 0 is returned; -1 is kept for refused data.
    if (length < needed || (needed > 0 && !data))
        return -1;
    int position = 0;
    const auto range = GetFieldMap().equal_range(command);
    for (auto it = range.first; it != range.second; ++it) {
        const HartField& field = it->second;
        if (!field.isResponse || field.byteLength <= 0)
            continue;
        // With a U8 field followed by an F32, the decoders start at offsets 0 and 1 and the result
        // is 5.
        RowOf(field.encoding).decode(field, data + position);
        position += field.byteLength;
    }
    return position;
}

// Counts the fields by the same test that Pack and Unpack use to pick them. The two must change
// together, since the bounds check in Unpack holds only while this sum equals the bytes its loop
// reads.
int HART::Length(int command, bool response) const
{
    int length = 0;
    const auto range = GetFieldMap().equal_range(command);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.isResponse == response && it->second.byteLength > 0)
            length += it->second.byteLength;
    return length;
}

int HART::RequestLength(int command) const
{
    return Length(command, false);
}

int HART::ResponseLength(int command) const
{
    return Length(command, true);
}
