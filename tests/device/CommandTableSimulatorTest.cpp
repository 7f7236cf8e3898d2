// The DTM's command table against the simulated device, whose layouts were written apart: for
// every command the DTM packs a request the device takes and unpacks the answer the device
// gives, each value landing in its counterpart. Distinct values in every field make a swapped,
// shifted or mis-sized field show up as a wrong value.
#include "device/UrxDevice.h"
#include "simulator/SimulatedDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using sim::DeviceImage;
using D = CUrxDevice;
using I = DeviceImage;

// Distinct values for every member of the device's image.
class Counter {
public:
    // The counter stays within 1 to 250, so the narrowing cast loses nothing.
    void operator()(uint8_t& v) { v = static_cast<uint8_t>(Next()); }
    // Negative on purpose, so that a byte widened without its sign shows up as wrong. The result
    // runs from -100 to -1: a count of 99 gives -100, a count of 100 gives -1.
    void operator()(int8_t& v) { v = static_cast<int8_t>(-static_cast<int>(Next() % 100) - 1); }
    // At most 250 * 257 = 64250, which still fits sixteen bits and often has the top bit set.
    void operator()(uint16_t& v) { v = static_cast<uint16_t>(Next() * 257); }
    // The factor 131 keeps the largest count in range: -250 * 131 = -32750, just above the limit
    // of -32768.
    void operator()(int16_t& v) { v = static_cast<int16_t>(-static_cast<int>(Next()) * 131); }
    // 65793 is 0x010101, so the largest value, 250 * 65793 = 0xFAFAFA, needs no more than three
    // bytes and survives a field that is 24 bits wide on the wire.
    void operator()(uint32_t& v) { v = Next() * 65793u; }
    // A quarter is exact in binary, so the float comes back bit for bit and can be compared with
    // EXPECT_EQ without a tolerance.
    void operator()(float& v) { v = Next() + 0.25f; }
    // Stays within 0x20 to 0x5F, the 64 characters that six-bit packed ASCII can carry; a
    // lower-case letter would not survive the packing.
    void operator()(char& v) { v = static_cast<char>(0x20 + Next() % 0x40); }
    // Takes an array of whatever length and hands each element back to the overload set, so the
    // element type picks its rule and each element uses up its own count.
    template <class T, size_t N>
    void operator()(T (&values)[N])
    {
        for (T& v : values)
            (*this)(v);
    }

private:
    // Counts 1 to 250 and then starts again at 1, since 250 % 250 + 1 = 1. Zero never occurs, so a
    // filled member differs from one that was merely zeroed; kFaultsCleared relies on that.
    uint32_t Next() { return m_next = m_next % 250 + 1; }
    uint32_t m_next = 0;
};

