// The frame's upload and download of the whole data set through the simulated positioner.
#include "DeviceOperationTestSupport.h"
#include <algorithm>
#include <cstdio>
#include <cwchar>

namespace {

using namespace devicetest;
using Commands = std::vector<uint8_t>;

const Commands kUploadCommands = {13, 0, 16, 3, 201, 12, 210, 200, 212, 137, 216, 207, 246, 246, 141, 142, 218, 219};

class DeviceTransfer : public DeviceOperationFixture {
protected:
    // An upload or download request of the frame; its end is the finished notice.
    std::wstring Transfer(bool upload)
    {
        CComPtr<IDtmOnlineParameter> online;
        EXPECT_EQ(S_OK, m_dtm->QueryInterface(IID_IDtmOnlineParameter, reinterpret_cast<void**>(&online)));
        if (!online)
            return L"";
        m_updatesBefore = m_recording->Updates().size();
        m_device->ClearRecord();
        m_frame.Container().Log().Clear();
        VARIANT_BOOL accepted = VARIANT_FALSE;
        const wchar_t* finished = upload ? L"IDtmEvents::OnUploadFinished" : L"IDtmEvents::OnDownloadFinished";
        EXPECT_EQ(S_OK, upload ? online->UploadRequest(B(L"invoke-1"), B(L""), &accepted)
                               : online->DownloadRequest(B(L"invoke-1"), B(L""), &accepted));
        EXPECT_EQ(VARIANT_TRUE, accepted);
        if (!PumpUntilFrameCall(finished))
            return L"";
        const std::vector<frame::FrameCall> calls = m_frame.Container().Log().CallsOf(finished);
        // The report to the user interfaces follows the notice to the frame.
        WaitForReport(upload ? 1 : 2);
        return calls[0].args.size() > 1 ? calls[0].args[0] + L":" + calls[0].args[1] : L"";
    }
    // The progress of the transfer: five steps from the one before its 30 (a poll before the
    // transfer reports 0, 50 and 100 too).
    std::vector<std::wstring> TransferProgress()
    {
        const std::vector<std::wstring> all = Progress();
        auto start = std::find(all.begin(), all.end(), L"30");
        if (start != all.begin() && start != all.end())
            --start;
        std::vector<std::wstring> steps;
        for (auto it = start; it != all.end() && steps.size() < 5; ++it)
            steps.push_back(*it);
        return steps;
    }
};

TEST_F(DeviceTransfer, UploadReadsTheWholeDeviceInto18Commands)
{
    m_device->Edit([](sim::DeviceImage& d) {
        d.hardwareSignaling = 0xF9;
        d.deviceInfo[4] = 3;
        d.pid[7] = 16384;
        d.status[6] = -250;
        d.positionErrorFlag = 0;
    });
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    const std::wstring errorTimeBefore = Item(5002);
    EXPECT_EQ(L"invoke-1:-1", Transfer(true));
    EXPECT_EQ(kUploadCommands, SentCommands(kUploadCommands.size()));
    EXPECT_TRUE(HasReport(501));
    EXPECT_EQ(std::vector<std::wstring>({L"10", L"30", L"50", L"90", L"100"}), TransferProgress());
    const std::pair<long, const wchar_t*> expected[] = {
        {1001, L"URX-001 "}, {1007, L"ESD VALVE       "}, {4000, L"125-6-24"}, {1003, L"41394"},
        {7001, L"5"}, {14000, L"Pelgar Trelun"}, {14001, L"Tav II URX"}, {7002, L"Bell 202 Voltage"},
        {14004, L"31"}, {14006, L"3"}, {1004, L"4711"}, {1008, L"4711"}, {4003, L"6"},
        {3001, L"SIMULATED DEVICE                "}, {3000, L"1"}, {4005, L"1"},
        {4006, L"0"}, {16019, L"1"}, {16018, L"1"}, {16020, L"0"}, {16021, L"0"}, {4001, L"1"},
        {2004, L"4.00"}, {2005, L"20.00"}, {4004, L"1"}, {14002, L"ADSD"}, {5000, L"5.00"},
        {5001, L"0"}, {5005, L"40.0"}, {5006, L"120.0"}, {6001, L"2"}, {6002, L"95.00"},
        {8003, L"-10"}, {8004, L"100.00"}, {10000, L"100.00"}, {12002, L"1"}, {12003, L"0"},
        {13003, L"-2.50"}, {13013, L"1.23"}, {13009, L"4"}, {16012, L"30"}, {16013, L"12"},
        {16014, L"-3"}, {16000, L"10.00"}, {16001, L"25.0"}, {16008, L"6.0"}, {16011, L"1"},
    };
    for (const auto& value : expected)
        EXPECT_EQ(value.second, Item(value.first)) << "id " << value.first;
    // A poll after the upload may store the supply pressure again, in its unit's format.
    EXPECT_DOUBLE_EQ(60.0, std::wcstod(Item(2009).c_str(), nullptr));
    // Without the position error check its time is not the device's to give.
    EXPECT_EQ(errorTimeBefore, Item(5002));
}

TEST_F(DeviceTransfer, UploadThatLosesACommandFailsAndStoresNothingOfIt)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    const std::wstring before = Item(8000);
    m_device->InjectForCommand(216, sim::HartFault::WithCode(132));
    EXPECT_EQ(L"invoke-1:0", Transfer(true));
    EXPECT_EQ(before, Item(8000));
    EXPECT_TRUE(HasReport(-1, L"1"));
    const std::vector<std::wstring> errors = ErrorMessages();
    EXPECT_NE(errors.end(), std::find(errors.begin(), errors.end(), L"Upload Failed!"));
}

