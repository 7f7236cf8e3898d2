#include "device/UrxDevice.h"

// The device's HART commands, field by field in wire order (after the two status bytes of a
// response, which the executor handles). A command without data either way is filed empty.
CUrxDevice::CUrxDevice()
{
    using E = HartEncoding;

    // Universal and common-practice commands.
    FileCommand(0, {Response(E::U8, expansionCode), Response(E::U8, manufacturerCode),
                    Response(E::U8, deviceTypeCode), Response(E::U8, requestPreambles),
                    Response(E::U8, universalRevision), Response(E::U8, deviceRevision),
                    Response(E::U8, softwareRevision), Response(E::Bytes, hardwareSignaling),
                    Response(E::U8, deviceFlags), Response(E::U24, deviceId)});
    // The third and fourth variables have variables of their own: the configuration's unit and
    // value (165/210) must not take what a poll read.
    FileCommand(3, {Response(E::F32, loopCurrent), Response(E::U8, pvUnit), Response(E::F32, pvValue),
                    Response(E::U8, pressureUnit), Response(E::F32, svValue), Response(E::U8, thirdUnit),
                    Response(E::F32, thirdValue), Response(E::U8, fourthUnit), Response(E::F32, fourthValue)});
    FileCommand(6, {Request(E::U8, pollingAddress)});
    FileCommand(12, {Response(E::PackedAscii, message)});
    FileCommand(17, {Request(E::PackedAscii, message)});
    FileCommand(13, {Response(E::PackedAscii, tag), Response(E::PackedAscii, descriptor), Response(E::Date, date)});
    FileCommand(16, {Response(E::U24, finalAssemblyNumber)});
    FileCommand(18, {Request(E::PackedAscii, tag), Request(E::PackedAscii, descriptor), Request(E::Date, date)});
    FileCommand(19, {Request(E::U24, finalAssemblyNumber)});
    FileCommand(38, {});
    FileCommand(42, {});
    FileCommand(105, {Response(E::U8, burstModeControl), Response(E::U8, burstCommand), Response(E::U8, burstSlot0),
                      Response(E::U8, burstSlot1), Response(E::U8, burstSlot2), Response(E::U8, burstSlot3)});
    FileCommand(108, {Request(E::U8, burstCommand)});
    FileCommand(109, {Request(E::U8, burstModeControl)});

    // The device's own commands.
    FileCommand(131, {Request(E::U8, liveSelector), Response(E::S16, live1), Response(E::S16, live2),
                      Response(E::S16, live3), Response(E::S16, live4), Response(E::S16, live5),
                      Response(E::S16, live6), Response(E::S16, live7), Response(E::S16, live8),
                      Response(E::U16, live9), Response(E::S16, live10), Response(E::S16, live11),
                      Response(E::U8, deviceMode), Response(E::U8, deviceModeAux), Response(E::U8, pressureUnit),
                      Response(E::Bytes, liveFlags)});
    FileCommand(134, {Request(E::U8, switchConfig1), Request(E::U8, switchConfig2), Request(E::F32, switchConfig3),
                      Request(E::U8, switchConfig4), Request(E::U8, switchConfig5), Request(E::F32, switchConfig6),
                      Request(E::U8, switchConfig7)});
    FileCommand(135, {Request(E::U8, deviceMode), Request(E::U8, deviceModeAux)});
    FileCommand(136, {Response(E::Bytes, currentFaults), Response(E::Bytes, scratch, 7),
                      Response(E::Bytes, historicalFaults), Response(E::Bytes, scratch, 7)});
    FileCommand(137, {Response(E::U8, switchConfig1), Response(E::U8, switchConfig2), Response(E::F32, switchConfig3),
                      Response(E::U8, switchConfig4), Response(E::U8, switchConfig5), Response(E::F32, switchConfig6),
                      Response(E::U8, switchConfig7)});
    FileCommand(138, {Request(E::U8, clearFaultsArgument)});
    FileCommand(141, {Response(E::S16, status1), Response(E::S16, status2), Response(E::S16, status3),
                      Response(E::U16, status4), Response(E::S16, status5), Response(E::S16, status6),
                      Response(E::S16, status7), Response(E::S16, status8), Response(E::S16, status9),
                      Response(E::U16, status10)});
    FileCommand(142, {Response(E::U8, statusByte1), Response(E::U8, statusByte2), Response(E::U8, statusByte3),
                      Response(E::U8, statusByte4)});
    FileCommand(143, {Response(E::S16, status7), Response(E::S16, status8), Response(E::S16, status9)});
    FileCommand(146, {Response(E::U16, pstResult1), Response(E::F32, pstResult2), Response(E::F32, pstResult3),
                      Response(E::F32, pstResult4), Response(E::F32, pstResult5), Response(E::F32, pstResult6),
                      Response(E::F32, pstResult7), Response(E::F32, pstResult8)});
    FileCommand(154, {Response(E::F32, manualSetpoint), Response(E::F32, manualReadback),
                      Response(E::Bytes, scratch, 1)});
    FileCommand(155, {Request(E::U8, manualKind), Request(E::F32, manualSetpoint)});
    FileCommand(165, {Request(E::Bytes, configFlags), Request(E::F32, configValue1), Request(E::F32, configValue2),
                      Request(E::F32, configValue3), Request(E::F32, tvValue), Request(E::U8, tvUnit),
                      Request(E::U8, configByte1), Request(E::U8, pressureUnit), Request(E::U8, configByte2)});
    FileCommand(173, {Request(E::U16, pidP), Request(E::U16, pidI), Request(E::U16, pidD), Request(E::S16, pAdj),
                      Request(E::S16, beta), Request(E::S16, pidWord6), Request(E::U16, positionCompensation),
                      Request(E::U16, deadZone), Request(E::U16, boost), Request(E::U16, pidWord10),
                      Request(E::U16, pidWord11), Request(E::U16, pidWord12)});
    FileCommand(175, {Request(E::F32, positionErrorBand), Request(E::U8, positionErrorFlag),
                      Request(E::F32, positionErrorTime), Request(E::U8, limitsByte), Request(E::F32, supplyLimitLow),
                      Request(E::F32, supplyLimitHigh), Request(E::F32, nearClosed), Request(E::F32, valveStuckLimit),
                      Request(E::F32, linkageLimit)});
    FileCommand(179, {Request(E::U8, strokeState)});
    FileCommand(180, {});
    FileCommand(189, {Request(E::F32, autotune1), Request(E::S8, autotune2), Request(E::U8, autotune3),
                      Request(E::S16, autotune4), Request(E::F32, autotune5), Request(E::F32, autotune6)});
    FileCommand(190, {Request(E::U8, valveTest1), Request(E::U8, valveTest2), Request(E::F32, valveTest3),
                      Request(E::F32, valveTest4), Request(E::U16, valveTest5), Request(E::U8, valveTest6),
                      Request(E::F32, valveTest7)});
    FileCommand(194, {Request(E::U16, pstInterval), Request(E::U16, schedule2), Request(E::U16, schedule3)});
    FileCommand(195, {Request(E::F32, pstTravel), Request(E::F32, minimumPressure), Request(E::U16, maximumTime),
                      Request(E::F32, pstSpeed), Request(E::U16, dwellTime), Request(E::F32, frictionLowLimit),
                      Request(E::F32, frictionHighLimit), Request(E::F32, breakoutLimit), Request(E::F32, droopLimit),
                      Request(E::U8, pstSetting10), Request(E::U8, pstSetting11), Request(E::U8, pstSetting12)});
    FileCommand(196, {Request(E::U16, schedule7), Request(E::U16, schedule8)});
    FileCommand(197, {Request(E::U8, cmd197Argument)});
    FileCommand(198, {Request(E::U8, blockSelector), Request(E::U8, blockKind), Request(E::U8, blockArgument),
                      Request(E::U16, blockOffset), Response(E::U8, blockSelector), Response(E::U8, blockKind),
                      Response(E::S8, blockCount), Response(E::S16LE, blockSamples)});
    FileCommand(200, {Response(E::Bytes, deviceInfo), Response(E::Bytes, scratch)});
    FileCommand(201, {Response(E::F32, analogValue1), Response(E::F32, analogValue2), Response(E::F32, analogValue3),
                      Response(E::F32, analogValue4)});
    FileCommand(207, {Response(E::F32, retransmitterRangeHigh), Response(E::F32, retransmitterRangeLow)});
    FileCommand(210, {Response(E::Bytes, configFlags), Response(E::F32, configValue1), Response(E::F32, configValue2),
                      Response(E::F32, configValue3), Response(E::F32, tvValue), Response(E::U8, tvUnit),
                      Response(E::U8, configByte1), Response(E::U8, pressureUnit), Response(E::U8, configByte2)});
    FileCommand(212, {Response(E::F32, positionErrorBand), Response(E::U8, positionErrorFlag),
                      Response(E::F32, positionErrorTime), Response(E::U8, limitsByte),
                      Response(E::F32, supplyLimitLow), Response(E::F32, supplyLimitHigh),
                      Response(E::F32, nearClosed), Response(E::F32, valveStuckLimit),
                      Response(E::F32, linkageLimit)});
    FileCommand(216, {Response(E::U16, pidP), Response(E::U16, pidI), Response(E::U16, pidD), Response(E::S16, pAdj),
                      Response(E::S16, beta), Response(E::S16, pidWord6), Response(E::U16, positionCompensation),
                      Response(E::U16, deadZone), Response(E::U16, boost), Response(E::U16, pidWord10),
                      Response(E::U16, pidWord11), Response(E::U16, pidWord12)});
    FileCommand(218, {Response(E::U16, pstInterval), Response(E::U16, schedule2), Response(E::U16, schedule3),
                      Response(E::U8, pstSetting12), Response(E::S16, schedule4), Response(E::S16, schedule5),
                      Response(E::U32, schedule6)});
    FileCommand(219, {Response(E::F32, pstTravel), Response(E::F32, minimumPressure), Response(E::U16, maximumTime),
                      Response(E::F32, pstSpeed), Response(E::U16, dwellTime), Response(E::F32, frictionLowLimit),
                      Response(E::F32, frictionHighLimit), Response(E::F32, breakoutLimit),
                      Response(E::F32, droopLimit), Response(E::U8, pstSetting10), Response(E::U8, pstSetting11),
                      Response(E::U8, pstSetting12)});
    FileCommand(242, {Request(E::U8, retransmitterSelector), Request(E::F32, retransmitterRangeHigh),
                      Request(E::F32, retransmitterRangeLow)});
    FileCommand(243, {Request(E::F32, analogOutputValue)});
    FileCommand(246, {Request(E::U8, settingSelector), Response(E::U8, settingSelector),
                      Response(E::U8, settingValue)});
    FileCommand(247, {Request(E::U8, settingSelector), Request(E::U8, settingValue)});
    FileCommand(249, {Response(E::U8, deviceMode), Response(E::U8, deviceModeAux)});
    FileCommand(251, {Response(E::U8, busyFlag), Response(E::U8, busyDetail1), Response(E::U8, busyDetail2)});
    FileCommand(253, {});
    currentCommand = -1;
}

CUrxDevice::~CUrxDevice() = default;
