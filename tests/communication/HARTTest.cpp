// The HART field engine: every encoding both ways against byte vectors, the wire order of a
// command's fields, and the refusals (short responses, faults of a table).
#include "communication/HART/HART.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using E = HartEncoding;

// A record whose commands a test files itself.
class TestRecord : public HART {
public:
    // Both overloads answer the same map, so each record carries its own table and tests do not
    // affect one another.
    const FieldMap& GetFieldMap() const override { return m_map; }
    FieldMap& GetFieldMap() override { return m_map; }
    // The entries refer to the caller's variables and do not copy their values: Unpack writes into
    // them and Pack reads them at the time of the call. They must therefore live as long as the
    // record is used.
    void File(int command, std::initializer_list<HartFieldEntry> fields) { FileCommand(command, fields); }
    using HART::AddField;

    // Returns just the bytes that Pack reports as written. The capacity must not exceed the 100
    // bytes of the local buffer.
    Bytes PackBytes(int command, int capacity = 100) const
    {
        uint8_t buffer[100] = {};
        // Pack runs while the arguments are evaluated, so the buffer is filled before the vector
        // copies from it.
        return Bytes(buffer, buffer + Pack(command, buffer, capacity));
    }
    // Passes on the number of bytes decoded, or -1 when the response is refused.
    int UnpackBytes(int command, const Bytes& data) { return Unpack(command, data.data(), static_cast<int>(data.size())); }

private:
    FieldMap m_map;
};

std::string Hex(const Bytes& bytes)
{
    std::string text;
    // Two hex digits, a space and the terminator fill the four characters exactly.
    char two[4];
    for (uint8_t b : bytes) {
        snprintf(two, sizeof two, "%02X ", b);
        text += two;
    }
    return text;
}

// The value is a long long so that one column holds both -32768 and 4294967294 unchanged.
struct IntegerCase {
    E encoding;
    Bytes wire;
    long long value;
    bool requestForm; // the encoding also encodes
};

// The rows cover sign bits, limits and byte order. FF 38 is 255 * 256 + 56 = 65336 as U16 and
// 65336 - 65536 = -200 as S16; S16LE reaches the same -200 from 38 FF. The rows marked false can
// only be decoded.
const IntegerCase kIntegerCases[] = {
    {E::U8, {0xFF}, 255, true},
    {E::U8, {0x00}, 0, true},
    {E::S8, {0xFF}, -1, true},
    {E::S8, {0x7F}, 127, true},
    {E::S8, {0x80}, -128, true},
    {E::U16, {0xFF, 0x38}, 65336, true},
    {E::U16, {0x01, 0x02}, 258, true},
    {E::S16, {0xFF, 0x38}, -200, true},
    {E::S16, {0x7F, 0xFF}, 32767, true},
    {E::S16, {0x80, 0x00}, -32768, true},
    {E::S16LE, {0x38, 0xFF}, -200, false},
    {E::S16LE, {0x10, 0x00}, 16, false},
    {E::U24, {0x01, 0x02, 0x03}, 66051, true},
    {E::U24, {0x12, 0x34, 0x56}, 1193046, true},
    {E::U24, {0xFF, 0xFF, 0xFF}, 16777215, true},
    {E::U32, {0x01, 0x02, 0x03, 0x04}, 16909060, false},
    {E::U32, {0xFF, 0xFF, 0xFF, 0xFE}, 4294967294LL, false},
};

// Decides which variable a case binds, since a table refuses a variable whose signedness does not
// match the encoding.
bool IsSigned(E encoding)
{
    return encoding == E::S8 || encoding == E::S16 || encoding == E::S16LE;
}

