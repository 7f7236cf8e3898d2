// The operations that wait for the device: manual positioning, find stops, autotune and the
// valve tests, with the simulated positioner busy for a few polls. Each wait takes at least one
// of its intervals (1 s to 3 s), so the cases are few and share one online session each.
#include "DeviceOperationTestSupport.h"

namespace {

using namespace devicetest;
using Commands = std::vector<uint8_t>;
using Faults = std::array<uint8_t, 9>;

void SetupMode(sim::DeviceImage& d) { d.mode = sim::kModeSetup; }

class DeviceProcedures : public DeviceOperationFixture {
protected:
    void SetUp() override
    {
        DeviceOperationFixture::SetUp();
        m_device->Edit(SetupMode);
    }
};

TEST_F(DeviceProcedures, ManualSetpointsWaitUntilTheValveSettles)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    m_device->SetBusyPolls(155, 1);
    ASSERT_EQ(VARIANT_TRUE, SetItem(9000, _variant_t(L"42.5")));
    EXPECT_EQ(516, Run(16));
    EXPECT_EQ(Commands({249, 155, 251, 251, 154}), SentCommands(5));
    EXPECT_EQ(1, m_device->Image().lastManualKind);
    EXPECT_EQ(42.5f, m_device->Image().manualSetpoint);
    EXPECT_EQ(L"42.50", Item(9000));
    EXPECT_EQ(514, Run(14));
    EXPECT_EQ(L"100.00", Item(9000));
    m_device->Edit([](sim::DeviceImage& d) { d.mode = sim::kModeNormal; });
    EXPECT_EQ(-3, Run(15));
    EXPECT_EQ(std::vector<std::wstring>({L"Please Set to Setup or Manual Mode."}), ErrorMessages());
}

TEST_F(DeviceProcedures, FindStopsSwitchesLatchTripsOffForItsRunAndTellsFailure)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    m_device->SetBusyPolls(180, 1);
    EXPECT_EQ(508, Run(8));
    EXPECT_EQ(Commands({249, 210, 165, 180, 251, 251, 210, 165, 136}), SentCommands(9));
    EXPECT_EQ(0x06, m_device->Image().configFlags[0]);

    Faults failed = {};
    failed[1] = 0x02;
    m_device->SetProcedureFaults(180, failed);
    m_device->SetBusyPolls(180, 0);
    EXPECT_EQ(-6, Run(8));
    EXPECT_EQ(std::vector<std::wstring>({L"Find Stops Failed!", L"Process Failed!"}), ErrorMessages());
    EXPECT_EQ(L"000200000000000000", Item(12000));
}

TEST_F(DeviceProcedures, CancelDuringFindStopsRestoresLatchTripsThenAbortsTheProcedure)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    m_device->SetBusyPolls(180, 50);
    Start(8);
    ASSERT_TRUE(m_frame.PumpUntil(30000, [&] {
        const std::vector<uint8_t> sent = m_device->ReceivedCommandNumbers();
        return std::find(sent.begin(), sent.end(), uint8_t(180)) != sent.end();
    }));
    ASSERT_EQ(VARIANT_TRUE, SetItem(23, _variant_t(L"1")));
    EXPECT_EQ(-4, WaitForReport(8));
    EXPECT_TRUE(HasReport(523));
    // The last busy poll saw the cancel; latch trips on again, then the procedure's abort.
    const std::vector<uint8_t> sent = m_device->ReceivedCommandNumbers();
    const auto abort = std::find(sent.begin(), sent.end(), uint8_t(253));
    ASSERT_GE(abort - sent.begin(), 3);
    EXPECT_EQ(Commands({251, 210, 165, 253}), Commands(abort - 3, abort + 1));
    EXPECT_EQ(0x06, m_device->Image().configFlags[0]);
    EXPECT_FALSE(m_device->IsBusy());

    // An abort the device refuses fails the operation, after telling the user interfaces.
    m_device->SetCancelResponseCode(16);
    Start(8);
    ASSERT_TRUE(m_frame.PumpUntil(30000, [&] {
        const std::vector<uint8_t> sent = m_device->ReceivedCommandNumbers();
        return std::find(sent.begin(), sent.end(), uint8_t(180)) != sent.end();
    }));
    ASSERT_EQ(VARIANT_TRUE, SetItem(23, _variant_t(L"1")));
    EXPECT_EQ(-1, WaitForReport(8));
    EXPECT_TRUE(HasReport(-1, L"23"));
    m_device->SetCancelResponseCode(0);
}

TEST_F(DeviceProcedures, CancelWhileNothingCancellableRunsIsForgotten)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    // Each cancel comes between operations; the next operation that heeds cancels runs to its end.
    ASSERT_EQ(VARIANT_TRUE, SetItem(23, _variant_t(L"1")));
    EXPECT_EQ(505, Run(5));
    EXPECT_EQ(Commands({249, 18, 17, 210, 165}), SentCommands(5));
    ASSERT_EQ(VARIANT_TRUE, SetItem(23, _variant_t(L"1")));
    EXPECT_EQ(508, Run(8));
    EXPECT_EQ(Commands({249, 210, 165, 180, 251, 210, 165, 136}), SentCommands(8));
    EXPECT_FALSE(HasReport(523));
}