TEST_F(DeviceTransfer, DownloadWritesTheDataSetAndAnUploadReadsItBack)
{
    m_device->Edit([](sim::DeviceImage& d) { d.mode = sim::kModeSetup; });
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    SetValues({{1006, L"NEW"}, {1007, L"A DESCRIPTOR OF 20 CH"}, {4000, L"110-6-11"}, {3001, L"MSG"},
               {1008, L"1234"}, {4006, L"2"}, {3000, L"0"}, {8004, L"1.5"}, {8000, L"77"}, {5001, L"1"},
               {5002, L"33"}, {16000, L"12.5"}, {10000, L"90"}, {7004, L"0"}, {6002, L"80"}, {12003, L"1"}});
    EXPECT_EQ(L"invoke-1:-1", Transfer(false));
    EXPECT_EQ(Commands({249, 210, 165, 18, 17, 19, 195, 173, 175, 242, 109, 134, 247, 247}), SentCommands(14));
    EXPECT_EQ(std::vector<std::wstring>({L"0", L"30", L"50", L"70", L"100"}), TransferProgress());
    const sim::DeviceImage image = m_device->Image();
    EXPECT_EQ("NEW     ", std::string(image.tag, 8));
    EXPECT_EQ("A DESCRIPTOR OF ", std::string(image.descriptor, 16));
    EXPECT_EQ(11, image.date[0]);
    EXPECT_EQ(6, image.date[1]);
    EXPECT_EQ(110, image.date[2]);
    EXPECT_EQ(1234u, image.finalAssemblyNumber);
    EXPECT_EQ(0x04, image.configFlags[0]);
    EXPECT_EQ(0x02, image.configFlags[2] & 0x03);
    EXPECT_EQ(245, image.pid[7]);
    EXPECT_EQ(33.0f, image.positionErrorTime);
    EXPECT_EQ(12.5f, image.pstTravel);
    EXPECT_EQ(0, image.burstModeControl);
    EXPECT_EQ(1, image.settings.at(7));
    EXPECT_EQ(L"NEW", Item(1001));
    EXPECT_EQ(L"0", Item(7004));

    // The round trip: what went out comes back.
    EXPECT_EQ(L"invoke-1:-1", Transfer(true));
    const std::pair<long, const wchar_t*> back[] = {
        {1006, L"NEW     "}, {4000, L"110-6-11"}, {1008, L"1234"}, {4006, L"2"}, {3000, L"0"}, {8004, L"1.50"},
        {8000, L"77"}, {5002, L"33.00"}, {16000, L"12.50"}, {10000, L"90.00"}, {6002, L"80.00"}, {12003, L"1"},
    };
    for (const auto& value : back)
        EXPECT_EQ(value.second, Item(value.first)) << "id " << value.first;
}