TEST(HARTTest, IntegerEncodingsBothWays)
{
    for (const IntegerCase& c : kIntegerCases) {
        SCOPED_TRACE(Hex(c.wire));
        TestRecord record;
        // All four bytes start out filled, so a decoder that wrote only the low byte would be
        // noticed: FF as U8 must give 255, not 0xDEADBEFF.
        uint32_t u = 0xDEADBEEF;
        int32_t s = 0x5A5A5A5A;
        if (IsSigned(c.encoding)) {
            // Command 1 decodes into the variable and command 2 encodes from the same one, so the
            // later PackBytes sends back the value that was just received.
            record.File(1, {HART::Response(c.encoding, s)});
            if (c.requestForm)
                record.File(2, {HART::Request(c.encoding, s)});
        } else {
            record.File(1, {HART::Response(c.encoding, u)});
            if (c.requestForm)
                record.File(2, {HART::Request(c.encoding, u)});
        }
        EXPECT_EQ(static_cast<int>(c.wire.size()), record.ResponseLength(1));
        EXPECT_EQ(static_cast<int>(c.wire.size()), record.UnpackBytes(1, c.wire));
        // Widening from the unsigned variable keeps FF FF FF FE at 4294967294 instead of turning
        // it into -2.
        const long long decoded = IsSigned(c.encoding) ? s : static_cast<long long>(u);
        EXPECT_EQ(c.value, decoded);
        if (c.requestForm) {
            EXPECT_EQ(c.wire, record.PackBytes(2));
        }
    }
}

TEST(HARTTest, FloatTravelsAsItsBitPatternMostSignificantFirst)
{
    TestRecord record;
    float value = 0;
    record.File(1, {HART::Response(E::F32, value)});
    record.File(2, {HART::Request(E::F32, value)});

    // 0x42C80000 has exponent 133 - 127 = 6 and significand 1.5625, which gives 1.5625 * 64 = 100.
    EXPECT_EQ(4, record.UnpackBytes(1, {0x42, 0xC8, 0x00, 0x00}));
    EXPECT_EQ(100.0f, value);
    EXPECT_EQ((Bytes{0x42, 0xC8, 0x00, 0x00}), record.PackBytes(2));

    value = -1.5f;
    EXPECT_EQ((Bytes{0xBF, 0xC0, 0x00, 0x00}), record.PackBytes(2));

    // A quiet NaN goes out with its pattern, not as a converted number.
    const uint32_t nanPattern = 0x7FC00001;
    std::memcpy(&value, &nanPattern, sizeof value);
    EXPECT_EQ((Bytes{0x7F, 0xC0, 0x00, 0x01}), record.PackBytes(2));
    // This pattern is negative infinity, another value that a numeric conversion could not carry.
    EXPECT_EQ(4, record.UnpackBytes(1, {0xFF, 0x80, 0x00, 0x00}));
    uint32_t back;
    // The bits are compared as an integer, so the check does not depend on floating-point
    // comparison.
    std::memcpy(&back, &value, sizeof back);
    EXPECT_EQ(0xFF800000u, back);
}

TEST(HARTTest, DateAndBytesAreCopiedAsTheyStand)
{
    TestRecord record;
    HartDate date = {};
    uint8_t bytes[5] = {};
    uint8_t one = 0;
    // The lengths follow from the variables: 3 bytes of date, 5 of the array and 1 for the single
    // byte, 9 together.
    record.File(1, {HART::Response(E::Date, date), HART::Response(E::Bytes, bytes), HART::Response(E::Bytes, one)});
    record.File(2, {HART::Request(E::Date, date), HART::Request(E::Bytes, bytes), HART::Request(E::Bytes, one)});

    // The zero among the array's bytes must not end the copy; the FF after it is checked below as
    // bytes[2].
    const Bytes wire = {26, 12, 126, 0xA0, 0x00, 0xFF, 0x20, 0x01, 0x21};
    EXPECT_EQ(9, record.ResponseLength(1));
    EXPECT_EQ(9, record.UnpackBytes(1, wire));
    EXPECT_EQ(26, date.bytes[0]);
    EXPECT_EQ(12, date.bytes[1]);
    EXPECT_EQ(126, date.bytes[2]);
    EXPECT_EQ(0xFF, bytes[2]);
    EXPECT_EQ(0x21, one);
    EXPECT_EQ(wire, record.PackBytes(2));
}

