#include "simulator/SimulatedDevice.h"

#include "simulator/WireReader.h"
#include "simulator/WireWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace sim {

namespace {

using Bytes = std::vector<uint8_t>;

// The valve test (190) of this kind is a partial stroke test.
constexpr uint8_t kValveTestPst = 5;
// A PST's data block starts with a header of 20 words; the 19th and 20th hold the time it ran.
constexpr size_t kPstHeaderWords = 20;
constexpr size_t kPstStampLowWord = 18;
constexpr size_t kPstStampHighWord = 19;

// Layouts that a read and its write share, written once for either direction: io is a
// CWireWriter (the read's response) or a CWireReader (the write's request).
template <class IO>
void SwitchLayout(IO& io, DeviceImage& d)
{
    io.u8(d.switch1);
    io.u8(d.switch2);
    io.f32(d.switch3);
    io.u8(d.switch4);
    io.u8(d.switch5);
    io.f32(d.switch6);
    io.u8(d.switch7);
}

template <class IO>
void ConfigurationLayout(IO& io, DeviceImage& d)
{
    io.bytes(d.configFlags, 4);
    io.f32(d.configValue1);
    io.f32(d.configValue2);
    io.f32(d.configValue3);
    io.f32(d.configTrailingValue);
    io.u8(d.configTrailingUnit);
    io.u8(d.configByte1);
    io.u8(d.pressureUnit);
    io.u8(d.configByte2);
}

template <class IO>
void ControlParameterLayout(IO& io, DeviceImage& d)
{
    for (uint16_t& word : d.pid)
        io.u16(word);
}

template <class IO>
void FaultLimitLayout(IO& io, DeviceImage& d)
{
    io.f32(d.positionErrorBand);
    io.u8(d.positionErrorFlag);
    io.f32(d.positionErrorTime);
    io.u8(d.limitsByte);
    io.f32(d.supplyLow);
    io.f32(d.supplyHigh);
    io.f32(d.nearClosed);
    io.f32(d.valveStuck);
    io.f32(d.linkage);
}

template <class IO>
void TestSettingLayout(IO& io, DeviceImage& d)
{
    io.f32(d.pstTravel);
    io.f32(d.minimumPressure);
    io.u16(d.maximumTime);
    io.f32(d.pstSpeed);
    io.u16(d.dwellTime);
    io.f32(d.frictionLow);
    io.f32(d.frictionHigh);
    io.f32(d.breakout);
    io.f32(d.droop);
    io.u8(d.pstSetting10);
    io.u8(d.pstSetting11);
    io.u8(d.scheduleEnabled);
}

template <class IO>
void TagDescriptorDateLayout(IO& io, DeviceImage& d)
{
    io.packed(d.tag, 8);
    io.packed(d.descriptor, 16);
    io.bytes(d.date, 3);
}

std::wstring HexText(const Bytes& bytes)
{
    std::wstring text;
    wchar_t two[3];
    for (uint8_t b : bytes) {
        swprintf(two, 3, L"%02X", b);
        text += two;
    }
    return text;
}

bool IsProcedure(uint8_t command)
{
    return command == 155 || command == 180 || command == 189 || command == 190;
}

} // namespace