// Every value the upload stores and every request byte the download sends, for one device and
// one data set: the transfers' mapping of items to command fields and formats, pinned whole. The
// device's fields hold values that no other checked field holds, so that two fields swapped show;
// the flag bits, which can only be 0 or 1, get one pattern up and another down, so that each bit
// has a pair of its own.
TEST_F(DeviceTransfer, TransfersMapEveryItemToItsCommandField)
{
    m_device->Edit([](sim::DeviceImage& d) {
        d.mode = sim::kModeSetup;
        // Command 0.
        d.requestPreambles = 9;
        d.universalRevision = 7;
        d.deviceRevision = 3;
        d.softwareRevision = 4;
        d.hardwareSignaling = 5 << 3 | 2; // hardware revision 5, RS 485
        d.deviceFlags = 8;
        // Command 3: a pressure unit (MPa) the DTM has no format for, so that the poll leaves the
        // pressures of command 201 as the upload stored them.
        d.pressureUnit = 237;
        // Command 201: actuator 1, actuator 2, supply, pilot.
        const float analog[4] = {30.5f, 22.5f, 60.5f, 35.5f};
        std::copy(analog, analog + 4, d.analogValues);
        // Command 210; the bits and bytes the download does not own are set to show they go back.
        const uint8_t flags[4] = {0x83, 0x5A, 0x5A, 0xA5};
        std::copy(flags, flags + 4, d.configFlags);
        d.configValue1 = 1.5f;
        d.configValue2 = 4.25f;
        d.configValue3 = 20.5f;
        d.configTrailingValue = 0.75f;
        d.configTrailingUnit = 39;
        d.configByte1 = 0x3C;
        d.configByte2 = 11;
        // Command 200.
        const uint8_t info[5] = {0x01, 0x02, 0x00, 0x00, 0x03};
        std::copy(info, info + 5, d.deviceInfo);
        // Command 212.
        d.positionErrorBand = 5.25f;
        d.positionErrorFlag = 1;
        d.positionErrorTime = 10.5f;
        d.limitsByte = 0x66;
        d.supplyLow = 41.5f;
        d.supplyHigh = 120.5f;
        d.nearClosed = 2.5f;
        d.valveStuck = 3.75f;
        d.linkage = 4.75f;
        // Command 137.
        d.switch1 = 0x21;
        d.switch2 = 0x22;
        d.switch3 = 8.5f;
        d.switch4 = 12;
        d.switch5 = 13;
        d.switch6 = 95.5f;
        d.switch7 = 0x27;
        // Command 216: P, I, D, P adjust, beta, word 6, compensation, dead zone (50 %), boost, words 10 to 12.
        const uint16_t pid[12] = {100, 20, 14, 0xFFF6, 0xFFF9, 0x1111, 15, 8192, 16, 17, 18, 19};
        std::copy(pid, pid + 12, d.pid);
        // Command 207.
        d.retransmitterHigh = 99.5f;
        d.retransmitterLow = 0.5f;
        // Command 246.
        d.settings = {{6, 21}, {7, 22}};
        // Commands 141 and 142: status values 1 to 3, 5 to 9 (status4 and status10 apart).
        const int16_t status[9] = {23, -24, 25, 0, 26, 27, 2150, 1480, 3875};
        std::copy(status, status + 9, d.status);
        d.status4 = 65000;
        d.status10 = 12345;
        const uint8_t statusBytes[4] = {29, 30, 31, 28};
        std::copy(statusBytes, statusBytes + 4, d.statusBytes);
        // Commands 218 and 219.
        d.pstInterval = 32;
        d.schedule2 = 33;
        d.schedule3 = 600;
        d.schedule4 = 34;
        d.schedule5 = -35;
        d.pstTravel = 10.25f;
        d.minimumPressure = 25.5f;
        d.maximumTime = 36;
        d.pstSpeed = 1.75f;
        d.dwellTime = 37;
        d.frictionLow = 7.5f;
        d.frictionHigh = 9.5f;
        d.breakout = 5.5f;
        d.droop = 6.5f;
        d.pstSetting10 = 38;
        d.pstSetting11 = 39;
        d.scheduleEnabled = 40;
    });
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    EXPECT_EQ(L"invoke-1:-1", Transfer(true));
    // Pressures in a unit without a format of its own: one decimal.
    const std::pair<long, const wchar_t*> stored[] = {
        // 13: tag, descriptor, date (day, month, year).
        {1001, L"URX-001 "}, {1006, L"URX-001 "}, {1002, L"ESD VALVE       "}, {1007, L"ESD VALVE       "},
        {4000, L"125-6-24"},
        // 0: preambles, universal revision, device revision, software revision, signalling, flags, id.
        {7001, L"9"}, {14003, L"7"}, {14005, L"3"}, {14006, L"4"}, {7002, L"RS 485"}, {14004, L"5"},
        {7003, L"8"}, {1003, L"41394"}, {14000, L"Pelgar Trelun"}, {14001, L"Tav II URX"},
        // 16, 3; 201: actuator 1, actuator 2, supply, pilot.
        {1004, L"4711"}, {1008, L"4711"}, {4003, L"237"}, {13000, L"30.50"}, {13001, L"22.50"}, {2009, L"60.50"},
        {13002, L"35.50"},
        // 12.
        {3001, L"SIMULATED DEVICE                "},
        // 210: flag byte 0 0x83, byte 2 0x5A; the second and third value, the second byte.
        {3000, L"1"}, {4005, L"0"}, {4006, L"2"}, {16019, L"1"}, {16018, L"0"}, {16020, L"1"}, {16021, L"0"},
        {2004, L"4.25"}, {2005, L"20.50"}, {4001, L"11"},
        // 200: bit 1 of byte 1, byte 4.
        {4004, L"1"}, {14002, L"ADSD"},
        // 212: band, flag, time, low, high supply, near closed, stuck, linkage.
        {5000, L"5.25"}, {5001, L"1"}, {5002, L"10.50"}, {5005, L"41.5"}, {5006, L"120.5"}, {5004, L"2.50"},
        {5003, L"3.75"}, {5007, L"4.75"},
        // 137: the fourth, fifth and sixth field.
        {6001, L"12"}, {6000, L"13"}, {6002, L"95.50"},
        // 216.
        {8000, L"100"}, {8001, L"20"}, {8002, L"14"}, {8003, L"-10"}, {8005, L"-7"}, {8006, L"15"}, {8004, L"50.00"},
        {8007, L"16"},
        // 207: high, low; 246 with 6 and 7.
        {10000, L"99.50"}, {10001, L"0.50"}, {12002, L"21"}, {12003, L"22"},
        // 141: status1 to status10; 142: the fourth byte.
        {13006, L"23"}, {13007, L"-24"}, {13008, L"25"}, {13012, L"65000"}, {13010, L"26"}, {13011, L"27"},
        {13003, L"21.50"}, {13004, L"14.80"}, {13005, L"38.75"}, {13013, L"1.23"}, {13009, L"28"},
        // 218: interval, day offset, minute of day, next days, next minutes.
        {16012, L"32"}, {16015, L"33"}, {16016, L"600"}, {16013, L"34"}, {16014, L"-35"},
        // 219: travel, minimum pressure, time, speed, dwell, friction low, high, break away, droop,
        // the three setting bytes.
        {16000, L"10.25"}, {16001, L"25.5"}, {16002, L"36"}, {16003, L"1.75"}, {16004, L"37"}, {16005, L"7.5"},
        {16006, L"9.5"}, {16007, L"5.5"}, {16008, L"6.5"}, {16009, L"38"}, {16010, L"39"}, {16011, L"40"},
    };
    for (const auto& value : stored)
        EXPECT_EQ(value.second, Item(value.first)) << "id " << value.first;

    SetValues({{1006, L"PIN TAG"}, {1007, L"PINNED DESCRIPT"}, {4000, L"121-3-9"}, {3001, L"PINNED MESSAGE"},
               {1008, L"654321"}, {3000, L"0"}, {4005, L"1"}, {4006, L"1"}, {16019, L"1"}, {16018, L"0"},
               {16020, L"0"}, {16021, L"1"}, {4001, L"42"}, {4003, L"7"}, {16000, L"22.5"}, {16001, L"1.25"},
               {16002, L"45"}, {16003, L"2.625"}, {16004, L"46"}, {16005, L"0.5"}, {16006, L"8.75"},
               {16007, L"3.5"}, {16008, L"4.25"}, {16009, L"47"}, {16010, L"48"}, {16011, L"49"}, {8000, L"91"},
               {8001, L"182"}, {8002, L"27"}, {8003, L"-7"}, {8004, L"2.5"}, {8005, L"-3"}, {8006, L"11"},
               {8007, L"5"}, {5000, L"7.5"}, {5001, L"1"}, {5002, L"44"}, {5003, L"2.75"}, {5004, L"1.5"},
               {5005, L"2.25"}, {5006, L"8.5"}, {5007, L"3.25"}, {10000, L"95.5"}, {10001, L"4.5"},
               {7004, L"0"}, {6000, L"9"}, {6001, L"51"}, {6002, L"66.5"}, {12002, L"52"}, {12003, L"53"}});
    EXPECT_EQ(L"invoke-1:-1", Transfer(false));
    EXPECT_EQ(Commands({249, 210, 165, 18, 17, 19, 195, 173, 175, 242, 109, 134, 247, 247}), SentCommands(14));
    // The request data of each command after the busy check, in hexadecimal.
    const std::pair<uint8_t, const char*> sent[] = {
        {249, ""},
        {210, ""},
        // Flags (byte 0 0x85, byte 2 0x99), the four values, the fourth unit, the first byte, unit, second byte.
        {165, "85 5A 99 A5 3F C0 00 00 40 88 00 00 41 A4 00 00 3F 40 00 00 27 3C 07 2A"},
        {18, "40 93 A0 50 11 E0 40 93 8E 14 48 04 15 30 D2 25 05 20 09 03 79"},
        {17, "40 93 8E 14 48 0D 15 34 C1 1C 58 20 82 08 20 82 08 20 82 08 20 82 08 20"},
        {19, "09 FB F1"},
        {195, "41 B4 00 00 3F A0 00 00 00 2D 40 28 00 00 00 2E 3F 00 00 00 41 0C 00 00 40 60 00 00 40 88 00 00 "
              "2F 30 31"},
        // Dead zone 2.5 % is 409 counts.
        {173, "00 5B 00 B6 00 1B FF F9 FF FD 11 11 00 0B 01 99 00 05 00 11 00 12 00 13"},
        {175, "40 F0 00 00 01 42 30 00 00 66 40 10 00 00 41 08 00 00 3F C0 00 00 40 30 00 00 40 50 00 00"},
        {242, "39 42 BF 00 00 40 90 00 00"},
        {109, "00"},
        {134, "21 22 41 08 00 00 33 09 42 85 00 00 27"},
        {247, "06 34"},
        {247, "07 35"},
    };
    const std::vector<sim::ReceivedCommand> received = m_device->Received();
    auto at = std::find_if(received.begin(), received.end(),
                           [](const sim::ReceivedCommand& command) { return command.command == 251; });
    for (const auto& command : sent) {
        ASSERT_NE(received.end(), at);
        ++at;
        ASSERT_NE(received.end(), at);
        std::string hex;
        for (uint8_t byte : at->data) {
            char digits[4] = {};
            std::snprintf(digits, sizeof digits, hex.empty() ? "%02X" : " %02X", byte);
            hex += digits;
        }
        EXPECT_EQ(command.first, at->command);
        EXPECT_EQ(command.second, hex) << "command " << static_cast<int>(command.first);
    }
}