TEST(HARTTest, PackedAsciiBothWays)
{
    TestRecord record;
    char text[8];
    // Copies eight characters without a terminator, because the field fills the whole array.
    std::memcpy(text, "ABCD    ", 8);
    record.File(1, {HART::Request(E::PackedAscii, text)});
    record.File(2, {HART::Response(E::PackedAscii, text)});

    // Each character travels as its low six bits. A, B, C, D are 000001 000010 000011 000100,
    // which regroup into 04 20 C4; four spaces of 100000 become 82 08 20. Eight characters thus
    // take 6 bytes.
    const Bytes wire = {0x04, 0x20, 0xC4, 0x82, 0x08, 0x20};
    EXPECT_EQ(wire, record.PackBytes(1));

    // Overwrites the text first, so that the comparison cannot pass on what was there before
    // decoding.
    std::memset(text, 'x', 8);
    EXPECT_EQ(6, record.UnpackBytes(2, wire));
    EXPECT_EQ(std::string("ABCD    "), std::string(text, 8));

    // Six-bit values below 0x20 stand for 0x40..0x5F: zero bytes decode to '@'.
    EXPECT_EQ(6, record.UnpackBytes(2, Bytes(6, 0)));
    EXPECT_EQ(std::string(8, '@'), std::string(text, 8));

    // Digits and signs (0x20..0x3F) stand for themselves; a lower-case letter is not converted
    // and travels as its low six bits ('a' 0x61 as 0x21, which reads back as '!').
    std::memcpy(text, "0-9?a_ Z", 8);
    const Bytes packed = record.PackBytes(1);
    EXPECT_EQ(6, record.UnpackBytes(2, packed));
    EXPECT_EQ(std::string("0-9?!_ Z"), std::string(text, 8));
}

TEST(HARTTest, PackedAsciiOf32CharactersWritesNothingBeyondTheVariable)
{
    TestRecord record;
    // The eight characters beyond the 32 of the field are a guard area that shows any write past
    // its end.
    char text[40];
    std::memset(text, '#', sizeof text);
    record.File(12, {HART::Response(E::PackedAscii, text, 32)});
    // 32 characters of 6 bits are 192 bits, or 24 bytes.
    EXPECT_EQ(24, record.ResponseLength(12));

    EXPECT_EQ(24, record.UnpackBytes(12, Bytes(24, 0x82))); // 100000 100000 ... -> ' ' '(' ...
    for (int i = 32; i < 40; ++i)
        EXPECT_EQ('#', text[i]) << i;
    // The repeated 0x82 decodes to the four characters ' ', '(', 'J' and 'B' over and over, so any
    // '#' left here is a position that was not written.
    for (int i = 0; i < 32; ++i)
        EXPECT_NE('#', text[i]) << i;
}

TEST(HARTTest, ValuesBeyondTheWireWidthAreTruncatedToTheLowBits)
{
    TestRecord record;
    uint32_t address = 300;
    int32_t small = -200;
    // 300 is 0x012C, so U8 keeps 2C while U16 sends 01 2C; the low byte of -200 is 38. No error is
    // raised for the lost bits.
    record.File(6, {HART::Request(E::U8, address), HART::Request(E::S8, small), HART::Request(E::U16, address)});
    EXPECT_EQ((Bytes{0x2C, 0x38, 0x01, 0x2C}), record.PackBytes(6));
}

TEST(HARTTest, FieldsTravelInTableOrderAndEachDirectionSkipsTheOther)
{
    TestRecord record;
    uint32_t first = 0, second = 0, requestA = 0xA1, requestB = 0xB2, between = 0x77;
    // Requests and responses are interleaved on purpose: each direction has to pick out its own
    // fields and still keep their order.
    record.File(5, {HART::Request(E::U8, requestA), HART::Response(E::U8, first), HART::Request(E::U8, requestB),
                    HART::Response(E::U8, between), HART::Response(E::U8, second)});
    between = 0;

    EXPECT_EQ((Bytes{0xA1, 0xB2}), record.PackBytes(5));
    // The three bytes go to first, between and second in table order, not in the order in which
    // the variables were declared.
    EXPECT_EQ(3, record.UnpackBytes(5, {0x01, 0x02, 0x03}));
    EXPECT_EQ(1u, first);
    EXPECT_EQ(2u, between);
    EXPECT_EQ(3u, second);
    // Decoding must leave the request variables alone, even those that stand between response
    // fields.
    EXPECT_EQ(0xA1u, requestA);
    EXPECT_EQ(2, record.RequestLength(5));
    EXPECT_EQ(3, record.ResponseLength(5));
}