TEST_F(DeviceProcedures, AutotuneSendsItsRequestAndReadsTheParametersBack)
{
    m_device->Edit([](sim::DeviceImage& d) { d.pressureUnit = 7; });
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    ASSERT_EQ(VARIANT_TRUE, SetItem(8008, _variant_t(L"2")));
    EXPECT_EQ(512, Run(12));
    EXPECT_EQ(Commands({249, 3, 189, 251, 136, 216}), SentCommands(6));
    const sim::DeviceImage image = m_device->Image();
    EXPECT_EQ(2.0f, image.autotuneSupply);
    EXPECT_EQ(2, image.autotuneAggressiveness);
    EXPECT_EQ(1.0f, image.autotuneFloats[0]);
    EXPECT_EQ(L"100", Item(8000));

    Faults failed = {};
    failed[1] = 0x04;
    m_device->SetProcedureFaults(189, failed);
    EXPECT_EQ(-6, Run(12));
    EXPECT_EQ(std::vector<std::wstring>({L"Autotune Failed!", L"Process Failed!"}), ErrorMessages());
}

TEST_F(DeviceProcedures, PartialStrokeTestLoadsResultsAndCurvesAndReportsAFailedTest)
{
    std::vector<int16_t> data(20, 0);
    data[0] = 1;  // header value 1
    data[8] = 1;  // header value 9: one pair in the first phase
    data[10] = 2; // header value 11: two pairs
    data[11] = -1;
    data.insert(data.end(), {16384, 2000, 8192, 1000});
    Faults failed = {};
    failed[6] = 0x08;
    m_device->Edit([&](sim::DeviceImage& d) {
        d.pstData = data;
        d.configFlags[2] |= 0x80;
    });
    m_device->SetProcedureFaults(190, failed);
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    EXPECT_EQ(-6, Run(4));
    // The monitored wait reads the dynamic variables before each busy poll.
    EXPECT_EQ(Commands({136, 200, 210, 190, 3, 251, 136, 146, 198, 198}), SentCommands(10, false));
    EXPECT_EQ(5, m_device->Image().valveTestKind);
    EXPECT_EQ(std::vector<std::wstring>({L"PST Failed!", L"Process Failed!"}), ErrorMessages());
    EXPECT_EQ(L"@5.00@50.00", Item(16037));
    EXPECT_EQ(L"@10.00@100.00", Item(16038));
    EXPECT_EQ(L"3", Item(16022));
    EXPECT_EQ(L"1", Item(16040));
    EXPECT_EQ(L"4294967295", Item(16039));
    EXPECT_EQ(L"-1", Item(16050));
    EXPECT_TRUE(HasReport(524));
}

// A test whose data blocks are lost has run, but its curves did not come: the controls hear -1
// and the frame the load's error.
TEST_F(DeviceProcedures, PartialStrokeTestWhoseBlocksAreLostTellsTheFrame)
{
    m_device->Edit([&](sim::DeviceImage& d) { d.configFlags[2] |= 0x80; });
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    m_device->InjectForCommand(198, sim::HartFault::Transport(0x90));
    EXPECT_EQ(-1, Run(4));
    EXPECT_EQ(std::vector<std::wstring>({L"Error when loading data.\n"}), ErrorMessages());
    m_device->ClearInjections();
}

TEST_F(DeviceProcedures, TripTestReportsTheFirstFaultAndRefusesATrippedValve)
{
    Faults faults = {};
    faults[0] = 0x04;
    faults[6] = 0x40;
    m_device->SetProcedureFaults(190, faults);
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    EXPECT_EQ(-6, Run(3));
    EXPECT_EQ(std::vector<std::wstring>({L"TBT Fail -- Actuator Error", L"Process Failed!"}), ErrorMessages());
    EXPECT_EQ(8, m_device->Image().valveTestKind);

    m_device->Edit([](sim::DeviceImage& d) { d.currentFaults[6] = 0x01; });
    EXPECT_EQ(-6, Run(3));
    EXPECT_EQ(Commands({136}), SentCommands(1));
    EXPECT_EQ(std::vector<std::wstring>({L"URX Tripped.Could not run PST or TBT!", L"Process Failed!"}), ErrorMessages());

    m_device->Edit([](sim::DeviceImage& d) {
        d.currentFaults[6] = 0;
        d.configFlags[2] &= 0x7F;
    });
    EXPECT_EQ(-6, Run(4));
    EXPECT_EQ(Commands({136, 200, 210}), SentCommands(3));
    EXPECT_EQ(std::vector<std::wstring>({L"Please enable PST by Hart!", L"Process Failed!"}), ErrorMessages());
}

// A device too busy to answer the busy poll says so by response code 32: that is busy, no
// refusal. Each wait goes on until the device is ready, and the operation ends as it would have.
struct BusyCodeCase {
    const char* name;
    uint8_t procedure;
    long operation;
    Commands commands;  // from the operation's first command up to its busy polls' end
};

TEST_F(DeviceProcedures, BusyCodeInTheBusyPollsMeansWait)
{
    const BusyCodeCase rows[] = {
        {"manual setpoint", 155, 16, {249, 155, 251, 251, 251, 154}},
        {"find stops", 180, 8, {249, 210, 165, 180, 251, 251, 251, 210, 165, 136}},
        {"trip test", 190, 3, {136, 190, 3, 251, 3, 251, 3, 251, 136}},
    };
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    for (const BusyCodeCase& row : rows) {
        m_device->SetBusyCodePolls(row.procedure, 2);
        if (row.procedure == 155) {
            ASSERT_EQ(VARIANT_TRUE, SetItem(9000, _variant_t(L"42.5")));
        }
        EXPECT_EQ(500 + row.operation, Run(row.operation)) << row.name;
        EXPECT_EQ(row.commands, SentCommands(row.commands.size(), false)) << row.name;
        EXPECT_TRUE(ErrorMessages().empty()) << row.name;
    }
}

} // namespace