TEST_F(DeviceTransfer, DownloadRefusals)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    // Not in Setup mode: only the mode read.
    EXPECT_EQ(L"invoke-1:0", Transfer(false));
    EXPECT_EQ(Commands({249}), SentCommands(1));
    EXPECT_EQ(std::vector<std::wstring>({L"Please Set to Setup Mode."}), ErrorMessages());
    EXPECT_TRUE(HasReport(-3, L"2"));

    // A date that does not parse leaves tag, descriptor and date as they are, and says so.
    m_device->Edit([](sim::DeviceImage& d) { d.mode = sim::kModeSetup; });
    SetValues({{1006, L"SKIPPED"}, {4000, L"2024-13"}});
    EXPECT_EQ(L"invoke-1:-1", Transfer(false));
    EXPECT_EQ(Commands({249, 210, 165, 17, 19}), SentCommands(5, false));
    EXPECT_EQ("URX-001 ", std::string(m_device->Image().tag, 8));
    EXPECT_EQ(L"URX-001 ", Item(1001));
    EXPECT_EQ(1u, ErrorMessages().size());

    // Invalid input in a view: nothing is sent.
    ASSERT_EQ(VARIANT_TRUE, SetItem(15001, _variant_t(L"1")));
    EXPECT_EQ(L"invoke-1:0", Transfer(false));
    EXPECT_TRUE(SentCommands(0).empty());
}

