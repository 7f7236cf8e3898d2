#pragma once
// The device record of the Tav II URX HART: every value one of its HART commands carries, as a
// plain variable, and the table of its 53 commands (UrxDevice.cpp) filed with the field engine.
// A variable that several commands carry is one variable: what one command read is what the
// next command that writes it sends, unless an operation changed it in between.
#include "communication/HART/HART.h"

#include <cstdint>

class CUrxDevice : public HART {
public:
    CUrxDevice();
    virtual ~CUrxDevice();

    const FieldMap& GetFieldMap() const override { return m_fieldMap; }
    FieldMap& GetFieldMap() override { return m_fieldMap; }

    // Status of the last command answered (the executor writes them).
    uint8_t lastResponseCode = 0;
    uint8_t lastDeviceStatus = 0;

    // Universal and common-practice commands.
    uint32_t expansionCode = 0;
    uint32_t manufacturerCode = 0;
    uint32_t deviceTypeCode = 0;
    uint32_t requestPreambles = 0;
    uint32_t universalRevision = 0;
    uint32_t deviceRevision = 0;
    uint32_t softwareRevision = 0;
    uint8_t hardwareSignaling = 0;
    uint32_t deviceFlags = 0;
    uint32_t deviceId = 0;
    float pvValue = 0;
    float loopCurrent = 0;
    float svValue = 0;
    uint32_t pvUnit = 0;
    uint32_t pressureUnit = 0;
    float tvValue = 0;
    uint32_t tvUnit = 0;
    uint32_t thirdUnit = 0, fourthUnit = 0;
    float thirdValue = 0, fourthValue = 0;
    uint32_t pollingAddress = 0;
    char tag[8] = {};
    char descriptor[16] = {};
    HartDate date = {};
    char message[32] = {};
    uint32_t finalAssemblyNumber = 0;
    uint32_t burstSlot0 = 0, burstSlot1 = 0, burstSlot2 = 0, burstSlot3 = 0;
    uint32_t burstCommand = 0;
    uint32_t burstModeControl = 0;

    // The device's own commands.
    uint32_t liveSelector = 0;
    int32_t live1 = 0, live2 = 0, live3 = 0, live4 = 0, live5 = 0, live6 = 0, live7 = 0, live8 = 0;
    uint32_t live9 = 0;
    int32_t live10 = 0, live11 = 0;
    uint8_t liveFlags = 0;
    uint32_t deviceMode = 0;
    uint32_t deviceModeAux = 0;
    uint32_t switchConfig1 = 0, switchConfig2 = 0;
    float switchConfig3 = 0;
    uint32_t switchConfig4 = 0, switchConfig5 = 0;
    float switchConfig6 = 0;
    uint32_t switchConfig7 = 0;
    uint32_t clearFaultsArgument = 0;
    int32_t status1 = 0, status2 = 0, status3 = 0;
    uint32_t status4 = 0;
    int32_t status5 = 0, status6 = 0, status7 = 0, status8 = 0, status9 = 0;
    uint32_t status10 = 0;
    uint32_t statusByte1 = 0, statusByte2 = 0, statusByte3 = 0, statusByte4 = 0;
    uint32_t pstResult1 = 0;
    float pstResult2 = 0, pstResult3 = 0, pstResult4 = 0, pstResult5 = 0, pstResult6 = 0, pstResult7 = 0,
          pstResult8 = 0;
    float manualSetpoint = 0;
    float manualReadback = 0;
    uint32_t manualKind = 0;
    uint8_t configFlags[4] = {};
    float configValue1 = 0, configValue2 = 0, configValue3 = 0;
    uint32_t configByte1 = 0, configByte2 = 0;
    uint32_t pidP = 0, pidI = 0, pidD = 0;
    int32_t pAdj = 0, beta = 0, pidWord6 = 0;
    uint32_t positionCompensation = 0, deadZone = 0, boost = 0;
    uint32_t pidWord10 = 0, pidWord11 = 0, pidWord12 = 0;
    float positionErrorBand = 0;
    uint32_t positionErrorFlag = 0;
    float positionErrorTime = 0;
    uint32_t limitsByte = 0;
    float supplyLimitLow = 0, supplyLimitHigh = 0;
    float nearClosed = 0, valveStuckLimit = 0, linkageLimit = 0;
    uint32_t strokeState = 0;
    float autotune1 = 0;
    int32_t autotune2 = 0;
    uint32_t autotune3 = 0;
    int32_t autotune4 = 0;
    float autotune5 = 0, autotune6 = 0;
    uint32_t valveTest1 = 0, valveTest2 = 0;
    float valveTest3 = 0, valveTest4 = 0;
    uint32_t valveTest5 = 0, valveTest6 = 0;
    float valveTest7 = 0;
    uint32_t pstInterval = 0, schedule2 = 0, schedule3 = 0;
    uint32_t pstSetting12 = 0;
    int32_t schedule4 = 0, schedule5 = 0;
    uint32_t schedule6 = 0;
    float pstTravel = 0, minimumPressure = 0;
    uint32_t maximumTime = 0;
    float pstSpeed = 0;
    uint32_t dwellTime = 0;
    float frictionLowLimit = 0, frictionHighLimit = 0, breakoutLimit = 0, droopLimit = 0;
    uint32_t pstSetting10 = 0, pstSetting11 = 0;
    uint32_t schedule7 = 0, schedule8 = 0;
    uint32_t cmd197Argument = 0;
    uint32_t blockSelector = 0, blockKind = 0, blockArgument = 0, blockOffset = 0;
    int32_t blockCount = 0;
    int32_t blockSamples[20] = {};
    uint8_t deviceInfo[5] = {};
    float analogValue1 = 0, analogValue2 = 0, analogValue3 = 0, analogValue4 = 0;
    uint32_t retransmitterSelector = 0;
    float retransmitterRangeHigh = 0, retransmitterRangeLow = 0;
    float analogOutputValue = 0;
    uint32_t settingSelector = 0, settingValue = 0;
    uint32_t busyFlag = 0, busyDetail1 = 0, busyDetail2 = 0;
    uint8_t currentFaults[9] = {};
    uint8_t historicalFaults[9] = {};
    // Response bytes the DTM keeps no use for; never read.
    uint8_t scratch[11] = {};

private:
    FieldMap m_fieldMap;
};
