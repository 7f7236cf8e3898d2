#pragma once
// Everything the simulated Tav II URX HART keeps: what its commands report and what its writes
// change. Numbers are held in their wire widths.
#include "device/DeviceIdentity.h"

#include <cstdint>
#include <map>
#include <vector>

namespace sim {

// Device modes as command 249 reports them.
enum : uint8_t { kModeSetup = 0, kModeManual = 1, kModeNormal = 3 };
// The second byte of command 249 while the device is in fail-safe.
enum : uint8_t { kSubStateFailSafe = 2 };
// Field device status: a write changed the configuration (cleared by command 38).
enum : uint8_t { kStatusConfigurationChanged = 0x40 };

struct DeviceImage {
    // Identity (command 0).
    uint8_t expansionCode = 254;
    uint8_t manufacturerCode = DeviceIdentity::kManufacturerCode;
    uint8_t deviceTypeCode = DeviceIdentity::kDeviceTypeCode;
    uint8_t requestPreambles = 5;
    uint8_t universalRevision = 5;
    uint8_t deviceRevision = 1;
    uint8_t softwareRevision = 3;
    uint8_t hardwareSignaling = 0x08; // signalling code 0 (Bell 202 current), hardware revision 1
    uint8_t deviceFlags = 0;
    uint32_t deviceId = 0x00A1B2;
    uint8_t pollingAddress = 0;
    uint8_t deviceStatus = 0;

    // Texts, date and final assembly number (12, 13, 16 and their writes 17, 18, 19).
    char tag[8] = {'U', 'R', 'X', '-', '0', '0', '1', ' '};
    char descriptor[16] = {'E', 'S', 'D', ' ', 'V', 'A', 'L', 'V', 'E', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    uint8_t date[3] = {24, 6, 125}; // day, month, year since 1900
    char message[32] = {'S', 'I', 'M', 'U', 'L', 'A', 'T', 'E', 'D', ' ', 'D', 'E', 'V', 'I', 'C', 'E',
                        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    uint32_t finalAssemblyNumber = 4711;

    // Dynamic variables (3). The fourth unit and value are the configuration's (165/210).
    float loopCurrent = 12.0f;
    uint8_t pvUnit = 57; // percent
    float pvValue = 50.0f;
    uint8_t pressureUnit = 6; // psi
    float svValue = 30.0f; // the actuator pressure, below the supply
    uint8_t tvUnit = 32; // degrees Celsius
    float tvValue = 21.0f;

    // Burst mode (105, 108, 109).
    uint8_t burstModeControl = 0;
    uint8_t burstCommand = 1;
    uint8_t burstSlots[4] = {0, 1, 2, 3};

    // Live values (131): eight signed words, one unsigned, two signed, then flags.
    int16_t live[8] = {100, 200, 300, -400, 512, 1024, 768, 0};
    uint16_t live9 = 40000;
    int16_t live10 = -1;
    int16_t live11 = 7;
    uint8_t liveFlags = 0;

    // Mode (135, 249).
    uint8_t mode = kModeNormal;
    uint8_t subState = 0;

    // Switch configuration (134, 137).
    uint8_t switch1 = 1, switch2 = 0;
    float switch3 = 5.0f;
    uint8_t switch4 = 2, switch5 = 1;
    float switch6 = 95.0f;
    uint8_t switch7 = 0;

    // Faults (136, cleared by 138).
    uint8_t currentFaults[9] = {};
    uint8_t currentFaultsExtra[7] = {};
    uint8_t historicalFaults[9] = {};
    uint8_t historicalFaultsExtra[7] = {};

    // Status values (141, 143) and status bytes (142).
    int16_t status[9] = {10, -20, 30, 0, 50, 60, 2150, 1480, 3875}; // board, lowest and highest temperature last
    uint16_t status4 = 65000;
    uint16_t status10 = 12345;
    uint8_t statusBytes[4] = {1, 2, 3, 4};

    // Results of the last partial stroke test (146).
    uint16_t pstResultCount = 3;
    float pstResults[7] = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f};

    // Manual positioning (154, 155) and stroking (179).
    float manualSetpoint = 50.0f;
    float valvePosition = 50.0f;
    uint8_t manualExtra = 0;
    uint8_t lastManualKind = 0;
    uint8_t strokeState = 2;

    // Configuration (165, 210).
    uint8_t configFlags[4] = {0x06, 0x00, 0x30, 0x00};
    float configValue1 = 1.0f, configValue2 = 4.0f, configValue3 = 20.0f;
    float configTrailingValue = 0.0f; // reported as the fourth dynamic variable too
    uint8_t configTrailingUnit = 39;
    uint8_t configByte1 = 0, configByte2 = 1;

    // Control parameters (173, 216): twelve raw 16-bit words.
    uint16_t pid[12] = {100, 20, 5, 0xFFF6, 3, 0, 6, 0, 10, 0, 0, 0}; // compensation 6, no dead zone

    // Fault limits (175, 212).
    float positionErrorBand = 5.0f;
    uint8_t positionErrorFlag = 1;
    float positionErrorTime = 10.0f;
    uint8_t limitsByte = 0;
    float supplyLow = 40.0f, supplyHigh = 120.0f;
    float nearClosed = 2.0f, valveStuck = 3.0f, linkage = 4.0f;

    // Last autotune and valve-test requests (189, 190).
    float autotuneSupply = 0;
    int8_t autotuneAggressiveness = 0;
    uint8_t autotuneByte = 0;
    int16_t autotuneWord = 0;
    float autotuneFloats[2] = {};
    uint8_t valveTestKind = 0, valveTestByte = 0;
    float valveTestFloats[2] = {};
    uint16_t valveTestWord = 0;
    uint8_t valveTestByte2 = 0;
    float valveTestFloat3 = 0;

    // Test schedule (194, 196, 218) and settings (195, 219).
    uint16_t pstInterval = 30, schedule2 = 7, schedule3 = 600;
    uint8_t scheduleEnabled = 1;
    int16_t schedule4 = 12, schedule5 = -3;
    uint32_t secondsCounter = 86400;
    uint16_t schedule7 = 0, schedule8 = 0;
    float pstTravel = 10.0f, minimumPressure = 25.0f;
    uint16_t maximumTime = 30;
    float pstSpeed = 1.0f;
    uint16_t dwellTime = 2;
    float frictionLow = 1.0f, frictionHigh = 9.0f, breakout = 5.0f, droop = 6.0f;
    uint8_t pstSetting10 = 0, pstSetting11 = 1;
    uint8_t cmd197Argument = 0;

    // Data blocks (198): samples served by byte offset, two bytes a sample.
    std::vector<int16_t> pstData;
    std::vector<int16_t> urxData;

    // Device information (200), analog values (201), retransmitter (207, 242), output (243).
    uint8_t deviceInfo[5] = {0x01, 0x02, 0x00, 0x00, 0x01};
    uint8_t deviceInfoExtra[11] = {};
    float analogValues[4] = {30.0f, 22.0f, 60.0f, 35.0f}; // actuators, supply above them, pilot
    uint8_t retransmitterSelector = 0;
    float retransmitterHigh = 100.0f, retransmitterLow = 0.0f;
    float analogOutput = 0.0f;

    // Settings by selector (246, 247).
    std::map<uint8_t, uint8_t> settings = {{6, 1}, {7, 0}};

    // Busy state (251) beside the procedure's own busy flag.
    uint8_t busyDetail1 = 0, busyDetail2 = 0;
};

} // namespace sim