// A command that the device answers with an error response code fails the transfer or the
// operation, names the command, and leaves the data set with what the device holds; a warning is
// no refusal.
TEST_F(DeviceTransfer, RefusedCommandFailsAndKeepsWhatTheDeviceHolds)
{
    struct RefusalCase {
        const char* name;
        long operation; // 1 upload, 2 download, else the operation's number
        uint8_t command;
        uint8_t code;
        LONG report;
        long id;              // a value the command carries
        const wchar_t* value; // its text after; null: as before
    };
    const RefusalCase cases[] = {
        {"download, write protected", 2, 19, 7, -1, 1004, nullptr},
        {"download, device-specific error", 2, 165, 70, -1, 4007, nullptr},
        {"upload, command error", 1, 216, 6, -1, 8000, nullptr},
        {"control parameters, write protected", 13, 173, 7, -1, 8000, L"55"},
        {"control parameters, warning", 13, 173, 8, 513, 8000, L"100"},
        {"download, warning", 2, 19, 8, 502, 1004, L"4321"},
    };
    m_device->Edit([](sim::DeviceImage& d) { d.mode = sim::kModeSetup; });
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    const uint32_t assembly = m_device->Image().finalAssemblyNumber;
    for (const RefusalCase& row : cases) {
        SCOPED_TRACE(row.name);
        SetValues({{1008, L"4321"}, {4003, L"6"}, {8000, L"55"}});
        const std::wstring before = Item(row.id);
        m_device->InjectForCommand(row.command, sim::HartFault::WithCode(row.code), 1);
        const std::wstring number = std::to_wstring(row.operation);
        if (row.operation <= 2) {
            const bool upload = row.operation == 1;
            EXPECT_EQ(row.report < 0 ? L"invoke-1:0" : L"invoke-1:-1", Transfer(upload));
            EXPECT_TRUE(row.report < 0 ? HasReport(row.report, number) : HasReport(row.report));
        } else {
            EXPECT_EQ(row.report, Run(row.operation));
        }
        EXPECT_EQ(row.value ? std::wstring(row.value) : before, Item(row.id));
        const std::vector<std::wstring> errors = ErrorMessages();
        const std::wstring named = L"command " + std::to_wstring(row.command) + L" ";
        const bool told = std::any_of(errors.begin(), errors.end(),
                                      [&](const std::wstring& e) { return e.find(named) != std::wstring::npos; });
        EXPECT_EQ(row.report < 0, told);
        m_device->ClearInjections();
    }
    // The refused command changed nothing in the device either.
    EXPECT_EQ(assembly, m_device->Image().finalAssemblyNumber);
}

} // namespace

