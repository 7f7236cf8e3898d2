// The HART command executor through the test frame's HART channel and the simulated device:
// answered commands decode into the variables, refusals and failures leave them as they were,
// failures below turn into CHartCommException, and every trace reaches the log at level 3.
#include "device/HartDevice.h"
#include "device/DeviceIdentity.h"
#include "foundation/DefaultErrorTexts.h"
#include "simulator/SimulatedDevice.h"
#include "tests/communication/CommunicationTestSupport.h"
#include "tests/support/LogCapture.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace communicationtest;
using Bytes = std::vector<uint8_t>;
using sim::HartFault;

// Each test runs m_hart against m_simulator: a command leaves through the provider, crosses the
// channel of the base fixture and is answered by the simulator. A test that skips ConnectDevice
// works on an executor that has its provider but no connection.
class HartDeviceTest : public CommunicationFixture {
public:
    void SetUp() override
    {
        // The base set-up goes first, because the lines below already use its channel and
        // provider. The responder and the provider are both in place before Initialize.
        CommunicationFixture::SetUp();
        m_simulator = std::make_shared<sim::CSimulatedDevice>();
        m_channel->SetResponder(m_simulator);
        m_hart.SetProvider(m_provider.get());
        Initialize();
    }

    // Returns void because the ASSERT macros can only be used in a function without a return
    // value.
    void ConnectDevice()
    {
        const Outcome outcome = OnWorker([&] { m_hart.Connect(B(L""), 0, B(L"")); });
        ASSERT_FALSE(outcome.threw) << outcome.code;
        ASSERT_TRUE(m_hart.IsConnected());
    }

    // SendCmd on a worker; what it returned, or how it failed.
    struct Sent {
        // Stays false when SendCmd throws, since the assignment in Send is then not reached. A
        // false result alone therefore does not tell a refusal from an exception; the flags below
        // do.
        bool result = false;
        bool commException = false;
        bool standardException = false;
        Outcome outcome;
    };
    // Runs SendCmd through OnWorker and sorts its failures by exception type. The two kinds end
    // differently: a CHartCommException travels on into the outcome, a standard exception stops
    // here and leaves only its flag.
    Sent Send(int command)
    {
        Sent sent;
        sent.outcome = OnWorker([&] {
            try {
                sent.result = m_hart.SendCmd(command);
            } catch (const CHartDevice::CHartCommException&) {
                sent.commException = true;
                // Thrown on so that OnWorker records the error code, which the tests read from
                // outcome.code.
                throw;
            } catch (const std::exception&) {
                sent.standardException = true;
            }
        });
        return sent;
    }

    // Also handed to the channel as its responder, so a fault injected here shapes the next
    // answers, and what the channel passed on can be read back.
    std::shared_ptr<sim::CSimulatedDevice> m_simulator;
    CHartDevice m_hart;
};

TEST_F(HartDeviceTest, NotConnectedSendsNothingAndSaysSo)
{
    testsupport::LogCapture log;
    const Sent sent = Send(0);
    EXPECT_FALSE(sent.result);
    EXPECT_FALSE(sent.outcome.threw);
    // Checked at both ends: the simulator received no command and the channel saw no transaction
    // request, so the refusal happens before the frame is involved.
    EXPECT_TRUE(m_simulator->Received().empty());
    EXPECT_TRUE(m_channel->RequestsOf(L"TransactionRequest").empty());
    const std::string text = log.Text();
    EXPECT_NE(std::string::npos, text.find("Level: 3")) << text;
    EXPECT_NE(std::string::npos, text.find("The device is not connected!")) << text;
}

TEST_F(HartDeviceTest, WithoutProviderTheFailureBecomesACommException)
{
    // A device of its own is needed, because SetUp has already given m_hart its provider. Without
    // one, SendCmd throws instead of returning false as it does when merely not connected.
    CHartDevice unset;
    testsupport::LogCapture log;
    try {
        unset.SendCmd(3);
        ADD_FAILURE() << "nothing thrown";
    } catch (const CHartDevice::CHartCommException& e) {
        EXPECT_EQ(ErrorCode::NotInitialized, e.GetErrorCode());
    }
    EXPECT_NE(std::string::npos, log.Text().find("The communication failed at command 3"));
}

