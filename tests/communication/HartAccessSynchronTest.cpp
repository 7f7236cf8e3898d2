// The synchronous HART access through the test frame's HART channel: connect, data exchange and
// disconnect round trips with their documents, the DTM's states on the way, and every refusal.
#include "CommunicationTestSupport.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "foundation/XMLLoader.h"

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

TEST_F(HartAccess, WithoutProviderNothingIsSent)
{
    CHartAccessSynchron unset;
    HartResponseStatus status;
    for (const std::function<void()>& call : {std::function<void()>([&] { unset.Connect(B(L"T"), 1, B(L"")); }),
                                              std::function<void()>([&] { unset.Disconnect(); }),
                                              std::function<void()>([&] { unset.DataExchange(0, &status, B(L"")); }),
                                              std::function<void()>([&] { unset.IsConnected(); })})
        EXPECT_EQ(528, OnWorker(call).code);
    EXPECT_EQ(0u, m_channel->Requests().size());
}

TEST_F(HartAccess, DataExchangeHandsBackWhatTheDeviceAnswered)
{
    Initialize();
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(m_access.IsConnected());
    struct Case {
        const char* name;
        frame::HartAnswer answer;
        const wchar_t* data;
        int isCommandResponse;
    };
    frame::HartAnswer plain;
    frame::HartAnswer transport;
    transport.kind = frame::HartAnswer::Kind::CommunicationStatus;
    transport.responseCode = 0x90;
    frame::HartAnswer refused;
    refused.responseCode = 2;
    refused.deviceStatus = 0x10;
    refused.data = {0xFF};
    frame::HartAnswer raw;
    raw.rawByteArraySet = true;
    raw.rawByteArray = L"ABC";
    const Case cases[] = {
        {"no data", plain, L"", 1},
        {"transport failure", transport, L"", 0},
        {"response code 2", refused, L"FF", 1},
        {"byteArray as the frame wrote it", raw, L"ABC", 1},
    };
    for (const Case& c : cases) {
        m_responder->Script(48, c.answer);
        std::wstring data = L"unset";
        HartResponseStatus status;
        const Outcome outcome = OnWorker([&] { data = Str(m_access.DataExchange(48, &status, B(L""))); });
        EXPECT_FALSE(outcome.threw) << c.name << " " << outcome.code;
        EXPECT_EQ(c.data, data) << c.name;
        EXPECT_EQ(c.isCommandResponse, status.isCommandResponse) << c.name;
        EXPECT_EQ(c.answer.responseCode, status.responseCode) << c.name;
        EXPECT_EQ(c.answer.deviceStatus, status.deviceStatus) << c.name;
    }
    // Empty request data: no fdt:CommunicationData in the request.
    EXPECT_EQ(std::wstring::npos, m_channel->RequestsOf(L"TransactionRequest").back().document.find(L"CommunicationData"));
}

TEST_F(HartAccess, SchemaVersionInUseIsTheLowestOfRequestedInstalledAndParent)
{
    Initialize();
    m_channel->Script().fdt121 = true;
    SchemaVersion requested;
    requested.Set(1, 2, 1, 0);
    struct Case {
        const char* name;
        unsigned parentMinor, parentRelease;
        bool fourArguments;
        bool systemTagSent;
        SchemaVersion inUse;
    };
    SchemaVersion v1210, v1200;
    v1210.Set(1, 2, 1, 0);
    v1200.Set(1, 2, 0, 0);
    const Case cases[] = {
        {"1.2.1 frame", 2, 1, true, true, v1210},
        {"1.2.0 frame lowers it", 2, 0, true, true, v1200},
        {"three arguments", 2, 1, false, false, SchemaVersion()},
    };
    for (const Case& c : cases) {
        m_channel->Script().parentDocument = frame::ParentVersionDocument(1, c.parentMinor, c.parentRelease, 0);
        const Outcome outcome = OnWorker([&] {
            if (c.fourArguments)
                m_access.Connect(B(L"TV"), 1, B(L"SYS-1"), requested);
            else
                m_access.Connect(B(L"TV"), 1, B(L"SYS-1"));
        });
        ASSERT_FALSE(outcome.threw) << c.name << " " << outcome.code;
        const std::wstring request = m_channel->RequestsOf(L"ConnectRequest").back().document;
        EXPECT_EQ(c.systemTagSent, request.find(L"fdt:systemTag=\"SYS-1\"") != std::wstring::npos) << c.name;
        EXPECT_EQ(0, m_access.GetSchemaVersion().CompareTo(c.inUse)) << c.name;
        ASSERT_FALSE(OnWorker([&] { m_access.Disconnect(); }).threw) << c.name;
    }
}

TEST_F(HartAccess, SchemaWithoutVersionDefaultFailsTheConnectBeforeAnythingIsSent)
{
    Initialize();
    const std::wstring folder = testsupport::MakeTempFolder(L"hart-schema-without-version");
    for (const wchar_t* name : {L"FDTHARTCommunicationSchema.xml", L"FDTDataTypesSchema.xml"}) {
        std::ifstream in(testsupport::TestDataPath(std::wstring(L"schemas\\") + name).c_str(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        std::string schema = content.str();
        const std::string withDefault = " default=\"1.21\"";
        if (schema.find(withDefault) != std::string::npos)
            schema.erase(schema.find(withDefault), withDefault.size());
        std::ofstream((folder + L"\\" + name).c_str(), std::ios::binary) << schema;
    }
    // A frame whose schema folder holds that schema: a cache of its own.
    CComPtr<IXMLDOMSchemaCollection> frameSchemas = GetXMLLoader()->GetSchemaCache();
    GetXMLLoader()->SetSchemaCache(nullptr);
    const bool loaded = GetXMLLoader()->LoadSchemas(B(folder));
    const Outcome outcome = ConnectOutcome();
    GetXMLLoader()->SetSchemaCache(frameSchemas);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(573, outcome.code);
    EXPECT_EQ(0u, m_channel->Requests().size());
}

} // namespace
