// The device operations through the frame, the dispatcher and the simulated positioner: what
// each sends, reports, tells the frame and leaves in the data set and in the device.
#include "DeviceOperationTestSupport.h"

#include <cstring>

namespace {

using namespace devicetest;
using Commands = std::vector<uint8_t>;
using Values = std::map<long, std::wstring>;

const std::vector<std::wstring> kNoErrors;

struct OperationCase {
    const char* name;
    long operation;
    std::function<void(sim::DeviceImage&)> device; // the device's state before
    Values inputs;                                  // the data set's texts before
    Commands commands;                              // after the busy check
    LONG report;
    std::vector<std::wstring> errors;
    Values values; // the data set's texts after
    std::function<void(const sim::DeviceImage&)> check;
};

void SetupMode(sim::DeviceImage& d) { d.mode = sim::kModeSetup; }

std::string Text(const char* field, size_t count) { return std::string(field, count); }

// The operations that do not wait for the device; each row starts from the same device.
const OperationCase kQuickCases[] = {
    {"stroke state before any stroke", 11, nullptr, {}, {179}, 511, kNoErrors, {},
     [](const sim::DeviceImage& d) { EXPECT_EQ(2, d.strokeState); }},
    {"identity texts", 5, SetupMode, {{1006, L"TAG"}, {1007, L"A DESCRIPTOR LONGER"}, {3001, L"HELLO"}, {3000, L"0"}},
     {249, 18, 17, 210, 165}, 505, kNoErrors, {{1001, L"TAG"}, {1002, L"A DESCRIPTOR LONGER"}},
     [](const sim::DeviceImage& d) {
         EXPECT_EQ("TAG     ", Text(d.tag, 8));
         EXPECT_EQ("A DESCRIPTOR LON", Text(d.descriptor, 16));
         EXPECT_EQ(0, std::memcmp(d.message, "HELLO   ", 8));
         EXPECT_EQ(0x04, d.configFlags[0]); // air action cleared, latch trips kept
     }},
    {"identity texts outside Setup", 5, nullptr, {{1006, L"OTHER"}}, {249}, -3, {L"Please Set to Setup Mode."},
     {{1001, L"TAG"}}, [](const sim::DeviceImage& d) { EXPECT_EQ("URX-001 ", Text(d.tag, 8)); }},
    {"identity texts: only \"1\" is air to open", 5, SetupMode, {{3000, L"true"}}, {249, 18, 17, 210, 165}, 505,
     kNoErrors, {}, [](const sim::DeviceImage& d) { EXPECT_EQ(0x04, d.configFlags[0]); }},
    {"factory defaults in bar", 6,
     [](sim::DeviceImage& d) {
         d.mode = sim::kModeSetup;
         d.pressureUnit = 7;
     },
     {}, {249, 210, 165, 210, 3, 212, 175, 212, 173, 216}, 506, kNoErrors,
     {{3000, L"1"}, {4005, L"1"}, {4006, L"0"}, {16019, L"1"}, {16018, L"1"}, {16020, L"1"}, {16021, L"1"},
      {4001, L"0"}, {2004, L"0.00"}, {2005, L"100.00"}, {4007, L"6"}, {4003, L"6"}, {5000, L"10.00"},
      {5001, L"1"}, {5002, L"60.00"}, {5005, L"30.000"}, {5006, L"120.000"}, {5007, L"2.00"}, {8000, L"100"},
      {8001, L"160"}, {8002, L"20"}, {8003, L"30"}, {8005, L"-2"}, {8006, L"13"}, {8004, L"0.00"}, {8007, L"4"}},
     [](const sim::DeviceImage& d) {
         EXPECT_EQ(0x06, d.configFlags[0] & 0x06);
         EXPECT_EQ(0xF0, d.configFlags[2]);
         EXPECT_EQ(6, d.pressureUnit);
         // The configuration's own unit and value went back as read, not as a poll read them.
         EXPECT_EQ(39, d.configTrailingUnit);
     }},
    {"control parameters written", 13, nullptr,
     {{8000, L"50"}, {8001, L"60"}, {8002, L"7"}, {8003, L"-3"}, {8005, L"2"}, {8006, L"9"}, {8004, L"1.5"},
      {8007, L"11"}},
     {173, 216}, 513, kNoErrors, {{8000, L"50"}, {8003, L"-3"}, {8004, L"1.50"}, {8007, L"11"}},
     [](const sim::DeviceImage& d) {
         EXPECT_EQ(245, d.pid[7]);
         EXPECT_EQ(0xFFFD, d.pid[3]);
     }},
    {"control parameters read", 28, nullptr, {}, {216}, 528, kNoErrors,
     {{8000, L"100"}, {8003, L"-10"}, {8004, L"0.00"}, {8006, L"6"}}, nullptr},
    {"stroke to the air-action end switches latch trips off", 9, SetupMode, {}, {249, 210, 165, 155}, 509,
     kNoErrors, {},
     [](const sim::DeviceImage& d) {
         EXPECT_EQ(0x02, d.configFlags[0]);
         EXPECT_EQ(2, d.lastManualKind);
     }},
    {"stroke the other way", 10, SetupMode, {}, {249, 210, 155}, 510, kNoErrors, {},
     [](const sim::DeviceImage& d) {
         EXPECT_EQ(0x06, d.configFlags[0]);
         EXPECT_EQ(3, d.lastManualKind);
     }},
    {"stroke in Normal mode", 9, nullptr, {}, {249}, -3, {L"Please Set to Setup or Manual Mode."}, {}, nullptr},
    {"fixed output current", 17, nullptr, {{10002, L"12"}}, {243}, 517, kNoErrors, {},
     [](const sim::DeviceImage& d) { EXPECT_EQ(12.0f, d.analogOutput); }},
    {"fixed output current without a value", 17, nullptr, {{10002, L""}}, {}, -6, {L"Process Failed!"}, {},
     nullptr},
    {"normal output current", 18, [](sim::DeviceImage& d) { d.analogOutput = 7.0f; }, {{10002, L"12"}}, {243},
     518, kNoErrors, {}, [](const sim::DeviceImage& d) { EXPECT_EQ(0.0f, d.analogOutput); }},
    {"clear current and historical faults", 21,
     [](sim::DeviceImage& d) {
         d.currentFaults[6] = 0x01;
         d.historicalFaults[0] = 0xAB;
     },
     {}, {138, 136}, 521, kNoErrors,
     {{12000, L"000000000000000000"}, {2012, L"0"}, {12001, L"000000000000000000"}}, nullptr},
    {"PST schedule", 19, nullptr, {{16012, L"31"}, {16015, L"8"}, {16016, L"601"}, {16030, L"1"}, {16031, L"2"}},
     {194, 196, 218}, 519, kNoErrors, {{16013, L"12"}, {16014, L"-3"}},
     [](const sim::DeviceImage& d) {
         EXPECT_EQ(31, d.pstInterval);
         EXPECT_EQ(601, d.schedule3);
     }},
    {"PST schedule without a start", 19, nullptr, {{16015, L"0"}, {16016, L"0"}}, {196, 218}, 519, kNoErrors, {},
     nullptr},
    {"PST settings", 30, nullptr, {{16000, L"12.5"}, {16002, L"40"}, {16011, L"1"}}, {249, 195}, 530, kNoErrors, {},
     [](const sim::DeviceImage& d) {
         EXPECT_EQ(12.5f, d.pstTravel);
         EXPECT_EQ(40, d.maximumTime);
     }},
    {"URX data", 33,
     [](sim::DeviceImage& d) { d.urxData = {2, 5, 16384, 2000, 8192, 1000}; },
     {}, {198, 218}, 533, kNoErrors,
     {{16037, L""}, {16038, L"@10.00@100.00@5.00@50.00"}, {16039, L"5"}, {16032, L"86400"}}, nullptr},
    {"PST data without data", 27, nullptr, {},
     {146, 198, 198, 198, 198, 198, 198, 198, 198, 198, 198, 198, 198, 198, 198, 198, 198, 198, 198, 198, 198, 218},
     527, kNoErrors, {{16037, L""}, {16038, L""}, {16022, L"3"}, {16028, L"65.000"}}, nullptr},
};

class DeviceOperations : public DeviceOperationFixture {};

TEST_F(DeviceOperations, EachOperationSendsItsSequenceAndStoresItsResults)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    const sim::DeviceImage initial = m_device->Image();
    for (const OperationCase& row : kQuickCases) {
        SCOPED_TRACE(row.name);
        sim::DeviceImage image = initial;
        if (row.device)
            row.device(image);
        m_device->SetImage(image);
        // A poll brings the device's state (its pressure unit) into the data set first.
        ASSERT_EQ(524, Run(24));
        ASSERT_NO_FATAL_FAILURE(SetValues(row.inputs));
        EXPECT_EQ(row.report, Run(row.operation));
        EXPECT_EQ(row.commands, SentCommands(row.commands.size()));
        EXPECT_EQ(row.errors, ErrorMessages());
        for (const auto& value : row.values)
            EXPECT_EQ(value.second, Item(value.first)) << "id " << value.first;
        if (row.check)
            row.check(m_device->Image());
    }
}