// clang-format off
const CSimulatedDevice::CommandRow CSimulatedDevice::kCommands[] = {
    // command request  writes  handler
    {0,        0,       false,  &CSimulatedDevice::ReadIdentity},
    {3,        0,       false,  &CSimulatedDevice::ReadDynamicVariables},
    {6,        1,       true,   &CSimulatedDevice::WritePollingAddress},
    {12,       0,       false,  &CSimulatedDevice::ReadMessage},
    {13,       0,       false,  &CSimulatedDevice::ReadTagDescriptorDate},
    {16,       0,       false,  &CSimulatedDevice::ReadFinalAssemblyNumber},
    {17,       24,      true,   &CSimulatedDevice::WriteMessage},
    {18,       21,      true,   &CSimulatedDevice::WriteTagDescriptorDate},
    {19,       3,       true,   &CSimulatedDevice::WriteFinalAssemblyNumber},
    {38,       0,       false,  &CSimulatedDevice::ResetConfigurationChanged},
    {42,       0,       false,  &CSimulatedDevice::Acknowledge},
    {105,      0,       false,  &CSimulatedDevice::ReadBurstConfiguration},
    {108,      1,       true,   &CSimulatedDevice::WriteBurstCommand},
    {109,      1,       true,   &CSimulatedDevice::WriteBurstMode},
    {131,      1,       false,  &CSimulatedDevice::ReadLiveValues},
    {134,      13,      true,   &CSimulatedDevice::WriteSwitches},
    {135,      2,       false,  &CSimulatedDevice::ChangeMode},
    {136,      0,       false,  &CSimulatedDevice::ReadFaults},
    {137,      0,       false,  &CSimulatedDevice::ReadSwitches},
    {138,      1,       false,  &CSimulatedDevice::ClearFaults},
    {141,      0,       false,  &CSimulatedDevice::ReadStatusValues},
    {142,      0,       false,  &CSimulatedDevice::ReadStatusBytes},
    {143,      0,       false,  &CSimulatedDevice::ReadStatusPart},
    {146,      0,       false,  &CSimulatedDevice::ReadTestResults},
    {154,      0,       false,  &CSimulatedDevice::ReadManualSetpoint},
    {155,      5,       false,  &CSimulatedDevice::PositionManually},
    {165,      24,      true,   &CSimulatedDevice::WriteConfiguration},
    {173,      24,      true,   &CSimulatedDevice::WriteControlParameters},
    {175,      30,      true,   &CSimulatedDevice::WriteFaultLimits},
    {179,      1,       false,  &CSimulatedDevice::WriteStrokeState},
    {180,      0,       false,  &CSimulatedDevice::FindStops},
    {189,      16,      false,  &CSimulatedDevice::Autotune},
    {190,      17,      false,  &CSimulatedDevice::StartValveTest},
    {194,      6,       true,   &CSimulatedDevice::WriteSchedule},
    {195,      35,      true,   &CSimulatedDevice::WriteTestSettings},
    {196,      4,       true,   &CSimulatedDevice::WriteScheduleSecondPart},
    {197,      1,       false,  &CSimulatedDevice::WriteCommand197},
    {198,      5,       false,  &CSimulatedDevice::ReadDataBlock},
    {200,      0,       false,  &CSimulatedDevice::ReadDeviceInformation},
    {201,      0,       false,  &CSimulatedDevice::ReadAnalogValues},
    {207,      0,       false,  &CSimulatedDevice::ReadRetransmitterRange},
    {210,      0,       false,  &CSimulatedDevice::ReadConfiguration},
    {212,      0,       false,  &CSimulatedDevice::ReadFaultLimits},
    {216,      0,       false,  &CSimulatedDevice::ReadControlParameters},
    {218,      0,       false,  &CSimulatedDevice::ReadSchedule},
    {219,      0,       false,  &CSimulatedDevice::ReadTestSettings},
    {242,      9,       true,   &CSimulatedDevice::WriteRetransmitterRange},
    {243,      4,       false,  &CSimulatedDevice::WriteAnalogOutput},
    {246,      1,       false,  &CSimulatedDevice::ReadSetting},
    {247,      2,       true,   &CSimulatedDevice::WriteSetting},
    {249,      0,       false,  &CSimulatedDevice::ReadMode},
    {251,      0,       false,  &CSimulatedDevice::ReadBusy},
    {253,      0,       false,  &CSimulatedDevice::Cancel},
};
// clang-format on

CSimulatedDevice::CSimulatedDevice() = default;