// Puts one running count through the image's members. Some that the comparisons read are left out,
// such as pollingAddress, strokeState, the autotune and valveTest members, schedule7, schedule8
// and analogOutput: the device has to take those from the request, so a match shows that the
// request was decoded. A member that an answer carries has to be filled here to be tested with a
// telling value.
void FillImage(I& d)
{
    Counter c;
    // The comma operator evaluates from left to right, so each member gets the same value on every
    // run.
    c(d.expansionCode), c(d.manufacturerCode), c(d.deviceTypeCode), c(d.requestPreambles), c(d.universalRevision);
    c(d.deviceRevision), c(d.softwareRevision), c(d.hardwareSignaling), c(d.deviceFlags), c(d.deviceId);
    c(d.tag), c(d.descriptor), c(d.date), c(d.message), c(d.finalAssemblyNumber);
    c(d.loopCurrent), c(d.pvUnit), c(d.pvValue), c(d.pressureUnit), c(d.svValue), c(d.tvUnit), c(d.tvValue);
    c(d.burstModeControl), c(d.burstCommand), c(d.burstSlots);
    c(d.live), c(d.live9), c(d.live10), c(d.live11), c(d.liveFlags), c(d.mode), c(d.subState);
    c(d.switch1), c(d.switch2), c(d.switch3), c(d.switch4), c(d.switch5), c(d.switch6), c(d.switch7);
    c(d.currentFaults), c(d.currentFaultsExtra), c(d.historicalFaults), c(d.historicalFaultsExtra);
    c(d.status), c(d.status4), c(d.status10), c(d.statusBytes), c(d.pstResultCount), c(d.pstResults);
    c(d.manualSetpoint), c(d.valvePosition), c(d.manualExtra);
    c(d.configFlags), c(d.configValue1), c(d.configValue2), c(d.configValue3), c(d.configTrailingValue);
    c(d.configTrailingUnit), c(d.configByte1), c(d.configByte2), c(d.pid);
    c(d.positionErrorBand), c(d.positionErrorFlag), c(d.positionErrorTime), c(d.limitsByte), c(d.supplyLow);
    c(d.supplyHigh), c(d.nearClosed), c(d.valveStuck), c(d.linkage);
    c(d.pstInterval), c(d.schedule2), c(d.schedule3), c(d.scheduleEnabled), c(d.schedule4), c(d.schedule5);
    c(d.secondsCounter), c(d.pstTravel), c(d.minimumPressure), c(d.maximumTime), c(d.pstSpeed), c(d.dwellTime);
    c(d.frictionLow), c(d.frictionHigh), c(d.breakout), c(d.droop), c(d.pstSetting10), c(d.pstSetting11);
    c(d.deviceInfo), c(d.deviceInfoExtra), c(d.analogValues), c(d.retransmitterHigh), c(d.retransmitterLow);
    c(d.busyDetail1), c(d.busyDetail2);
    // Whatever samples the image starts with have to go first, or the new ones would be appended
    // behind them and kBlock would compare the wrong positions.
    d.urxData.clear();
    // The sign alternates and two factors are used: 0, -301, 598, -903 and so on. A sample shifted
    // by one place or read without its sign is noticed. The 25 samples are more than the 20 that
    // kBlock compares.
    for (int i = 0; i < 25; ++i)
        d.urxData.push_back(static_cast<int16_t>(i % 2 ? -(i * 301) : i * 299));
    // The setting that row 246 selects and kSettingRead expects. Number 6 is not set here, because
    // command 247 has to write it.
    d.settings[7] = 0x5C;
}

// Distinct values, each within its wire width, for the request fields of one DTM command.
void FillRequest(D& device, int command)
{
    // Starts again for each command, so values are told apart within one request, not between
    // commands.
    uint32_t n = 0;
    // The map holds one entry per field under the command's number. Values are written through
    // each field's requestValue, so the device filled here must be the one that packs the request.
    const auto range = device.GetFieldMap().equal_range(command);
    for (auto it = range.first; it != range.second; ++it) {
        const HartField& f = it->second;
        // Fields of the answer are left alone, so that after Unpack their values come from the
        // device and not from here.
        if (f.isResponse || f.byteLength <= 0)
            continue;
        for (int i = 0; i < f.count; ++i) {
            ++n;
            // The encoding decides the type behind requestValue as well as the range. Integers sit
            // in 32-bit elements whatever their width on the wire, while Bytes and PackedAscii use
            // one byte per element; a cast to the wrong type would write over neighbouring
            // members.
            switch (f.encoding) {
            // 7 has no factor in common with 256, so the first 256 values differ although they
            // wrap: a count of 36 gives 252, a count of 37 gives 3.
            case HartEncoding::U8: static_cast<uint32_t*>(f.requestValue)[i] = n * 7 % 256; break;
            case HartEncoding::S8: static_cast<int32_t*>(f.requestValue)[i] = -static_cast<int32_t>(n); break;
            case HartEncoding::U16: static_cast<uint32_t*>(f.requestValue)[i] = n * 257; break;
            case HartEncoding::S16: static_cast<int32_t*>(f.requestValue)[i] = -static_cast<int32_t>(n) * 131; break;
            case HartEncoding::U24: static_cast<uint32_t*>(f.requestValue)[i] = n * 65793; break;
            case HartEncoding::F32: static_cast<float*>(f.requestValue)[i] = n + 0.5f; break;
            case HartEncoding::Date: // three bytes in one element
                for (int b = 0; b < 3; ++b)
                    static_cast<HartDate*>(f.requestValue)->bytes[b] = static_cast<uint8_t>(n * 3 + b);
                break;
            case HartEncoding::Bytes: static_cast<uint8_t*>(f.requestValue)[i] = static_cast<uint8_t>(n * 11); break;
            case HartEncoding::PackedAscii: static_cast<char*>(f.requestValue)[i] = static_cast<char>(0x20 + n % 0x40); break;
            // An encoding without a case above fails the test here instead of sending a value that
            // nobody set.
            default: ADD_FAILURE() << "no request form of this encoding in " << command; break;
            }
        }
    }
}