namespace {

TEST_F(DeviceTransfer, BusyDeviceRefusesBothTransfers)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    for (const bool upload : {true, false}) {
        m_device->HoldBusy(1);
        EXPECT_EQ(L"invoke-1:0", Transfer(upload)) << upload;
        EXPECT_TRUE(HasReport(-2, upload ? L"1" : L"2")) << upload;
        EXPECT_EQ(Commands(), SentCommands(0)) << upload;
        EXPECT_TRUE(m_frame.PumpUntil(30000, [&] { return !ErrorMessages().empty(); }));
        EXPECT_EQ(std::vector<std::wstring>({L"Device is busy, please wait a moment!"}), ErrorMessages());
    }
}

TEST_F(DeviceTransfer, EachRequestIsFinishedWithItsOwnInvokeId)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    CComPtr<IDtmOnlineParameter> online = As<IDtmOnlineParameter>();
    ASSERT_TRUE(online);
    m_frame.Container().Log().Clear();
    VARIANT_BOOL accepted = VARIANT_FALSE;
    ASSERT_EQ(S_OK, online->UploadRequest(B(L"first"), B(L""), &accepted));
    EXPECT_EQ(VARIANT_TRUE, accepted);
    // Not in Setup mode: refused, and finished as such.
    ASSERT_EQ(S_OK, online->DownloadRequest(B(L"second"), B(L""), &accepted));
    EXPECT_EQ(VARIANT_TRUE, accepted);
    ASSERT_EQ(S_OK, online->UploadRequest(B(L"third"), B(L""), &accepted));
    EXPECT_EQ(VARIANT_TRUE, accepted);
    ASSERT_TRUE(PumpUntilFrameCall(L"IDtmEvents::OnUploadFinished", 2));
    ASSERT_TRUE(PumpUntilFrameCall(L"IDtmEvents::OnDownloadFinished"));
    std::vector<std::wstring> uploads;
    for (const frame::FrameCall& call : m_frame.Container().Log().CallsOf(L"IDtmEvents::OnUploadFinished"))
        uploads.push_back(call.args.size() > 1 ? call.args[0] + L":" + call.args[1] : L"");
    EXPECT_EQ(std::vector<std::wstring>({L"first:-1", L"third:-1"}), uploads);
    const frame::FrameCall download = m_frame.Container().Log().CallsOf(L"IDtmEvents::OnDownloadFinished")[0];
    ASSERT_LT(1u, download.args.size());
    EXPECT_EQ(L"second:0", download.args[0] + L":" + download.args[1]);
}