frame::HartAnswer CSimulatedDevice::Respond(uint8_t shortAddress, uint8_t command, const Bytes& requestData)
{
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_transactions;
    frame::HartAnswer answer;

    HartFault fault;
    const bool injected = TakeInjection(command, fault);
    using K = HartFault::Kind;
    const bool refusedByFault = injected && (fault.kind == K::ResponseCode || fault.kind == K::CommunicationStatus ||
                                             fault.kind == K::CommunicationError || fault.kind == K::NoAnswer ||
                                             fault.kind == K::Abort);
    if (refusedByFault) {
        switch (fault.kind) {
        case K::ResponseCode:
            answer.responseCode = fault.code;
            break;
        case K::CommunicationStatus:
            answer.kind = frame::HartAnswer::Kind::CommunicationStatus;
            answer.responseCode = fault.code;
            break;
        case K::CommunicationError:
            answer.kind = frame::HartAnswer::Kind::CommunicationError;
            break;
        case K::NoAnswer:
            answer.kind = frame::HartAnswer::Kind::NoAnswer;
            break;
        default:
            answer.kind = frame::HartAnswer::Kind::Abort;
            break;
        }
    } else {
        answer.responseCode = Execute(command, requestData, answer.data);
    }
    answer.deviceStatus = m_image.deviceStatus;

    if (injected) {
        switch (fault.kind) {
        case K::Delay:
            answer.delayMs = fault.delayMs;
            break;
        case K::Warning:
            if (answer.responseCode == kCodeSuccess)
                answer.responseCode = fault.code;
            break;
        case K::ShortAnswer:
            answer.data.resize(answer.data.size() > size_t(fault.bytes) ? answer.data.size() - fault.bytes : 0);
            break;
        case K::LongAnswer:
            answer.data.resize(answer.data.size() + fault.bytes, 0);
            break;
        case K::OddLength:
            answer.rawByteArraySet = true;
            answer.rawByteArray = HexText(answer.data) + L"0";
            break;
        case K::NonHex:
            answer.rawByteArraySet = true;
            answer.rawByteArray = L"ZX" + HexText(answer.data);
            break;
        default:
            break;
        }
    }

    const bool answered = answer.kind == frame::HartAnswer::Kind::Command;
    const double wireMs = WireTimeMs(requestData.size(), answer.data.size(), answered, m_turnaroundMs);
    if (m_wireTiming)
        answer.delayMs += static_cast<DWORD>(wireMs + 0.5);
    m_received.push_back({shortAddress, command, requestData, wireMs});
    return answer;
}

uint8_t CSimulatedDevice::Execute(uint8_t command, const Bytes& request, Bytes& response)
{
    for (const CommandRow& row : kCommands) {
        if (row.command != command)
            continue;
        if (request.size() < row.requestBytes)
            return kCodeTooFewDataBytes;
        const uint8_t code = (this->*row.handler)(request, response);
        // Refusals carry no data; a write that went through marks the configuration changed.
        if (code != kCodeSuccess)
            response.clear();
        else if (row.changesConfiguration)
            m_image.deviceStatus |= kStatusConfigurationChanged;
        return code;
    }
    return kCodeNotImplemented;
}

bool CSimulatedDevice::TakeInjection(uint8_t command, HartFault& fault)
{
    const auto atTransaction = m_transactionInjections.find(m_transactions);
    if (atTransaction != m_transactionInjections.end()) {
        fault = atTransaction->second;
        m_transactionInjections.erase(atTransaction);
        return true;
    }
    const auto forCommand = m_commandInjections.find(command);
    if (forCommand == m_commandInjections.end())
        return false;
    fault = forCommand->second.fault;
    if (forCommand->second.timesLeft > 0 && --forCommand->second.timesLeft == 0)
        m_commandInjections.erase(forCommand);
    return true;
}

double CSimulatedDevice::WireTimeMs(size_t requestDataBytes, size_t responseDataBytes, bool answered, DWORD turnaroundMs)
{
    const double characterMs = 11.0 * 1000.0 / 1200.0;
    const size_t frame = 5 + 1 + 5 + 1 + 1 + 1; // preambles, delimiter, address, command, byte count, checksum
    size_t characters = frame + requestDataBytes;
    if (answered)
        characters += frame + 2 + responseDataBytes;
    return characters * characterMs + turnaroundMs;
}

int CSimulatedDevice::RequestBytes(uint8_t command)
{
    for (const CommandRow& row : kCommands)
        if (row.command == command)
            return row.requestBytes;
    return -1;
}

// Procedures --------------------------------------------------------------------------------

void CSimulatedDevice::StartProcedure(uint8_t command)
{
    m_procedure.command = command;
    m_procedure.running = true;
    const auto polls = m_busyPolls.find(command);
    m_procedure.pollsLeft = polls == m_busyPolls.end() ? 0 : polls->second;
    const auto codePolls = m_busyCodePolls.find(command);
    m_procedure.codePollsLeft = codePolls == m_busyCodePolls.end() ? 0 : codePolls->second;
}

void CSimulatedDevice::FinishProcedure()
{
    m_procedure.running = false;
    if (m_procedure.command == 155)
        m_image.valvePosition = m_image.manualSetpoint;
    if (m_procedure.command == 190 && m_image.valveTestKind == kValveTestPst && m_image.pstData.size() >= kPstHeaderWords) {
        const uint32_t now = ClockLocked();
        m_image.pstData[kPstStampLowWord] = static_cast<int16_t>(now & 0xFFFF);
        m_image.pstData[kPstStampHighWord] = static_cast<int16_t>(now >> 16);
    }
    const auto faults = m_procedureFaults.find(m_procedure.command);
    if (faults == m_procedureFaults.end())
        return;
    for (int i = 0; i < 9; ++i) {
        m_image.currentFaults[i] |= faults->second[i];
        m_image.historicalFaults[i] |= faults->second[i];
    }
}

