// The HART request documents the DTM writes and what it reads out of the frame's responses.
#include "CommunicationTestSupport.h"

#include "communication/HART/HartXMLBuilder.h"
#include "communication/HART/HartXMLExtractor.h"
#include "foundation/NullNamespaceManager.h"
#include "foundation/XMLLoader.h"

namespace {

using namespace communicationtest;

const wchar_t kRoot[] =
    L"<?xml version=\"1.0\"?>\r\n"
    L"<FDT xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">\r\n";

std::wstring ConnectText(const wchar_t* attributes, const wchar_t* address)
{
    return std::wstring(kRoot) + L"\t<ConnectRequest " + attributes + L">\r\n\t\t<ShortAddress shortAddress=\"" +
           address + L"\"/>\r\n\t</ConnectRequest>\r\n</FDT>\r\n";
}

SchemaVersion Version(unsigned long major, unsigned long minor, unsigned long release, unsigned long build)
{
    SchemaVersion version;
    version.Set(major, minor, release, build);
    return version;
}

std::wstring Response(const std::wstring& status, const std::wstring& data = L"")
{
    return L"<FDT xmlns='x-schema:FDTHARTCommunicationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
           L"<DataExchangeResponse commandNumber='1' communicationReference='r'>" +
           data + status + L"</DataExchangeResponse></FDT>";
}

// The frame's schemas load in Environment: the documents are checked against them here.
class HartDocuments : public CommunicationFixture {
public:
    void ExpectValid(const _bstr_t& document)
    {
        EXPECT_NO_THROW(GetXMLLoader()->Validate(B(L"request"), document, true)) << testing::PrintToString(Str(document));
    }
};

TEST_F(HartDocuments, ConnectRequests)
{
    CHartXMLBuilder builder;
    struct Case {
        SchemaVersion version;
        unsigned char address;
        const wchar_t* systemTag;
        std::wstring expected;
    } cases[] = {
        {Version(0, 0, 0, 0), 0, L"SYS", ConnectText(L"fdt:tag=\"TV&lt;1\"", L"0")},
        {Version(1, 2, 0, 9), 255, L"SYS", ConnectText(L"fdt:tag=\"TV&lt;1\"", L"255")},
        {Version(1, 2, 1, 0), 17, L"", ConnectText(L"fdt:tag=\"TV&lt;1\"", L"17")},
        {Version(1, 2, 1, 0), 17, L"S'1", ConnectText(L"fdt:tag=\"TV&lt;1\" fdt:systemTag=\"S'1\"", L"17")},
    };
    for (const Case& c : cases) {
        builder.SetSchemaVersion(c.version);
        const _bstr_t request = builder.ConnectRequest(B(L"TV<1"), c.address, B(c.systemTag));
        EXPECT_EQ(c.expected, Str(request));
        ExpectValid(request);
    }
}

TEST_F(HartDocuments, DisconnectAndDataExchangeRequests)
{
    CHartXMLBuilder builder;
    const _bstr_t disconnect = builder.DisconnectRequest(B(L"r&1"));
    EXPECT_EQ(std::wstring(kRoot) + L"\t<DisconnectRequest communicationReference=\"r&amp;1\"/>\r\n</FDT>\r\n",
              Str(disconnect));
    ExpectValid(disconnect);
    const _bstr_t empty = builder.DataExchangeRequest(48, B(L"r"), B(L""));
    EXPECT_EQ(std::wstring(kRoot) + L"\t<DataExchangeRequest commandNumber=\"48\" communicationReference=\"r\"/>\r\n</FDT>\r\n",
              Str(empty));
    ExpectValid(empty);
    const _bstr_t data = builder.DataExchangeRequest(255, B(L"r"), B(L"0102"));
    EXPECT_EQ(std::wstring(kRoot) +
                  L"\t<DataExchangeRequest commandNumber=\"255\" communicationReference=\"r\">\r\n"
                  L"\t\t<fdt:CommunicationData byteArray=\"0102\"/>\r\n\t</DataExchangeRequest>\r\n</FDT>\r\n",
              Str(data));
    ExpectValid(data);
}

TEST_F(HartDocuments, StatusOfResponses)
{
    CHartXMLExtractor extractor;
    HartResponseStatus status;
    try {
        extractor.GetStatus(&status);
        ADD_FAILURE() << "no exception";
    } catch (const CBaseException& e) {
        EXPECT_EQ(528, e.GetErrorCode());
    }
    extractor.LoadXML(B(Response(L"<Status deviceStatus='64'><CommunicationStatus value='132'/></Status>")));
    extractor.GetStatus(&status);
    EXPECT_EQ(64, status.deviceStatus);
    EXPECT_EQ(0, status.isCommandResponse);
    EXPECT_EQ(132, status.responseCode);
    EXPECT_EQ(L"", Str(extractor.GetByteArray()));

    extractor.LoadXML(B(Response(L"<Status deviceStatus='0'><CommandResponse value='0'/></Status>",
                                 L"<fdt:CommunicationData byteArray='A1B2'/>")));
    extractor.GetStatus(&status);
    EXPECT_EQ(1, status.isCommandResponse);
    EXPECT_EQ(0, status.responseCode);
    EXPECT_EQ(L"A1B2", Str(extractor.GetByteArray()));

    struct Missing {
        std::wstring status;
        const wchar_t* xpath;
    } missing[] = {
        {L"<Status deviceStatus='0'/>", L"//Status/CommandResponse"},
        {L"<Status><CommandResponse value='0'/></Status>", L"//Status/@deviceStatus"},
        {L"<Status deviceStatus='0'><CommandResponse/></Status>", L"//Status/*/@value"},
    };
    for (const Missing& m : missing) {
        extractor.LoadXML(B(Response(m.status)));
        try {
            extractor.GetStatus(&status);
            ADD_FAILURE() << "no exception";
        } catch (const CBaseException& e) {
            EXPECT_EQ(545, e.GetErrorCode());
            EXPECT_EQ(m.xpath, Str(e.GetDetails()));
        }
    }
    extractor.LoadXML(B(Response(L"<Status deviceStatus='300'><CommandResponse value='0'/></Status>")));
    EXPECT_THROW(extractor.GetStatus(&status), _com_error);
    // A text that is not well-formed keeps the previous document.
    EXPECT_THROW(extractor.LoadXML(B(L"<FDT>")), CBaseException);
    EXPECT_THROW(extractor.GetStatus(&status), _com_error);
}

} // namespace