TEST_F(HartDeviceTest, AnsweredCommandsDecodeIntoTheVariables)
{
    ConnectDevice();
    const Sent identity = Send(0);
    EXPECT_TRUE(identity.result);
    EXPECT_EQ(DeviceIdentity::kManufacturerCode, m_hart.manufacturerCode);
    EXPECT_EQ(DeviceIdentity::kDeviceTypeCode, m_hart.deviceTypeCode);
    EXPECT_EQ(m_simulator->Image().deviceId, m_hart.deviceId);
    EXPECT_EQ(0, m_hart.lastResponseCode);

    // A write, then the matching read, through the frame.
    std::memcpy(m_hart.tag, "TV-101  ", 8);
    std::memcpy(m_hart.descriptor, "PLANT 7 ESD     ", 16);
    m_hart.date = {{1, 2, 126}};
    EXPECT_TRUE(Send(18).result);
    // Cleared so that the comparison after command 13 can only succeed with characters decoded
    // from the answer, not with those left from the write.
    std::memset(m_hart.tag, 0, 8);
    EXPECT_TRUE(Send(13).result);
    EXPECT_EQ(std::string("TV-101  "), std::string(m_hart.tag, 8));
    EXPECT_EQ(0, std::memcmp("TV-101  ", m_simulator->Image().tag, 8));
    EXPECT_EQ(0x40, m_hart.lastDeviceStatus); // the write marked the configuration changed

    // No data either way.
    EXPECT_TRUE(Send(38).result);
    const std::vector<sim::ReceivedCommand> received = m_simulator->Received();
    // Commands 0, 18, 13 and 38 make four, which puts 38 at index 3. Connecting adds no command of
    // its own to the list.
    ASSERT_EQ(4u, received.size());
    EXPECT_EQ(38, received[3].command);
    EXPECT_TRUE(received[3].data.empty());
}

TEST_F(HartDeviceTest, RequestDataGoesOutAsUpperCaseHex)
{
    ConnectDevice();
    m_hart.pollingAddress = 5;
    EXPECT_TRUE(Send(6).result);
    std::memcpy(m_hart.tag, "ABCD    ", 8);
    std::memset(m_hart.descriptor, ' ', 16);
    // 0xAB, 0x0C and 0x7E need hex letters and a leading zero, so lower case digits or a dropped
    // zero would show in the request text.
    m_hart.date = {{0xAB, 0x0C, 0x7E}};
    EXPECT_TRUE(Send(18).result);
    EXPECT_TRUE(Send(0).result);

    const std::vector<frame::ChannelRequest> requests = m_channel->RequestsOf(L"TransactionRequest");
    ASSERT_EQ(3u, requests.size());
    EXPECT_NE(std::wstring::npos, requests[0].document.find(L"byteArray=\"05\"")) << requests[0].document;
    // The 21 bytes are 6 of packed tag (0420C4 820820), 12 of packed descriptor (820820 four
    // times, all blanks) and 3 of date (AB0C7E).
    EXPECT_NE(std::wstring::npos,
              requests[1].document.find(L"byteArray=\"0420C4820820820820820820820820820820AB0C7E\""))
        << requests[1].document;
    // Command 0 has no request data, and then the attribute is left out altogether rather than
    // sent empty.
    EXPECT_EQ(std::wstring::npos, requests[2].document.find(L"byteArray")) << requests[2].document;
}

TEST_F(HartDeviceTest, DeviceRefusalWithoutDataCountsAsAnsweredAndKeepsTheVariables)
{
    ConnectDevice();
    m_hart.manufacturerCode = 77;
    m_simulator->InjectForCommand(0, HartFault::WithCode(2), 1);
    // True means that the device answered, not that it accepted the command. A caller has to look
    // at lastResponseCode, here 2, to see the refusal.
    EXPECT_TRUE(Send(0).result);
    EXPECT_EQ(2, m_hart.lastResponseCode);
    EXPECT_EQ(77u, m_hart.manufacturerCode);
}