TEST_F(DeviceOperations, StrokeSequenceRestoresLatchTripsAtItsEnd)
{
    m_device->Edit(SetupMode);
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    EXPECT_EQ(509, Run(9));
    EXPECT_EQ(0x02, m_device->Image().configFlags[0]);
    EXPECT_EQ(531, Run(31));
    // The stroke state, the end state, then the configuration read right before it is written.
    EXPECT_EQ(Commands({179, 179, 210, 165}), SentCommands(4));
    EXPECT_EQ(0x06, m_device->Image().configFlags[0]);
    EXPECT_EQ(L"1", Item(4005));
    EXPECT_TRUE(HasReport(4005));
}

// However many strokes the sequence holds, its end switches latch trips on again.
TEST_F(DeviceOperations, LatchTripsComeBackAfterAnyNumberOfStrokes)
{
    const std::vector<long> sequences[] = {{9, 9, 31}, {9, 10, 9, 31}, {9, 11, 9, 9, 31}};
    m_device->Edit(SetupMode);
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    for (const std::vector<long>& sequence : sequences) {
        SCOPED_TRACE(testing::PrintToString(sequence));
        for (long operation : sequence)
            EXPECT_EQ(500 + operation, Run(operation));
        EXPECT_EQ(0x06, m_device->Image().configFlags[0]);
        EXPECT_EQ(L"1", Item(4005));
    }
}

