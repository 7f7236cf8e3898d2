// The device's HART command table: every command with its request and response length, and the
// samples of the device's layouts decoded and encoded through the record's own variables.
#include "device/UrxDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Pack returns the number of bytes it wrote, which becomes the length of the result; an unknown
// command gives an empty one. The buffer of 100 bytes leaves ample room, as the longest request in
// the table below has 35.
Bytes PackBytes(const CUrxDevice& device, int command)
{
    uint8_t buffer[100] = {};
    return Bytes(buffer, buffer + device.Pack(command, buffer, 100));
}

// Returns the number of bytes Unpack decoded, which the tests compare with the response length of
// the command.
int UnpackBytes(CUrxDevice& device, int command, const Bytes& data)
{
    return device.Unpack(command, data.data(), static_cast<int>(data.size()));
}

// Lengths count data bytes only, and 0 means that the command carries no data in that direction.
struct Layout {
    int command;
    int request;
    int response;
};

// The data lengths of every command of the device, request and response.
const Layout kLayouts[] = {
    {0, 0, 12},    {3, 0, 24},    {6, 1, 0},     {12, 0, 24},   {13, 0, 21},   {16, 0, 3},    {17, 24, 0},
    {18, 21, 0},   {19, 3, 0},    {38, 0, 0},    {42, 0, 0},    {105, 0, 6},   {108, 1, 0},   {109, 1, 0},
    {131, 1, 26},  {134, 13, 0},  {135, 2, 0},   {136, 0, 32},  {137, 0, 13},  {138, 1, 0},   {141, 0, 20},
    {142, 0, 4},   {143, 0, 6},   {146, 0, 30},  {154, 0, 9},   {155, 5, 0},   {165, 24, 0},  {173, 24, 0},
    {175, 30, 0},  {179, 1, 0},   {180, 0, 0},   {189, 16, 0},  {190, 17, 0},  {194, 6, 0},   {195, 35, 0},
    {196, 4, 0},   {197, 1, 0},   {198, 5, 43},  {200, 0, 16},  {201, 0, 16},  {207, 0, 8},   {210, 0, 24},
    {212, 0, 30},  {216, 0, 24},  {218, 0, 15},  {219, 0, 35},  {242, 9, 0},   {243, 4, 0},   {246, 1, 2},
    {247, 2, 0},   {249, 0, 2},   {251, 0, 3},   {253, 0, 0},
};

TEST(UrxDeviceTest, TableHoldsThe53CommandsWithTheirLengths)
{
    CUrxDevice device;
    // A set counts each command number once, however many entries the field map holds for it.
    std::set<int> commands;
    for (const auto& entry : device.GetFieldMap())
        commands.insert(entry.first);
    EXPECT_EQ(53u, commands.size());
    // Both counts are needed: the loop below only proves that listed commands exist, while equal
    // sizes show that the device has no command the table leaves out.
    EXPECT_EQ(53u, sizeof kLayouts / sizeof kLayouts[0]);
    for (const Layout& layout : kLayouts) {
        EXPECT_TRUE(device.HasCommand(layout.command)) << layout.command;
        EXPECT_EQ(layout.request, device.RequestLength(layout.command)) << layout.command;
        EXPECT_EQ(layout.response, device.ResponseLength(layout.command)) << layout.command;
    }
    // 7 stands for a number outside the table: it is not known, and packing it writes nothing
    // instead of failing.
    EXPECT_FALSE(device.HasCommand(7));
    EXPECT_TRUE(PackBytes(device, 7).empty());
}

TEST(UrxDeviceTest, Command0IdentityBytes)
{
    CUrxDevice device;
    EXPECT_EQ(12, UnpackBytes(device, 0, {0xFE, 0x11, 0x22, 0x05, 0x05, 0x01, 0x02, 0x21, 0x00, 0x12, 0x34, 0x56}));
    EXPECT_EQ(254u, device.expansionCode);
    EXPECT_EQ(0x11u, device.manufacturerCode);
    EXPECT_EQ(0x22u, device.deviceTypeCode);
    EXPECT_EQ(5u, device.requestPreambles);
    EXPECT_EQ(5u, device.universalRevision);
    EXPECT_EQ(1u, device.deviceRevision);
    EXPECT_EQ(2u, device.softwareRevision);
    EXPECT_EQ(0x21, device.hardwareSignaling);
    EXPECT_EQ(0u, device.deviceFlags);
    // Three bytes, high byte first: 0x12 * 65536 + 0x34 * 256 + 0x56 = 1193046.
    EXPECT_EQ(1193046u, device.deviceId);
}

