#pragma once
// A simulated Tav II URX HART valve positioner behind the test frame's HART channel. It answers
// the device's 53 commands from its image (reads report it, writes change it), runs procedures
// that keep it busy for a scripted number of polls, serves its data blocks by offset, and can
// be told to fail in every way a channel or a device fails. Every command received is recorded.
// Safe to drive from a test thread while the channel's thread calls Respond.
#include "simulator/DeviceImage.h"
#include "simulator/HartFault.h"
#include "simulator/HartResponder.h"

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace sim {

// Response codes the device answers with on its own.
enum : uint8_t {
    kCodeSuccess = 0,
    kCodeInvalidSelection = 2,
    kCodeTooFewDataBytes = 5,
    kCodeCommandError = 6,
    kCodeBusy = 32,         // too busy to answer: the command is to be sent again later
    kCodeRefused = 36,      // manual positioning and stroking refused
    kCodeNoDataBlock = 40,  // a data block past the end of the data
    kCodeNotImplemented = 64,
};

// One scripted answer to a data-block request (198): a response code, and with code 0 the byte
// count the device claims (any value, also odd or more than the block holds) and its samples.
struct ScriptedBlock {
    uint8_t code = 0;
    int8_t count = 0;
    std::vector<int16_t> samples;
};

struct ReceivedCommand {
    uint8_t shortAddress;
    uint8_t command;
    std::vector<uint8_t> data;
    double wireTimeMs; // what this transaction takes on a HART FSK line
};

class CSimulatedDevice : public frame::IHartResponder {
public:
    CSimulatedDevice();

    frame::HartAnswer Respond(uint8_t shortAddress, uint8_t command, const std::vector<uint8_t>& requestData) override;

    // The image, copied out and in whole, or changed in place under the device's lock.
    DeviceImage Image() const;
    void SetImage(const DeviceImage& image);
    template <class F>
    void Edit(F&& change)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        change(m_image);
    }

    // Procedures (find stops 180, autotune 189, valve test 190, manual positioning 155): the
    // number of 251 polls that still report busy after the start (0 after construction), and
    // the current-fault bits that the procedure leaves when it ends (also kept as historical).
    void SetBusyPolls(uint8_t procedure, int polls);
    // The number of 251 polls after the procedure's start that the device answers with response
    // code 32 (busy, no data) before those above.
    void SetBusyCodePolls(uint8_t procedure, int polls);
    void SetProcedureFaults(uint8_t procedure, const std::array<uint8_t, 9>& faults);
    bool IsBusy() const;
    // The next `polls` answers to 251 report busy while no procedure runs: the device busy on
    // its own account (a local operation at its buttons, say).
    void HoldBusy(int polls);
    // The response code of cancel (253); 0 stops the running procedure, any other keeps it.
    void SetCancelResponseCode(uint8_t code);
    // Answers to the next data-block requests, in order, before the image's data is served.
    void ScriptBlocks(const std::vector<ScriptedBlock>& blocks);
    // While set, manual positioning (155) and stroking (179) are refused with code 36.
    void SetPositioningRefused(bool refused);
    // From now on the device's clock, the seconds counter the schedule reports (218), runs with
    // real time from the value the image holds; until then it stands still. A PST that ends
    // stamps its record (words 19 and 20 of its data block's header, low word first) with the
    // clock as it reads then.
    void RunClock();
    // The device's clock as the schedule reports it.
    uint32_t Clock() const;

    // Faults: for every (times < 0) or the next `times` transactions of a command, or for the
    // n-th transaction from construction on (1 is the first). A transaction fault wins.
    void InjectForCommand(uint8_t command, const HartFault& fault, int times = -1);
    void InjectAtTransaction(int transaction, const HartFault& fault);
    void ClearInjections();

    // With wire timing on, each answer waits the time a HART FSK modem needs for the
    // transaction plus the device's turnaround; the time is recorded either way.
    void SetWireTiming(bool on, DWORD turnaroundMs = 20);
    // 1200 bit/s, 11 bits a character; request and response each with 5 preambles, delimiter,
    // 5-byte address, command, byte count, (the response's two status bytes), data, checksum.
    static double WireTimeMs(size_t requestDataBytes, size_t responseDataBytes, bool answered, DWORD turnaroundMs);

    // The request data bytes the device needs for a command (fewer are refused with code 5);
    // -1 for a command it does not implement.
    static int RequestBytes(uint8_t command);

    std::vector<ReceivedCommand> Received() const;
    std::vector<uint8_t> ReceivedCommandNumbers() const;
    double TotalWireTimeMs() const;
    void ClearRecord();

private:
    struct Procedure {
        uint8_t command = 0;
        int pollsLeft = 0;
        int codePollsLeft = 0;
        bool running = false;
    };
    struct Injection {
        HartFault fault;
        int timesLeft; // < 0: always
    };
    using Handler = uint8_t (CSimulatedDevice::*)(const std::vector<uint8_t>& request, std::vector<uint8_t>& response);
    struct CommandRow {
        uint8_t command;
        uint8_t requestBytes; // fewer are refused with code 5
        bool changesConfiguration;
        Handler handler;
    };
    static const CommandRow kCommands[];

    // The clock; the caller holds the lock.
    uint32_t ClockLocked() const;
    // The device's answer to one command, without injected faults.
    uint8_t Execute(uint8_t command, const std::vector<uint8_t>& request, std::vector<uint8_t>& response);
    bool TakeInjection(uint8_t command, HartFault& fault);
    void StartProcedure(uint8_t command);
    void FinishProcedure();

    uint8_t ReadIdentity(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadDynamicVariables(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t WritePollingAddress(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadMessage(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t WriteMessage(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadTagDescriptorDate(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t WriteTagDescriptorDate(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadFinalAssemblyNumber(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t WriteFinalAssemblyNumber(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ResetConfigurationChanged(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t Acknowledge(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadBurstConfiguration(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t WriteBurstCommand(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t WriteBurstMode(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadLiveValues(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t WriteSwitches(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ChangeMode(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadFaults(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadSwitches(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ClearFaults(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadStatusValues(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadStatusBytes(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadStatusPart(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadTestResults(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadManualSetpoint(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t PositionManually(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t WriteConfiguration(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t WriteControlParameters(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t WriteFaultLimits(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t WriteStrokeState(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t FindStops(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t Autotune(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t StartValveTest(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t WriteSchedule(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t WriteTestSettings(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t WriteScheduleSecondPart(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t WriteCommand197(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadDataBlock(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadDeviceInformation(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadAnalogValues(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadRetransmitterRange(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadConfiguration(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadFaultLimits(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadControlParameters(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadSchedule(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadTestSettings(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t WriteRetransmitterRange(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t WriteAnalogOutput(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadSetting(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t WriteSetting(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadMode(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t ReadBusy(const std::vector<uint8_t>&, std::vector<uint8_t>&);
    uint8_t Cancel(const std::vector<uint8_t>&, std::vector<uint8_t>&);

    mutable std::mutex m_lock;
    DeviceImage m_image;
    Procedure m_procedure;
    std::map<uint8_t, int> m_busyPolls;
    std::map<uint8_t, int> m_busyCodePolls;
    int m_heldBusyPolls = 0;
    std::map<uint8_t, std::array<uint8_t, 9>> m_procedureFaults;
    uint8_t m_cancelCode = kCodeSuccess;
    bool m_positioningRefused = false;
    bool m_clockRunning = false;
    DWORD m_clockStartTicks = 0;
    std::map<uint8_t, Injection> m_commandInjections;
    std::map<int, HartFault> m_transactionInjections;
    int m_transactions = 0;
    bool m_wireTiming = false;
    DWORD m_turnaroundMs = 20;
    std::vector<ReceivedCommand> m_received;
    std::vector<ScriptedBlock> m_scriptedBlocks;
};

} // namespace sim