// Both arrays must have the same element type and length for the template to match, so a size that
// differs between DTM and image stops the build rather than being cut short.
template <size_t N, class T>
void ExpectSame(const T (&dtm)[N], const T (&image)[N], const char* what)
{
    EXPECT_EQ(0, std::memcmp(dtm, image, N * sizeof(T))) << what;
}

// Works only where the parameters are called d and i. The image's value is cast to the type of the
// DTM's member first, so a narrow signed value is compared with its sign extended. The failure
// message names the DTM's field.
#define SAME(dtmField, imageField) EXPECT_EQ(static_cast<decltype(d.dtmField)>(i.imageField), d.dtmField) << #dtmField

using Compare = std::function<void(const D& d, const I& i)>;
using Prepare = std::function<void(D& d, I& i)>;

const Compare kIdentity = [](const D& d, const I& i) {
    SAME(expansionCode, expansionCode); SAME(manufacturerCode, manufacturerCode); SAME(deviceTypeCode, deviceTypeCode);
    SAME(requestPreambles, requestPreambles); SAME(universalRevision, universalRevision);
    SAME(deviceRevision, deviceRevision); SAME(softwareRevision, softwareRevision);
    SAME(hardwareSignaling, hardwareSignaling); SAME(deviceFlags, deviceFlags); SAME(deviceId, deviceId);
};
// The names of the two sides do not line up: the DTM's third value is the image's tvValue, and its
// fourth is configTrailingValue, which kConfiguration meets again as the DTM's tvValue.
const Compare kDynamic = [](const D& d, const I& i) {
    SAME(loopCurrent, loopCurrent); SAME(pvUnit, pvUnit); SAME(pvValue, pvValue); SAME(pressureUnit, pressureUnit);
    SAME(svValue, svValue); SAME(thirdUnit, tvUnit); SAME(thirdValue, tvValue);
    SAME(fourthUnit, configTrailingUnit); SAME(fourthValue, configTrailingValue);
};
// Serves reading (12) and writing (17) alike: it asks only that both sides agree after the
// exchange, whichever side the text came from. The tag and final assembly comparisons are shared
// in the same way.
const Compare kMessage = [](const D& d, const I& i) { ExpectSame(d.message, i.message, "message"); };
const Compare kTag = [](const D& d, const I& i) {
    ExpectSame(d.tag, i.tag, "tag");
    ExpectSame(d.descriptor, i.descriptor, "descriptor");
    ExpectSame(d.date.bytes, i.date, "date");
};
const Compare kFinalAssembly = [](const D& d, const I& i) { SAME(finalAssemblyNumber, finalAssemblyNumber); };
// For commands with no value to compare; the row still checks the lengths, the response code and
// the unpacking.
const Compare kNothing = [](const D&, const I&) {};
const Compare kBurst = [](const D& d, const I& i) {
    SAME(burstModeControl, burstModeControl); SAME(burstCommand, burstCommand); SAME(burstSlot0, burstSlots[0]);
    SAME(burstSlot1, burstSlots[1]); SAME(burstSlot2, burstSlots[2]); SAME(burstSlot3, burstSlots[3]);
};
const Compare kLive = [](const D& d, const I& i) {
    SAME(live1, live[0]); SAME(live2, live[1]); SAME(live3, live[2]); SAME(live4, live[3]); SAME(live5, live[4]);
    SAME(live6, live[5]); SAME(live7, live[6]); SAME(live8, live[7]); SAME(live9, live9); SAME(live10, live10);
    SAME(live11, live11); SAME(deviceMode, mode); SAME(deviceModeAux, subState); SAME(pressureUnit, pressureUnit);
    SAME(liveFlags, liveFlags);
};
const Compare kSwitches = [](const D& d, const I& i) {
    SAME(switchConfig1, switch1); SAME(switchConfig2, switch2); SAME(switchConfig3, switch3);
    SAME(switchConfig4, switch4); SAME(switchConfig5, switch5); SAME(switchConfig6, switch6);
    SAME(switchConfig7, switch7);
};
const Compare kMode = [](const D& d, const I& i) { SAME(deviceMode, mode); SAME(deviceModeAux, subState); };
const Compare kFaults = [](const D& d, const I& i) {
    ExpectSame(d.currentFaults, i.currentFaults, "currentFaults");
    ExpectSame(d.historicalFaults, i.historicalFaults, "historicalFaults");
    // Scratch is compared with the historical extra bytes only, since these are what it holds once
    // the whole answer is unpacked.
    EXPECT_EQ(0, std::memcmp(d.scratch, i.historicalFaultsExtra, 7)) << "the second 7 bytes into scratch";
};
const Compare kStatus = [](const D& d, const I& i) {
    // The DTM counts from 1 and the array from 0, so status5 is status[4]. The fourth and tenth
    // values are members of their own in the image, and status[3] is not compared.
    SAME(status1, status[0]); SAME(status2, status[1]); SAME(status3, status[2]); SAME(status4, status4);
    SAME(status5, status[4]); SAME(status6, status[5]); SAME(status7, status[6]); SAME(status8, status[7]);
    SAME(status9, status[8]); SAME(status10, status10);
};
const Compare kStatusBytes = [](const D& d, const I& i) {
    SAME(statusByte1, statusBytes[0]); SAME(statusByte2, statusBytes[1]); SAME(statusByte3, statusBytes[2]);
    SAME(statusByte4, statusBytes[3]);
};
const Compare kStatusPart = [](const D& d, const I& i) {
    SAME(status7, status[6]); SAME(status8, status[7]); SAME(status9, status[8]);
};
const Compare kResults = [](const D& d, const I& i) {
    // The count comes first, which moves the rest by two: pstResult2 is pstResults[0] and
    // pstResult8 is pstResults[6].
    SAME(pstResult1, pstResultCount); SAME(pstResult2, pstResults[0]); SAME(pstResult3, pstResults[1]);
    SAME(pstResult4, pstResults[2]); SAME(pstResult5, pstResults[3]); SAME(pstResult6, pstResults[4]);
    SAME(pstResult7, pstResults[5]); SAME(pstResult8, pstResults[6]);
};
const Compare kManualRead = [](const D& d, const I& i) {
    SAME(manualSetpoint, manualSetpoint); SAME(manualReadback, valvePosition); SAME(scratch[0], manualExtra);
};
const Compare kManualWrite = [](const D& d, const I& i) {
    SAME(manualKind, lastManualKind); SAME(manualSetpoint, manualSetpoint);
};
const Compare kConfiguration = [](const D& d, const I& i) {
    ExpectSame(d.configFlags, i.configFlags, "configFlags");
    SAME(configValue1, configValue1); SAME(configValue2, configValue2); SAME(configValue3, configValue3);
    SAME(tvValue, configTrailingValue); SAME(tvUnit, configTrailingUnit); SAME(configByte1, configByte1);
    SAME(pressureUnit, pressureUnit); SAME(configByte2, configByte2);
};
const Compare kPid = [](const D& d, const I& i) {
    SAME(pidP, pid[0]); SAME(pidI, pid[1]); SAME(pidD, pid[2]);
    // These three words are signed for the DTM. The cast to int16_t makes a raw 0xFFFE count as
    // -2, where SAME could leave it at 65534.
    EXPECT_EQ(static_cast<int16_t>(i.pid[3]), d.pAdj); EXPECT_EQ(static_cast<int16_t>(i.pid[4]), d.beta);
    EXPECT_EQ(static_cast<int16_t>(i.pid[5]), d.pidWord6);
    SAME(positionCompensation, pid[6]); SAME(deadZone, pid[7]); SAME(boost, pid[8]); SAME(pidWord10, pid[9]);
    SAME(pidWord11, pid[10]); SAME(pidWord12, pid[11]);
};
const Compare kLimits = [](const D& d, const I& i) {
    SAME(positionErrorBand, positionErrorBand); SAME(positionErrorFlag, positionErrorFlag);
    SAME(positionErrorTime, positionErrorTime); SAME(limitsByte, limitsByte); SAME(supplyLimitLow, supplyLow);
    SAME(supplyLimitHigh, supplyHigh); SAME(nearClosed, nearClosed); SAME(valveStuckLimit, valveStuck);
    SAME(linkageLimit, linkage);
};
const Compare kStroke = [](const D& d, const I& i) { SAME(strokeState, strokeState); };
const Compare kAutotune = [](const D& d, const I& i) {
    SAME(autotune1, autotuneSupply); SAME(autotune2, autotuneAggressiveness); SAME(autotune3, autotuneByte);
    SAME(autotune4, autotuneWord); SAME(autotune5, autotuneFloats[0]); SAME(autotune6, autotuneFloats[1]);
};
const Compare kValveTest = [](const D& d, const I& i) {
    SAME(valveTest1, valveTestKind); SAME(valveTest2, valveTestByte); SAME(valveTest3, valveTestFloats[0]);
    SAME(valveTest4, valveTestFloats[1]); SAME(valveTest5, valveTestWord); SAME(valveTest6, valveTestByte2);
    SAME(valveTest7, valveTestFloat3);
};
const Compare kScheduleWrite = [](const D& d, const I& i) {
    SAME(pstInterval, pstInterval); SAME(schedule2, schedule2); SAME(schedule3, schedule3);
};
const Compare kSettings = [](const D& d, const I& i) {
    SAME(pstTravel, pstTravel); SAME(minimumPressure, minimumPressure); SAME(maximumTime, maximumTime);
    SAME(pstSpeed, pstSpeed); SAME(dwellTime, dwellTime); SAME(frictionLowLimit, frictionLow);
    SAME(frictionHighLimit, frictionHigh); SAME(breakoutLimit, breakout); SAME(droopLimit, droop);
    // The twelfth setting is the image's scheduleEnabled, which kSchedule also compares, so
    // commands 219 and 218 must agree on that one flag.
    SAME(pstSetting10, pstSetting10); SAME(pstSetting11, pstSetting11); SAME(pstSetting12, scheduleEnabled);
};
const Compare kScheduleSecond = [](const D& d, const I& i) { SAME(schedule7, schedule7); SAME(schedule8, schedule8); };
const Compare kCommand197 = [](const D& d, const I& i) { SAME(cmd197Argument, cmd197Argument); };
const Compare kBlock = [](const D& d, const I& i) {
    // Selector and kind are those the row for 198 asked for. Twenty samples of two bytes make the
    // count of 40, and as the offset asked for is 0, sample s is urxData[s]; sample 3, for
    // instance, is -903.
    EXPECT_EQ(1u, d.blockSelector); EXPECT_EQ(0u, d.blockKind); EXPECT_EQ(40, d.blockCount);
    for (int s = 0; s < 20; ++s)
        EXPECT_EQ(i.urxData[s], d.blockSamples[s]) << s;
};
const Compare kDeviceInfo = [](const D& d, const I& i) {
    ExpectSame(d.deviceInfo, i.deviceInfo, "deviceInfo");
    ExpectSame(d.scratch, i.deviceInfoExtra, "scratch");
};
const Compare kAnalog = [](const D& d, const I& i) {
    SAME(analogValue1, analogValues[0]); SAME(analogValue2, analogValues[1]); SAME(analogValue3, analogValues[2]);
    SAME(analogValue4, analogValues[3]);
};
const Compare kRange = [](const D& d, const I& i) {
    SAME(retransmitterRangeHigh, retransmitterHigh); SAME(retransmitterRangeLow, retransmitterLow);
};
const Compare kRangeWrite = [](const D& d, const I& i) {
    SAME(retransmitterSelector, retransmitterSelector); kRange(d, i);
};
const Compare kSchedule = [](const D& d, const I& i) {
    kScheduleWrite(d, i);
    SAME(pstSetting12, scheduleEnabled); SAME(schedule4, schedule4); SAME(schedule5, schedule5);
    SAME(schedule6, secondsCounter);
};
const Compare kOutput = [](const D& d, const I& i) { SAME(analogOutputValue, analogOutput); };
const Compare kSettingRead = [](const D& d, const I& i) {
    // Expects 0x5C, which FillImage stored under 7.
    EXPECT_EQ(7u, d.settingSelector); EXPECT_EQ(i.settings.at(7), d.settingValue);
};
// Looks in the device's image after the command; at throws if there is no entry 6, so a write that
// was dropped cannot pass unnoticed.
const Compare kSettingWrite = [](const D& d, const I& i) { EXPECT_EQ(i.settings.at(6), d.settingValue); };
const Compare kBusy = [](const D& d, const I& i) {
    EXPECT_EQ(0u, d.busyFlag); SAME(busyDetail1, busyDetail1); SAME(busyDetail2, busyDetail2);
};
const Compare kFaultsCleared = [](const D&, const I& i) {
    // FillImage left both elements non-zero, so zeros here can only come from the command.
    EXPECT_EQ(0, i.currentFaults[0] | i.historicalFaults[0]);
};