TEST_F(DeviceOperations, StrokeThatFailsSwitchesLatchTripsOnAgain)
{
    m_device->Edit(SetupMode);
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    m_device->SetPositioningRefused(true);
    EXPECT_EQ(-6, Run(9));
    EXPECT_EQ(0x06, m_device->Image().configFlags[0]);
    m_device->SetPositioningRefused(false);
    EXPECT_EQ(509, Run(9));
    m_device->InjectForCommand(179, sim::HartFault::WithCode(132));
    EXPECT_EQ(-1, Run(11));
    EXPECT_EQ(0x06, m_device->Image().configFlags[0]);
}

TEST_F(DeviceOperations, RefusedCommandEndsTheOperationWithoutStoringItsGroup)
{
    m_device->Edit(SetupMode);
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    const std::wstring before = Item(5000);
    m_device->InjectForCommand(212, sim::HartFault::WithCode(132));
    EXPECT_EQ(-1, Run(6));
    EXPECT_EQ(Commands({249, 210, 165, 210, 3, 212}), SentCommands(6));
    EXPECT_EQ(before, Item(5000));
    // The configuration's part was done and stored before.
    EXPECT_EQ(L"100.00", Item(2005));
}

TEST_F(DeviceOperations, CommunicationErrorIsToldAndEndsTheOperation)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    m_device->InjectForCommand(216, sim::HartFault::Of(sim::HartFault::Kind::CommunicationError), 1);
    EXPECT_EQ(-1, Run(28));
    const std::vector<std::wstring> errors = ErrorMessages();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(0u, errors[0].find(L"Communication error: ")) << errors[0];
}

// An operation that an exception ends (an answer that is no hex, a communication error, in the
// operation or in the dispatcher's busy check) reports its failure to the controls and gives
// back the data-set lock it took.
TEST_F(DeviceOperations, ExceptionEndsTheOperationWithItsReportAndGivesBackTheLock)
{
    struct ExceptionCase {
        const char* name;
        long operation;
        uint8_t command;
        sim::HartFault::Kind fault;
        size_t locks; // the data-set locks the operation takes
    };
    const ExceptionCase cases[] = {
        {"PST whose start answers no hex", 4, 190, sim::HartFault::Kind::NonHex, 1},
        {"PST settings lost", 30, 195, sim::HartFault::Kind::CommunicationError, 0},
        {"busy check answering no hex", 13, 251, sim::HartFault::Kind::NonHex, 0},
    };
    m_device->Edit([](sim::DeviceImage& d) { d.configFlags[2] |= 0x80; });
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    for (const ExceptionCase& row : cases) {
        SCOPED_TRACE(row.name);
        m_device->InjectForCommand(row.command, sim::HartFault::Of(row.fault), 1);
        EXPECT_EQ(-1, Run(row.operation));
        EXPECT_EQ(row.locks, FrameCalls(L"IFdtContainer::LockDataSet"));
        EXPECT_EQ(row.locks, FrameCalls(L"IFdtContainer::UnlockDataSet"));
        const std::vector<std::wstring> errors = ErrorMessages();
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(0u, errors[0].find(L"Error: ")) << errors[0];
        // The recovery that follows keeps the device online, and the next operation runs.
        EXPECT_EQ(528, Run(28));
    }
}