// Universal and common-practice commands ------------------------------------------------------

uint8_t CSimulatedDevice::ReadIdentity(const Bytes&, Bytes& out)
{
    CWireWriter w;
    const DeviceImage& d = m_image;
    w.u8(d.expansionCode);
    w.u8(d.manufacturerCode);
    w.u8(d.deviceTypeCode);
    w.u8(d.requestPreambles);
    w.u8(d.universalRevision);
    w.u8(d.deviceRevision);
    w.u8(d.softwareRevision);
    w.u8(d.hardwareSignaling);
    w.u8(d.deviceFlags);
    w.u24(d.deviceId);
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadDynamicVariables(const Bytes&, Bytes& out)
{
    CWireWriter w;
    const DeviceImage& d = m_image;
    w.f32(d.loopCurrent);
    w.u8(d.pvUnit);
    w.f32(d.pvValue);
    w.u8(d.pressureUnit);
    w.f32(d.svValue);
    w.u8(d.tvUnit);
    w.f32(d.tvValue);
    w.u8(d.configTrailingUnit);
    w.f32(d.configTrailingValue);
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::WritePollingAddress(const Bytes& in, Bytes&)
{
    CWireReader r(in);
    r.u8(m_image.pollingAddress);
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadMessage(const Bytes&, Bytes& out)
{
    CWireWriter w;
    w.packed(m_image.message, 32);
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::WriteMessage(const Bytes& in, Bytes&)
{
    CWireReader r(in);
    r.packed(m_image.message, 32);
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadTagDescriptorDate(const Bytes&, Bytes& out)
{
    CWireWriter w;
    TagDescriptorDateLayout(w, m_image);
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::WriteTagDescriptorDate(const Bytes& in, Bytes&)
{
    CWireReader r(in);
    TagDescriptorDateLayout(r, m_image);
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadFinalAssemblyNumber(const Bytes&, Bytes& out)
{
    CWireWriter w;
    w.u24(m_image.finalAssemblyNumber);
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::WriteFinalAssemblyNumber(const Bytes& in, Bytes&)
{
    CWireReader r(in);
    r.u24(m_image.finalAssemblyNumber);
    m_image.finalAssemblyNumber &= 0xFFFFFF;
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ResetConfigurationChanged(const Bytes&, Bytes&)
{
    m_image.deviceStatus &= static_cast<uint8_t>(~kStatusConfigurationChanged);
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::Acknowledge(const Bytes&, Bytes&)
{
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadBurstConfiguration(const Bytes&, Bytes& out)
{
    CWireWriter w;
    w.u8(m_image.burstModeControl);
    w.u8(m_image.burstCommand);
    w.bytes(m_image.burstSlots, 4);
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::WriteBurstCommand(const Bytes& in, Bytes&)
{
    CWireReader r(in);
    r.u8(m_image.burstCommand);
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::WriteBurstMode(const Bytes& in, Bytes&)
{
    CWireReader r(in);
    r.u8(m_image.burstModeControl);
    return kCodeSuccess;
}

// The device's own commands -------------------------------------------------------------------

uint8_t CSimulatedDevice::ReadLiveValues(const Bytes&, Bytes& out)
{
    CWireWriter w;
    const DeviceImage& d = m_image;
    for (const int16_t& value : d.live)
        w.s16(value);
    w.u16(d.live9);
    w.s16(d.live10);
    w.s16(d.live11);
    w.u8(d.mode);
    w.u8(d.subState);
    w.u8(d.pressureUnit);
    w.u8(d.liveFlags);
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::WriteSwitches(const Bytes& in, Bytes&)
{
    CWireReader r(in);
    SwitchLayout(r, m_image);
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ChangeMode(const Bytes& in, Bytes&)
{
    CWireReader r(in);
    uint8_t mode, check;
    r.u8(mode);
    r.u8(check);
    if (check != static_cast<uint8_t>(~mode))
        return kCodeCommandError;
    if (mode != kModeSetup && mode != kModeManual && mode != kModeNormal)
        return kCodeInvalidSelection;
    // In fail-safe the device keeps its mode until the faults are cleared.
    if (m_image.subState != kSubStateFailSafe)
        m_image.mode = mode;
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadFaults(const Bytes&, Bytes& out)
{
    CWireWriter w;
    w.bytes(m_image.currentFaults, 9);
    w.bytes(m_image.currentFaultsExtra, 7);
    w.bytes(m_image.historicalFaults, 9);
    w.bytes(m_image.historicalFaultsExtra, 7);
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadSwitches(const Bytes&, Bytes& out)
{
    CWireWriter w;
    SwitchLayout(w, m_image);
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ClearFaults(const Bytes& in, Bytes&)
{
    CWireReader r(in);
    uint8_t which;
    r.u8(which);
    if (which > 1)
        return kCodeInvalidSelection;
    std::memset(m_image.currentFaults, 0, sizeof m_image.currentFaults);
    if (which == 1)
        std::memset(m_image.historicalFaults, 0, sizeof m_image.historicalFaults);
    if (m_image.subState == kSubStateFailSafe)
        m_image.subState = 0;
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadStatusValues(const Bytes&, Bytes& out)
{
    CWireWriter w;
    const DeviceImage& d = m_image;
    w.s16(d.status[0]);
    w.s16(d.status[1]);
    w.s16(d.status[2]);
    w.u16(d.status4);
    for (int i = 4; i < 9; ++i)
        w.s16(d.status[i]);
    w.u16(d.status10);
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadStatusBytes(const Bytes&, Bytes& out)
{
    CWireWriter w;
    w.bytes(m_image.statusBytes, 4);
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadStatusPart(const Bytes&, Bytes& out)
{
    CWireWriter w;
    for (int i = 6; i < 9; ++i)
        w.s16(m_image.status[i]);
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadTestResults(const Bytes&, Bytes& out)
{
    CWireWriter w;
    w.u16(m_image.pstResultCount);
    for (const float& value : m_image.pstResults)
        w.f32(value);
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadManualSetpoint(const Bytes&, Bytes& out)
{
    CWireWriter w;
    w.f32(m_image.manualSetpoint);
    w.f32(m_image.valvePosition);
    w.u8(m_image.manualExtra);
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::PositionManually(const Bytes& in, Bytes&)
{
    if (m_positioningRefused)
        return kCodeRefused;
    CWireReader r(in);
    uint8_t kind;
    float value;
    r.u8(kind);
    r.f32(value);
    if (kind < 1 || kind > 3)
        return kCodeInvalidSelection;
    m_image.lastManualKind = kind;
    m_image.manualSetpoint = kind == 1 ? value : kind == 2 ? 0.0f : 100.0f;
    StartProcedure(155);
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::WriteConfiguration(const Bytes& in, Bytes&)
{
    CWireReader r(in);
    ConfigurationLayout(r, m_image);
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::WriteControlParameters(const Bytes& in, Bytes&)
{
    CWireReader r(in);
    ControlParameterLayout(r, m_image);
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::WriteFaultLimits(const Bytes& in, Bytes&)
{
    CWireReader r(in);
    FaultLimitLayout(r, m_image);
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::WriteStrokeState(const Bytes& in, Bytes&)
{
    if (m_positioningRefused)
        return kCodeRefused;
    CWireReader r(in);
    r.u8(m_image.strokeState);
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::FindStops(const Bytes&, Bytes&)
{
    StartProcedure(180);
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::Autotune(const Bytes& in, Bytes&)
{
    CWireReader r(in);
    DeviceImage& d = m_image;
    r.f32(d.autotuneSupply);
    r.s8(d.autotuneAggressiveness);
    r.u8(d.autotuneByte);
    r.s16(d.autotuneWord);
    r.f32(d.autotuneFloats[0]);
    r.f32(d.autotuneFloats[1]);
    StartProcedure(189);
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::StartValveTest(const Bytes& in, Bytes&)
{
    CWireReader r(in);
    DeviceImage& d = m_image;
    r.u8(d.valveTestKind);
    r.u8(d.valveTestByte);
    r.f32(d.valveTestFloats[0]);
    r.f32(d.valveTestFloats[1]);
    r.u16(d.valveTestWord);
    r.u8(d.valveTestByte2);
    r.f32(d.valveTestFloat3);
    StartProcedure(190);
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::WriteSchedule(const Bytes& in, Bytes&)
{
    CWireReader r(in);
    r.u16(m_image.pstInterval);
    r.u16(m_image.schedule2);
    r.u16(m_image.schedule3);
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::WriteTestSettings(const Bytes& in, Bytes&)
{
    CWireReader r(in);
    TestSettingLayout(r, m_image);
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::WriteScheduleSecondPart(const Bytes& in, Bytes&)
{
    CWireReader r(in);
    r.u16(m_image.schedule7);
    r.u16(m_image.schedule8);
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::WriteCommand197(const Bytes& in, Bytes&)
{
    CWireReader r(in);
    r.u8(m_image.cmd197Argument);
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadDataBlock(const Bytes& in, Bytes& out)
{
    CWireReader r(in);
    uint8_t selector, kind, argument;
    uint16_t offset;
    r.u8(selector);
    r.u8(kind);
    r.u8(argument);
    r.u16(offset);
    if (selector > 1)
        return kCodeInvalidSelection;
    if (!m_scriptedBlocks.empty()) {
        const ScriptedBlock block = m_scriptedBlocks.front();
        m_scriptedBlocks.erase(m_scriptedBlocks.begin());
        if (block.code != kCodeSuccess)
            return block.code;
        CWireWriter w;
        w.u8(selector);
        w.u8(kind);
        w.s8(block.count);
        for (size_t i = 0; i < 20; ++i)
            w.s16le(i < block.samples.size() ? block.samples[i] : int16_t(0));
        out = w.Bytes();
        return kCodeSuccess;
    }
    const std::vector<int16_t>& data = selector == 0 ? m_image.pstData : m_image.urxData;
    const size_t first = offset / 2;
    if (offset % 2 != 0 || first >= data.size())
        return kCodeNoDataBlock;
    const size_t samples = std::min<size_t>(20, data.size() - first);
    CWireWriter w;
    w.u8(selector);
    w.u8(kind);
    w.s8(static_cast<int8_t>(samples * 2));
    for (size_t i = 0; i < 20; ++i)
        w.s16le(i < samples ? data[first + i] : int16_t(0));
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadDeviceInformation(const Bytes&, Bytes& out)
{
    CWireWriter w;
    w.bytes(m_image.deviceInfo, 5);
    w.bytes(m_image.deviceInfoExtra, 11);
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadAnalogValues(const Bytes&, Bytes& out)
{
    CWireWriter w;
    for (const float& value : m_image.analogValues)
        w.f32(value);
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadRetransmitterRange(const Bytes&, Bytes& out)
{
    CWireWriter w;
    w.f32(m_image.retransmitterHigh);
    w.f32(m_image.retransmitterLow);
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadConfiguration(const Bytes&, Bytes& out)
{
    CWireWriter w;
    ConfigurationLayout(w, m_image);
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadFaultLimits(const Bytes&, Bytes& out)
{
    CWireWriter w;
    FaultLimitLayout(w, m_image);
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadControlParameters(const Bytes&, Bytes& out)
{
    CWireWriter w;
    ControlParameterLayout(w, m_image);
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadSchedule(const Bytes&, Bytes& out)
{
    CWireWriter w;
    const DeviceImage& d = m_image;
    w.u16(d.pstInterval);
    w.u16(d.schedule2);
    w.u16(d.schedule3);
    w.u8(d.scheduleEnabled);
    w.s16(d.schedule4);
    w.s16(d.schedule5);
    w.u32(ClockLocked());
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadTestSettings(const Bytes&, Bytes& out)
{
    CWireWriter w;
    TestSettingLayout(w, m_image);
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::WriteRetransmitterRange(const Bytes& in, Bytes&)
{
    CWireReader r(in);
    r.u8(m_image.retransmitterSelector);
    r.f32(m_image.retransmitterHigh);
    r.f32(m_image.retransmitterLow);
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::WriteAnalogOutput(const Bytes& in, Bytes&)
{
    CWireReader r(in);
    r.f32(m_image.analogOutput);
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadSetting(const Bytes& in, Bytes& out)
{
    CWireReader r(in);
    uint8_t selector;
    r.u8(selector);
    const auto setting = m_image.settings.find(selector);
    if (setting == m_image.settings.end())
        return kCodeInvalidSelection;
    CWireWriter w;
    w.u8(selector);
    w.u8(setting->second);
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::WriteSetting(const Bytes& in, Bytes&)
{
    CWireReader r(in);
    uint8_t selector, value;
    r.u8(selector);
    r.u8(value);
    const auto setting = m_image.settings.find(selector);
    if (setting == m_image.settings.end())
        return kCodeInvalidSelection;
    setting->second = value;
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadMode(const Bytes&, Bytes& out)
{
    CWireWriter w;
    w.u8(m_image.mode);
    w.u8(m_image.subState);
    out = w.Bytes();
    return kCodeSuccess;
}

uint8_t CSimulatedDevice::ReadBusy(const Bytes&, Bytes& out)
{
    uint8_t busy = 0;
    if (m_procedure.running && m_procedure.codePollsLeft > 0) {
        --m_procedure.codePollsLeft;
        out.clear();
        return kCodeBusy;
    }
    if (m_procedure.running) {
        if (m_procedure.pollsLeft > 0) {
            --m_procedure.pollsLeft;
            busy = 1;
        } else {
            FinishProcedure();
        }
    } else if (m_heldBusyPolls > 0) {
        --m_heldBusyPolls;
        busy = 1;
    }
    CWireWriter w;
    w.u8(busy);
    w.u8(m_image.busyDetail1);
    w.u8(m_image.busyDetail2);
    out = w.Bytes();
    return kCodeSuccess;
}

void CSimulatedDevice::ScriptBlocks(const std::vector<ScriptedBlock>& blocks)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_scriptedBlocks = blocks;
}

uint8_t CSimulatedDevice::Cancel(const Bytes&, Bytes&)
{
    if (m_cancelCode == kCodeSuccess)
        m_procedure.running = false;
    return m_cancelCode;
}

// Scripting and the record ------------------------------------------------------------------

DeviceImage CSimulatedDevice::Image() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_image;
}

void CSimulatedDevice::RunClock()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_clockRunning = true;
    m_clockStartTicks = ::GetTickCount();
}

uint32_t CSimulatedDevice::Clock() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return ClockLocked();
}

uint32_t CSimulatedDevice::ClockLocked() const
{
    const uint32_t elapsed = m_clockRunning ? static_cast<uint32_t>(::GetTickCount() - m_clockStartTicks) / 1000u : 0u;
    return m_image.secondsCounter + elapsed;
}

void CSimulatedDevice::SetImage(const DeviceImage& image)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_image = image;
}

void CSimulatedDevice::SetBusyPolls(uint8_t procedure, int polls)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (IsProcedure(procedure))
        m_busyPolls[procedure] = polls;
}

void CSimulatedDevice::SetBusyCodePolls(uint8_t procedure, int polls)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (IsProcedure(procedure))
        m_busyCodePolls[procedure] = polls;
}

void CSimulatedDevice::SetProcedureFaults(uint8_t procedure, const std::array<uint8_t, 9>& faults)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (IsProcedure(procedure))
        m_procedureFaults[procedure] = faults;
}

void CSimulatedDevice::HoldBusy(int polls)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_heldBusyPolls = polls;
}

bool CSimulatedDevice::IsBusy() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_procedure.running;
}

void CSimulatedDevice::SetCancelResponseCode(uint8_t code)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_cancelCode = code;
}

void CSimulatedDevice::SetPositioningRefused(bool refused)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_positioningRefused = refused;
}

void CSimulatedDevice::InjectForCommand(uint8_t command, const HartFault& fault, int times)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (times == 0)
        m_commandInjections.erase(command);
    else
        m_commandInjections[command] = {fault, times};
}

void CSimulatedDevice::InjectAtTransaction(int transaction, const HartFault& fault)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_transactionInjections[transaction] = fault;
}

void CSimulatedDevice::ClearInjections()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_commandInjections.clear();
    m_transactionInjections.clear();
}

void CSimulatedDevice::SetWireTiming(bool on, DWORD turnaroundMs)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_wireTiming = on;
    m_turnaroundMs = turnaroundMs;
}

std::vector<ReceivedCommand> CSimulatedDevice::Received() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_received;
}

std::vector<uint8_t> CSimulatedDevice::ReceivedCommandNumbers() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<uint8_t> numbers;
    for (const ReceivedCommand& received : m_received)
        numbers.push_back(received.command);
    return numbers;
}

double CSimulatedDevice::TotalWireTimeMs() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    double total = 0;
    for (const ReceivedCommand& received : m_received)
        total += received.wireTimeMs;
    return total;
}

void CSimulatedDevice::ClearRecord()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_received.clear();
}

} // namespace sim