TEST_F(HartDeviceTest, CommunicationStatusAbove128FailsWithTheCodeAsANumber)
{
    ConnectDevice();
    m_hart.manufacturerCode = 77;
    m_simulator->InjectForCommand(0, HartFault::Transport(0x90), 1);
    testsupport::LogCapture log;
    const Sent sent = Send(0);
    // Unlike response code 2, a communication status makes SendCmd return false, yet still without
    // an exception. The code is kept in lastResponseCode either way.
    EXPECT_FALSE(sent.result);
    EXPECT_FALSE(sent.outcome.threw);
    EXPECT_EQ(0x90, m_hart.lastResponseCode);
    EXPECT_EQ(77u, m_hart.manufacturerCode);
    const std::string text = log.Text();
    const size_t at = text.find("communication failed: Code(144)");
    ASSERT_NE(std::string::npos, at) << text;
    // rfind searches backwards from the message, so a level 3 mark has to stand before it. 0x90
    // must appear as the decimal 144.
    EXPECT_NE(std::string::npos, text.rfind("Level: 3", at)) << text;
    EXPECT_EQ(std::string::npos, text.find('\x90')) << "the raw code byte reached the log";
}

TEST_F(HartDeviceTest, FailuresOfTheFrameBecomeCommExceptionsWithTheirCodes)
{
    ConnectDevice();
    const struct {
        HartFault fault;
        unsigned short code;
    } cases[] = {
        {HartFault::Of(HartFault::Kind::CommunicationError), ErrorCode::Communication},
        {HartFault::Of(HartFault::Kind::Abort), ErrorCode::NoResponse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        m_simulator->InjectForCommand(3, c.fault, 1);
        // A new capture for each case, so the text logged for the first failure cannot satisfy the
        // check of the second.
        testsupport::LogCapture log;
        const Sent sent = Send(3);
        EXPECT_TRUE(sent.commException);
        EXPECT_EQ(c.code, sent.outcome.code);
        EXPECT_NE(std::string::npos, log.Text().find("The communication failed at command 3")) << log.Text();
        // A failure may have ended the connection. Without connecting again, the next case would
        // get the quiet false of an unconnected device instead of its exception.
        if (!m_hart.IsConnected())
            ConnectDevice();
    }
}

TEST_F(HartDeviceTest, ShortAnswerIsRefusedWholeAndALongerOneDecodesItsLayout)
{
    ConnectDevice();
    m_hart.manufacturerCode = 77;
    m_hart.deviceId = 12345;
    m_simulator->InjectForCommand(0, HartFault::Short(1), 1);
    testsupport::LogCapture log;
    EXPECT_FALSE(Send(0).result);
    // The response code is taken over although the data is refused, so 0 here together with a
    // false result means an unusable answer, not success.
    EXPECT_EQ(0, m_hart.lastResponseCode);
    EXPECT_EQ(77u, m_hart.manufacturerCode);
    EXPECT_EQ(12345u, m_hart.deviceId);
    EXPECT_NE(std::string::npos, log.Text().find("Response too short at command 0: 11 of 12 data bytes")) << log.Text();

    // A success without any data is short too.
    m_simulator->InjectForCommand(0, HartFault::Short(12), 1);
    // Short(12) leaves none of the 12 bytes. An empty answer is accepted only with a refusing
    // response code such as 2; with code 0 it counts as too short.
    EXPECT_FALSE(Send(0).result);
    EXPECT_EQ(77u, m_hart.manufacturerCode);

    // Four bytes beyond the layout do no harm: the 12 known bytes are decoded and the command
    // succeeds.
    m_simulator->InjectForCommand(0, HartFault::Long(4), 1);
    EXPECT_TRUE(Send(0).result);
    EXPECT_EQ(DeviceIdentity::kManufacturerCode, m_hart.manufacturerCode);
}

TEST_F(HartDeviceTest, ResponseTextThatIsNoHexPassesAsItsStandardException)
{
    ConnectDevice();
    m_hart.manufacturerCode = 77;
    m_simulator->InjectForCommand(0, HartFault::Of(HartFault::Kind::NonHex), 1);
    const Sent sent = Send(0);
    // The conversion error is not wrapped in a CHartCommException, so a caller that catches only
    // that type does not catch this one.
    EXPECT_TRUE(sent.standardException);
    EXPECT_FALSE(sent.commException);
    EXPECT_EQ(77u, m_hart.manufacturerCode);
}

} // namespace