TEST_F(DeviceOperations, WithoutConnectionOperationsAreRefused)
{
    m_channel->Script().connect.accept = VARIANT_FALSE;
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(S_OK, m_dtm->SetCommunication(m_channelObject, &result));
    m_communicationSet = true;
    ASSERT_TRUE(PumpUntilReport(-1, L"25"));
    const std::wstring before = Item(8000);
    for (long operation : {5L, 6L, 13L, 19L, 21L, 28L, 30L, 33L}) {
        SCOPED_TRACE(operation);
        EXPECT_EQ(-1, Run(operation));
    }
    EXPECT_EQ(before, Item(8000));
    EXPECT_TRUE(m_device->ReceivedCommandNumbers().empty());
}

TEST_F(DeviceOperations, PstSettingsWaitForValidInput)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    ASSERT_EQ(VARIANT_TRUE, SetItem(15001, _variant_t(L"1")));
    EXPECT_EQ(-7, Run(30));
    EXPECT_TRUE(SentCommands(0).empty());
}

// Data blocks: a block repeated, a block of one byte, an odd count, a block past the samples.
TEST_F(DeviceOperations, DataBlocksRepeatedOddAndOversized)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    // Two pairs, the first block repeated once and then cut after a byte and a half sample.
    m_device->ScriptBlocks({{0, 6, {2, 7, 16384}},
                            {0, 6, {2, 7, 16384}},
                            {0, 1, {9}},
                            {0, 3, {2000, 0x4444}},
                            {0, 2, {8192}},
                            {0, 2, {1000}}});
    EXPECT_EQ(533, Run(33));
    EXPECT_EQ(L"@10.00@100.00@5.00@50.00", Item(16038));
    EXPECT_EQ(L"7", Item(16039));
    std::vector<uint8_t> offsets;
    for (const sim::ReceivedCommand& command : m_device->Received()) {
        if (command.command == 198)
            offsets.push_back(command.data[4]);
    }
    // The offset advances only with an accepted block, and only by its whole samples.
    EXPECT_EQ(std::vector<uint8_t>({0, 6, 6, 6, 8, 10}), offsets);

    // A block claiming more than it can hold fails the load: no new curve (the good one before
    // stays), the frame is told.
    m_device->ScriptBlocks({{0, 100, {1, 0, 16384, 2000}}});
    EXPECT_EQ(-1, Run(33));
    EXPECT_EQ(L"@10.00@100.00@5.00@50.00", Item(16038));
    EXPECT_EQ(std::vector<std::wstring>({L"Error when loading data.\n"}), ErrorMessages());
}

// A load that fails, by a block the device garbles or by one it never answers, leaves the curves
// of the last good load in the data set.
TEST_F(DeviceOperations, FailedDiagnosticLoadKeepsTheLastGoodCurves)
{
    m_device->Edit([](sim::DeviceImage& d) { d.urxData = {2, 5, 16384, 2000, 8192, 1000}; });
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    ASSERT_EQ(533, Run(33));
    const std::wstring good = Item(16038);
    ASSERT_EQ(L"@10.00@100.00@5.00@50.00", good);
    m_device->ScriptBlocks({{0, 6, {2, 5, 16384}}, {0, 100, {2000, 0}}});
    EXPECT_EQ(-1, Run(33));
    EXPECT_EQ(good, Item(16038));
    m_device->InjectForCommand(198, sim::HartFault::Transport(0x90));
    EXPECT_EQ(-1, Run(33));
    EXPECT_EQ(good, Item(16038));
    m_device->ClearInjections();
}

TEST_F(DeviceOperations, EndlesslyRepeatedBlockFailsTheLoad)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    std::vector<sim::ScriptedBlock> blocks(1, {0, 6, {3, 0, 100}});
    blocks.resize(40, {0, 6, {3, 0, 100}});
    m_device->ScriptBlocks(blocks);
    EXPECT_EQ(-1, Run(33));
    EXPECT_EQ(L"", Item(16038));
}

TEST_F(DeviceOperations, AllZeroFirstBlockIsData)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    // A header of zeros (no pairs) is an answer, not a repetition of the block before it.
    m_device->Edit([&](sim::DeviceImage& d) { d.pstData.assign(20, 0); });
    EXPECT_EQ(527, Run(27));
    const std::vector<uint8_t> sent = m_device->ReceivedCommandNumbers();
    EXPECT_EQ(1, std::count(sent.begin(), sent.end(), uint8_t(198)));
    EXPECT_EQ(L"0", Item(16049));
    EXPECT_TRUE(ErrorMessages().empty());
}

TEST_F(DeviceOperations, MissingBlockAmongThePairsFailsTheLoad)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    m_device->Edit([](sim::DeviceImage& d) { d.urxData = {3, 0, 16384, 2000}; });
    EXPECT_EQ(-1, Run(33));
    EXPECT_EQ(L"", Item(16038));
    EXPECT_EQ(std::vector<std::wstring>({L"Error when loading data.\n"}), ErrorMessages());
}

} // namespace