TEST_F(DeviceTransfer, OfflineUploadConnectsForItselfOnly)
{
    m_channel->Script().connect.accept = VARIANT_FALSE;
    ASSERT_NO_FATAL_FAILURE(SetCommunication());
    ASSERT_TRUE(PumpUntilReport(-1, L"25"));
    m_channel->Script().connect.accept = VARIANT_TRUE;
    const size_t connects = m_channel->RequestsOf(L"ConnectRequest").size();
    EXPECT_EQ(L"invoke-1:-1", Transfer(true));
    EXPECT_TRUE(HasReport(501));
    // Offline, there is no busy check and no poll.
    EXPECT_EQ(kUploadCommands, m_device->ReceivedCommandNumbers());
    EXPECT_EQ(connects + 1, m_channel->RequestsOf(L"ConnectRequest").size());
    EXPECT_EQ(1u, m_channel->RequestsOf(L"DisconnectRequest").size());
    EXPECT_EQ(L"0", Item(15000));
}

TEST_F(DeviceTransfer, RequestsBeforeTheChannelAndAfterItsEndAreRefused)
{
    CComPtr<IDtmOnlineParameter> online = As<IDtmOnlineParameter>();
    ASSERT_TRUE(online);
    // Both requests answer S_OK and FALSE.
    const auto expectRefused = [&](const wchar_t* invokeId) {
        for (const bool upload : {true, false}) {
            VARIANT_BOOL accepted = VARIANT_TRUE;
            EXPECT_EQ(S_OK, upload ? online->UploadRequest(B(invokeId), B(L""), &accepted)
                                   : online->DownloadRequest(B(invokeId), B(L""), &accepted));
            EXPECT_EQ(VARIANT_FALSE, accepted) << invokeId << " " << upload;
        }
    };
    expectRefused(L"early");

    ASSERT_NO_FATAL_FAILURE(GoOnline());
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(VARIANT_TRUE, Call(m_dtm->PrepareToReleaseCommunication(&result), result));
    ASSERT_TRUE(PumpUntilFrameCall(L"IDtmEvents::OnPreparedToReleaseCommunication"));
    // No worker runs any more: nothing would ever finish them.
    expectRefused(L"late");
    frame::CTestFrame::PumpPending();
    EXPECT_EQ(0u, FrameCalls(L"IDtmEvents::OnUploadFinished") + FrameCalls(L"IDtmEvents::OnDownloadFinished"));
    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->ReleaseCommunication(&result), result));
    m_communicationSet = false;
}