TEST(HARTTest, CommandWithoutDataOrNotFiledMovesNoBytes)
{
    TestRecord record;
    // An empty field list still files the command, and HasCommand is what tells it from one that
    // was never filed.
    record.File(38, {});
    EXPECT_TRUE(record.HasCommand(38));
    EXPECT_FALSE(record.HasCommand(7));
    for (int command : {38, 7}) {
        EXPECT_TRUE(record.PackBytes(command).empty()) << command;
        EXPECT_EQ(0, record.UnpackBytes(command, {})) << command;
        // Without a layout, surplus data is no error: the answer is 0, not the -1 of a short
        // response.
        EXPECT_EQ(0, record.UnpackBytes(command, {1, 2, 3})) << command;
        EXPECT_EQ(0, record.RequestLength(command));
        EXPECT_EQ(0, record.ResponseLength(command));
    }
}

TEST(HARTTest, ShortResponseIsRefusedWholeAndLongerOneDecodesItsLayout)
{
    TestRecord record;
    uint32_t a = 11, b = 22;
    record.File(1, {HART::Response(E::U8, a), HART::Response(E::U16, b)});

    // Two bytes would be enough for a, but the layout needs 1 + 2 = 3. The length is checked
    // before anything is decoded, so a and b keep 11 and 22 and no response is half applied.
    EXPECT_EQ(-1, record.UnpackBytes(1, {0x01, 0x02}));
    EXPECT_EQ(-1, record.UnpackBytes(1, {}));
    // A null pointer is refused even though the stated length would suffice.
    EXPECT_EQ(-1, record.Unpack(1, nullptr, 3));
    EXPECT_EQ(11u, a);
    EXPECT_EQ(22u, b);

    // The result is the length of the layout, 3, and not the 4 bytes that arrived; the extra byte
    // is ignored.
    EXPECT_EQ(3, record.UnpackBytes(1, {0x01, 0x02, 0x03, 0x04}));
    EXPECT_EQ(1u, a);
    EXPECT_EQ(0x0203u, b);
}

TEST(HARTTest, EncodingStopsBeforeAFieldPastTheCapacity)
{
    TestRecord record;
    uint32_t a = 1, b = 0x0203;
    record.File(1, {HART::Request(E::U8, a), HART::Request(E::U16, b)});
    // After the first field one byte of room is left and U16 needs two, so it is omitted whole
    // instead of being cut in half. The shorter count is the sign of it; nothing is thrown.
    EXPECT_EQ((Bytes{0x01}), record.PackBytes(1, 2));
    EXPECT_EQ((Bytes{0x01, 0x02, 0x03}), record.PackBytes(1, 3));
    EXPECT_TRUE(record.PackBytes(1, 0).empty());
}

TEST(HARTTest, FaultsOfATableAreRefusedWhenItIsBuilt)
{
    TestRecord record;
    uint32_t u = 0;
    int32_t s = 0;
    float f = 0;
    char text[8] = {};
    uint8_t bytes[2] = {};
    // The encoding has to fit the variable's type: signed with signed, unsigned with unsigned, and
    // no integer encoding for a float.
    EXPECT_THROW(record.File(1, {HART::Response(E::S16, u)}), std::logic_error);
    EXPECT_THROW(record.File(1, {HART::Response(E::U16, s)}), std::logic_error);
    EXPECT_THROW(record.File(1, {HART::Response(E::U32, f)}), std::logic_error);
    // S16LE and U32 exist for responses only, so filing them as requests is refused although the
    // variable types match.
    EXPECT_THROW(record.File(1, {HART::Request(E::S16LE, s)}), std::logic_error);
    EXPECT_THROW(record.File(1, {HART::Request(E::U32, u)}), std::logic_error);
    // The stated length of 3 would reach past the two-byte array.
    EXPECT_THROW(record.File(1, {HART::Response(E::Bytes, bytes, 3)}), std::logic_error);
    // Six characters would be 36 bits, which is no whole number of bytes.
    EXPECT_THROW(record.File(1, {HART::Response(E::PackedAscii, text, 6)}), std::logic_error);
    EXPECT_THROW(record.File(1, {HART::Response(E::Date, bytes)}), std::logic_error);
    // Every attempt used command 1, so a single refused table that was filed nevertheless would
    // show here.
    EXPECT_FALSE(record.HasCommand(1));
}

} // namespace