const Prepare kAsIs = [](D&, I&) {};

struct Row {
    int command;
    Compare compare;
    // Runs after both fills, so its values win over the counted ones. It is for commands whose
    // arguments choose what the device does: row 135, for example, sends mode 1 with its bitwise
    // complement, 0xFFFFFFFE, in deviceModeAux.
    Prepare prepare;
};

// clang-format off
const Row kRows[] = {
    {0, kIdentity, kAsIs},     {3, kDynamic, kAsIs},      {6, [](const D& d, const I& i) { SAME(pollingAddress, pollingAddress); }, kAsIs},
    {12, kMessage, kAsIs},     {13, kTag, kAsIs},         {16, kFinalAssembly, kAsIs},
    {17, kMessage, kAsIs},     {18, kTag, kAsIs},         {19, kFinalAssembly, kAsIs},
    {38, kNothing, kAsIs},     {42, kNothing, kAsIs},     {105, kBurst, kAsIs},
    {108, [](const D& d, const I& i) { SAME(burstCommand, burstCommand); }, kAsIs},
    {109, [](const D& d, const I& i) { SAME(burstModeControl, burstModeControl); }, kAsIs},
    {131, kLive, kAsIs},       {134, kSwitches, kAsIs},
    {135, [](const D& d, const I& i) { SAME(deviceMode, mode); },
          [](D& d, I& i) { i.subState = 0; d.deviceMode = 1; d.deviceModeAux = ~1u; }},
    {136, kFaults, kAsIs},     {137, kSwitches, kAsIs},
    {138, kFaultsCleared, [](D& d, I&) { d.clearFaultsArgument = 1; }},
    {141, kStatus, kAsIs},     {142, kStatusBytes, kAsIs}, {143, kStatusPart, kAsIs},
    {146, kResults, kAsIs},    {154, kManualRead, kAsIs},
    {155, kManualWrite, [](D& d, I&) { d.manualKind = 1; }},
    {165, kConfiguration, kAsIs}, {173, kPid, kAsIs},  {175, kLimits, kAsIs},
    {179, kStroke, kAsIs},
    {180, kNothing, kAsIs},    {189, kAutotune, kAsIs},   {190, kValveTest, kAsIs},
    {194, kScheduleWrite, kAsIs}, {195, kSettings, kAsIs}, {196, kScheduleSecond, kAsIs},
    {197, kCommand197, kAsIs},
    {198, kBlock, [](D& d, I&) { d.blockSelector = 1; d.blockKind = 0; d.blockArgument = 0; d.blockOffset = 0; }},
    {200, kDeviceInfo, kAsIs}, {201, kAnalog, kAsIs},     {207, kRange, kAsIs},
    {210, kConfiguration, kAsIs}, {212, kLimits, kAsIs}, {216, kPid, kAsIs},
    {218, kSchedule, kAsIs},   {219, kSettings, kAsIs},   {242, kRangeWrite, kAsIs},
    {243, kOutput, kAsIs},
    {246, kSettingRead, [](D& d, I&) { d.settingSelector = 7; }},
    {247, kSettingWrite, [](D& d, I&) { d.settingSelector = 6; }},
    {249, kMode, kAsIs},       {251, kBusy, kAsIs},       {253, kNothing, kAsIs},
};
// clang-format on