TEST(UrxDeviceTest, Command3KeepsItsThirdAndFourthVariablesApartFromTheConfiguration)
{
    CUrxDevice device;
    // Set beforehand to values that differ from the third variable on the wire (unit 32, value
    // 1.0), so a decode into the wrong pair would be noticed.
    device.tvUnit = 1;
    device.tvValue = 2.5f;
    // A float for the loop current, then four groups of a unit byte and a float: 4 + 4 * 5 = 24
    // bytes. Floats come high byte first, so 41 80 00 00 is 16.0 and 42 C8 00 00 is 100.0.
    const Bytes wire = {0x41, 0x80, 0x00, 0x00, 57,   0x42, 0xC8, 0x00, 0x00, 6,    0x40, 0x00,
                        0x00, 0x00, 32,   0x3F, 0x80, 0x00, 0x00, 39,   0x41, 0x20, 0x00, 0x00};
    EXPECT_EQ(24, UnpackBytes(device, 3, wire));
    EXPECT_EQ(16.0f, device.loopCurrent);
    EXPECT_EQ(57u, device.pvUnit);
    EXPECT_EQ(100.0f, device.pvValue);
    // The unit of the second variable lands in pressureUnit, the same variable that command 131
    // updates.
    EXPECT_EQ(6u, device.pressureUnit);
    EXPECT_EQ(2.0f, device.svValue);
    EXPECT_EQ(32u, device.thirdUnit);
    EXPECT_EQ(1.0f, device.thirdValue);
    EXPECT_EQ(39u, device.fourthUnit);
    EXPECT_EQ(10.0f, device.fourthValue);
    // What command 165 writes back stays as the configuration was read.
    EXPECT_EQ(1u, device.tvUnit);
    EXPECT_EQ(2.5f, device.tvValue);
}

TEST(UrxDeviceTest, Command18PacksTagDescriptorAndDateIn21Bytes)
{
    CUrxDevice device;
    std::memcpy(device.tag, "ABCD    ", 8);
    std::memcpy(device.descriptor, "VALVE 12        ", 16);
    device.date = {{26, 12, 126}};
    const Bytes wire = PackBytes(device, 18);
    ASSERT_EQ(21u, wire.size());
    // Packed ASCII keeps six bits of each character. A, B, C, D are 000001 000010 000011 000100,
    // which regroup to 04 20 C4; four blanks of 100000 give 82 08 20. So 8 characters take 6 bytes
    // and 16 take 12, and with the 3 date bytes the request has 21.
    EXPECT_EQ((Bytes{0x04, 0x20, 0xC4, 0x82, 0x08, 0x20}), Bytes(wire.begin(), wire.begin() + 6));
    EXPECT_EQ((Bytes{26, 12, 126}), Bytes(wire.end() - 3, wire.end()));

    // Command 13 reads back what 18 wrote.
    CUrxDevice other;
    // Decoded into a second device, so equal texts can only have come over the wire.
    EXPECT_EQ(21, UnpackBytes(other, 13, wire));
    EXPECT_EQ(0, std::memcmp(device.tag, other.tag, 8));
    EXPECT_EQ(0, std::memcmp(device.descriptor, other.descriptor, 16));
    EXPECT_EQ(0, std::memcmp(device.date.bytes, other.date.bytes, 3));
}

TEST(UrxDeviceTest, Command198BlockWithLittleEndianSamples)
{
    CUrxDevice device;
    device.blockSelector = 1;
    device.blockOffset = 0x0140;
    // The request is the selector byte and the offset in four bytes, high byte first: 0x0140
    // becomes 00 00 01 40.
    EXPECT_EQ((Bytes{0x01, 0x00, 0x00, 0x01, 0x40}), PackBytes(device, 198));

    // Selector 1, kind 0 and count 0x14 = 20, then 20 samples of two bytes: 3 + 40 = 43. The
    // samples have their low byte first, unlike the offset in the request, so 10 00 is 16 and F0
    // FF is -16.
    Bytes wire = {0x01, 0x00, 0x14, 0x10, 0x00, 0xF0, 0xFF};
    wire.resize(43, 0x00);
    // The selector belongs to request and response alike. It is cleared here to show that the
    // answer sets it again.
    device.blockSelector = 0;
    EXPECT_EQ(43, UnpackBytes(device, 198, wire));
    EXPECT_EQ(1u, device.blockSelector);
    EXPECT_EQ(0u, device.blockKind);
    EXPECT_EQ(20, device.blockCount);
    EXPECT_EQ(16, device.blockSamples[0]);
    EXPECT_EQ(-16, device.blockSamples[1]);
    EXPECT_EQ(0, device.blockSamples[19]);
}