TEST_F(DeviceTransfer, UploadWhoseDisconnectFailsGivesBackLockAndFlag)
{
    // Offline: the upload connects for itself, and the frame then refuses the disconnect.
    m_channel->Script().connect.accept = VARIANT_FALSE;
    ASSERT_NO_FATAL_FAILURE(SetCommunication());
    ASSERT_TRUE(PumpUntilReport(-1, L"25"));
    m_channel->Script().connect.accept = VARIANT_TRUE;
    m_channel->Script().disconnect.accept = VARIANT_FALSE;
    m_frame.Container().Log().Clear();
    CComPtr<IDtmOnlineParameter> online = As<IDtmOnlineParameter>();
    ASSERT_TRUE(online);
    VARIANT_BOOL accepted = VARIANT_FALSE;
    ASSERT_EQ(S_OK, online->UploadRequest(B(L"invoke-1"), B(L""), &accepted));
    ASSERT_EQ(VARIANT_TRUE, accepted);
    ASSERT_TRUE(PumpUntilFrameCall(L"IDtmEvents::OnUploadFinished"));
    const frame::FrameCall finished = m_frame.Container().Log().CallsOf(L"IDtmEvents::OnUploadFinished")[0];
    ASSERT_LT(1u, finished.args.size());
    EXPECT_EQ(L"invoke-1:0", finished.args[0] + L":" + finished.args[1]);
    EXPECT_EQ(1u, FrameCalls(L"IFdtContainer::LockDataSet"));
    EXPECT_EQ(1u, FrameCalls(L"IFdtContainer::UnlockDataSet"));
    // The user interfaces hear that the DTM communicates no more.
    EXPECT_TRUE(m_frame.PumpUntil(30000, [&] {
        std::wstring last;
        for (const frame::ControlUpdate& update : m_recording->Updates()) {
            if (update.code == 1 && update.text.find(L"isCommunicating") != std::wstring::npos)
                last = update.text;
        }
        return last == L"<DTMInfo isCommunicating='0' />";
    }));
    const std::vector<std::wstring> errors = ErrorMessages();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(0u, errors[0].find(L"Error: ")) << errors[0];
    m_channel->Script().disconnect.accept = VARIANT_TRUE;
}

TEST_F(DeviceTransfer, RefusedDataSetLockFailsTheUploadAndThePartialStrokeTest)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    m_frame.Container().Answers().lock = VARIANT_FALSE;
    EXPECT_EQ(L"invoke-1:0", Transfer(true));
    EXPECT_TRUE(HasReport(-1, L"1"));
    EXPECT_EQ(Commands(), SentCommands(0));
    const std::vector<std::wstring> errors = ErrorMessages();
    EXPECT_NE(errors.end(), std::find(errors.begin(), errors.end(), L"Upload Failed!"));
    EXPECT_EQ(-1, Run(4));
    const std::vector<uint8_t> sent = m_device->ReceivedCommandNumbers();
    EXPECT_EQ(sent.end(), std::find(sent.begin(), sent.end(), uint8_t(190)));
}

} // namespace