TEST(CommandTableSimulatorTest, EveryCommandTravelsBetweenTheTableAndTheDevice)
{
    std::set<int> covered;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.command);
        covered.insert(row.command);
        // A new DTM and a new device for each row keep values left by one command from making the
        // next one pass.
        CUrxDevice dtm;
        ASSERT_TRUE(dtm.HasCommand(row.command));
        DeviceImage image;
        FillImage(image);
        FillRequest(dtm, row.command);
        // Has to come before SetImage and Pack, which take the image and the request values as
        // they stand.
        row.prepare(dtm, image);
        sim::CSimulatedDevice device;
        device.SetImage(image);

        uint8_t buffer[100];
        const int packed = dtm.Pack(row.command, buffer, sizeof buffer);
        // The simulator states its own request length, so a field missing from the DTM's table
        // shows here even if the values that were sent agree.
        EXPECT_EQ(sim::CSimulatedDevice::RequestBytes(static_cast<uint8_t>(row.command)), packed);
        const frame::HartAnswer answer = device.Respond(0, static_cast<uint8_t>(row.command), Bytes(buffer, buffer + packed));
        // Ends the whole test on a refusal, because the values compared below would then say
        // nothing about the layout.
        ASSERT_EQ(0, answer.responseCode);
        // Three lengths must agree: the one the DTM's table expects, the one the device sent and
        // the one Unpack reports.
        EXPECT_EQ(static_cast<size_t>(dtm.ResponseLength(row.command)), answer.data.size());
        EXPECT_EQ(static_cast<int>(answer.data.size()),
                  dtm.Unpack(row.command, answer.data.data(), static_cast<int>(answer.data.size())));
        // Compares with the device's image after the command, not the local one, so that values
        // written by the request are seen.
        row.compare(dtm, device.Image());
    }
    std::set<int> table;
    const CUrxDevice record;
    for (const auto& entry : record.GetFieldMap())
        table.insert(entry.first);
    // A command added to the DTM's table without a row in kRows fails here. The set reduces the
    // many fields of a command to one number.
    EXPECT_EQ(table, covered);
}

} // namespace
