// The synchronous HART access through the test frame's HART channel: connect, data exchange and
// disconnect round trips with their documents, the DTM's states on the way, and every refusal.
#include "CommunicationTestSupport.h"

#include <vector>

namespace {

using namespace communicationtest;

const wchar_t kReference[] = L"REF-0001";

// The documents as MSXML writes them.
const wchar_t kConnectRequest[] =
    L"<?xml version=\"1.0\"?>\r\n"
    L"<FDT xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">\r\n"
    L"\t<ConnectRequest fdt:tag=\"TV-101\">\r\n\t\t<ShortAddress shortAddress=\"3\"/>\r\n\t</ConnectRequest>\r\n"
    L"</FDT>\r\n";
const wchar_t kDataExchangeRequest[] =
    L"<?xml version=\"1.0\"?>\r\n"
    L"<FDT xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">\r\n"
    L"\t<DataExchangeRequest commandNumber=\"0\" communicationReference=\"REF-0001\">\r\n"
    L"\t\t<fdt:CommunicationData byteArray=\"0102\"/>\r\n\t</DataExchangeRequest>\r\n</FDT>\r\n";
const wchar_t kDisconnectRequest[] =
    L"<?xml version=\"1.0\"?>\r\n"
    L"<FDT xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">\r\n"
    L"\t<DisconnectRequest communicationReference=\"REF-0001\"/>\r\n</FDT>\r\n";

class HartAccess : public CommunicationFixture {
public:
    void SetUp() override
    {
        CommunicationFixture::SetUp();
        m_channel->Script().reference = frame::HartChannelScript::Reference::Fixed;
        m_channel->Script().fixedReference = kReference;
        m_channel->OnRequest([this](const frame::ChannelRequest& request) {
            m_statesAtRequests.push_back(State());
            (void)request;
        });
    }

    std::vector<unsigned long> m_statesAtRequests;
};

TEST_F(HartAccess, ConnectExchangeDisconnectRoundTrip)
{
    Initialize();
    frame::HartAnswer answer;
    answer.deviceStatus = 0x40;
    answer.data = {0x01, 0xAB};
    m_responder->Script(0, answer);

    ASSERT_TRUE(Connect());
    EXPECT_EQ(DtmState::Online, State());
    EXPECT_EQ(ConnectionState::Connected, m_provider->GetConnectionState());
    EXPECT_EQ(kReference, Str(m_provider->GetCommunicationReference()));
    std::wstring data;
    HartResponseStatus status;
    const Outcome exchanged = OnWorker([&] { data = Str(m_access.DataExchange(0, &status, B(L"0102"))); });
    EXPECT_FALSE(exchanged.threw) << exchanged.code;
    EXPECT_EQ(L"01AB", data);
    EXPECT_EQ(0x40, status.deviceStatus);
    EXPECT_EQ(1, status.isCommandResponse);
    EXPECT_EQ(0, status.responseCode);
    const Outcome disconnected = OnWorker([&] { m_access.Disconnect(); });
    EXPECT_FALSE(disconnected.threw) << disconnected.code;
    EXPECT_EQ(DtmState::CommunicationSet, State());
    EXPECT_EQ(ConnectionState::Disconnected, m_provider->GetConnectionState());
    EXPECT_EQ(L"", Str(m_provider->GetCommunicationReference()));

    const std::vector<frame::ChannelRequest> requests = m_channel->Requests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ(L"ConnectRequest", requests[0].method);
    EXPECT_EQ(kConnectRequest, requests[0].document);
    EXPECT_EQ(kHartProtocolId, requests[0].protocolId);
    EXPECT_TRUE(requests[0].withCallback);
    EXPECT_EQ(kDataExchangeRequest, requests[1].document);
    EXPECT_EQ(kDisconnectRequest, requests[2].document);
    // The invoke ids are fresh lower-case GUIDs.
    EXPECT_EQ(36u, requests[0].invokeId.size());
    EXPECT_NE(requests[0].invokeId, requests[1].invokeId);
    for (wchar_t c : requests[1].invokeId)
        EXPECT_FALSE(iswupper(c));
    // The frame sees the DTM going online, online and going offline as each request arrives.
    EXPECT_EQ((std::vector<unsigned long>{DtmState::GoingOnline, DtmState::Online, DtmState::GoingOffline}),
              m_statesAtRequests);
    ASSERT_EQ(1u, m_responder->ReceivedCommands().size());
    EXPECT_EQ(3, m_responder->ReceivedCommands()[0].shortAddress);
    EXPECT_EQ((std::vector<uint8_t>{0x01, 0x02}), m_responder->ReceivedCommands()[0].data);
}

} // namespace