TEST(UrxDeviceTest, Command165SendsBackWhat210Read)
{
    CUrxDevice device;
    Bytes read(24);
    // The pattern gives each byte another value, from 0x31 up to 0x31 + 7 * 23 = 210, so swapped
    // or shifted fields cannot cancel out.
    for (size_t i = 0; i < read.size(); ++i)
        read[i] = static_cast<uint8_t>(0x31 + 7 * i);
    EXPECT_EQ(24, UnpackBytes(device, 210, read));
    EXPECT_EQ(read, PackBytes(device, 165));

    // The same holds for the other read-and-write pairs; packed ASCII maps any three bytes to
    // four characters and back, so the text commands pass any bytes unchanged too.
    const int pairs[][2] = {{137, 134}, {212, 175}, {216, 173}, {219, 195}, {13, 18}, {12, 17}, {16, 19}};
    // The first number reads and the second writes. Both work on the same variables, so packing
    // right after unpacking has to return the same bytes, in the same order and length.
    for (const auto& pair : pairs) {
        Bytes data(device.ResponseLength(pair[0]));
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(0x93 + 29 * i);
        EXPECT_EQ(static_cast<int>(data.size()), UnpackBytes(device, pair[0], data)) << pair[0];
        EXPECT_EQ(data, PackBytes(device, pair[1])) << pair[0];
    }
}

TEST(UrxDeviceTest, Command246And247CarryTheSelectedSetting)
{
    CUrxDevice device;
    device.settingSelector = 6;
    EXPECT_EQ((Bytes{0x06}), PackBytes(device, 246));
    EXPECT_EQ(2, UnpackBytes(device, 246, {0x06, 0x2A}));
    EXPECT_EQ(6u, device.settingSelector);
    EXPECT_EQ(42u, device.settingValue);
    // Nothing is assigned in between: 247 sends the selector and the value that the answer to 246
    // left in the device.
    EXPECT_EQ((Bytes{0x06, 0x2A}), PackBytes(device, 247));
}

TEST(UrxDeviceTest, Command131UpdatesModeAndPressureUnitWithTheLiveValues)
{
    CUrxDevice device;
    Bytes wire;
    // Eleven 16-bit values from 0xFFF0 to 0xFFFA. As signed numbers live1 is -16, live6 (i = 5) is
    // -11 and live11 (i = 10) is -6. With the four bytes after the loop this makes 26.
    for (int i = 0; i < 11; ++i) {
        wire.push_back(0xFF);
        wire.push_back(static_cast<uint8_t>(0xF0 + i));
    }
    wire.insert(wire.end(), {3, 2, 7, 0x55});
    EXPECT_EQ(26, UnpackBytes(device, 131, wire));
    EXPECT_EQ(-16, device.live1);
    EXPECT_EQ(-11, device.live6);
    // live9 is unsigned: the bytes FF F8 read as 65528, not as -8.
    EXPECT_EQ(0xFFF8u, device.live9);
    EXPECT_EQ(-6, device.live11);
    EXPECT_EQ(3u, device.deviceMode);
    EXPECT_EQ(2u, device.deviceModeAux);
    EXPECT_EQ(7u, device.pressureUnit);
    EXPECT_EQ(0x55, device.liveFlags);
}

TEST(UrxDeviceTest, Command135SendsTheModeAndItsCheckByte)
{
    CUrxDevice device;
    device.deviceMode = 3;
    // The complement of 3 is 0xFFFFFFFC, of which only the low byte 0xFC goes out. Command 131
    // overwrites both mode variables, so they have to be set anew before 135 is sent.
    device.deviceModeAux = ~3u;
    EXPECT_EQ((Bytes{0x03, 0xFC}), PackBytes(device, 135));
}

} // namespace
