// The provider's own FDT documents and what it reads out of the frame's responses.
#include "CommunicationTestSupport.h"

#include "communication/CommunicationDocuments.h"
#include "dtmbase/FdtEnumerationTypes.h"
#include "foundation/NullNamespaceManager.h"
#include "foundation/XMLLoader.h"
#include "foundation/XMLUtilities.h"

namespace {

using namespace communicationtest;

// Tests that call Initialize() go through m_provider; the others use only the free document
// functions and need no running provider.
class CommunicationDocuments : public CommunicationFixture {};

TEST_F(CommunicationDocuments, CommunicationErrorDocument)
{
    _bstr_t document;
    MakeCommunicationErrorXml(document, CommunicationErrorAbort, B(L"TV'1"), B(L""), B(L""));
    // The comparison is exact, with CRLF line ends and tab. Empty error code and descriptor
    // arguments leave their attributes out altogether, and the apostrophe of TV'1 stays as it is
    // because the attribute is quoted with double quotes.
    EXPECT_EQ(L"<?xml version=\"1.0\"?>\r\n<FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">\r\n"
              L"\t<fdt:CommunicationError communicationError=\"abort\" tag=\"TV'1\"/>\r\n</FDT>\r\n",
              Str(document));
    EXPECT_TRUE(ContainsCommunicationError(document));
    // Once they are filled, both optional attributes follow the tag in this order, and markup in
    // the descriptor is escaped so that it cannot become an element.
    MakeCommunicationErrorXml(document, CommunicationErrorTimeout, B(L"T"), B(L"17"), B(L"<late>"));
    EXPECT_NE(std::wstring::npos,
              Str(document).find(L"communicationError=\"timeout\" tag=\"T\" errorCode=\"17\" descriptor=\"&lt;late&gt;\""))
        << testing::PrintToString(Str(document));
}

TEST_F(CommunicationDocuments, CommunicationErrorIsAnElementForTheHartAccessAndAnAttributeForTheProvider)
{
    Initialize();
    // The rows cover all four combinations of the two checks. The first counts as an error for the
    // HART access because the element is there, but not for the provider, whose check wants a
    // non-empty attribute.
    struct Case {
        const wchar_t* response;
        bool element;
        bool attribute;
    } cases[] = {
        {L"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:CommunicationError communicationError=''/></FDT>", true, false},
        {L"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:CommunicationError communicationError='busy'/></FDT>", true, true},
        {L"<FDT><DisconnectResponse communicationError='busy'/></FDT>", false, true},
        {L"<FDT><DisconnectResponse communicationReference='r'/></FDT>", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.element, ContainsCommunicationError(B(c.response))) << Str(c.response);
        EXPECT_EQ(c.attribute, m_provider->HasCommunicationError(B(c.response))) << Str(c.response);
    }
    // A response that cannot be read counts as an error for the provider, and fails the HART access.
    EXPECT_TRUE(m_provider->HasCommunicationError(B(L"<FDT>")));
    try {
        ContainsCommunicationError(B(L"<FDT>"));
        ADD_FAILURE() << "no exception";
    } catch (const CBaseException& e) {
        EXPECT_EQ(526, e.GetErrorCode());
    }
}

TEST_F(CommunicationDocuments, CommunicationReferenceOfAConnectResponse)
{
    Initialize();
    struct Case {
        const wchar_t* response;
        const wchar_t* reference; // empty: none found
    } cases[] = {
        {L"<FDT><ConnectResponse communicationReference='ref-1'/></FDT>", L"ref-1"},
        {L"<FDT><ConnectResponse communicationReference=''/></FDT>", L""},
        {L"<FDT><ConnectResponse communicationReference='00000000-0000-0000-0000-000000000000'/></FDT>", L""},
        {L"<FDT xmlns:fftypes='x-schema:FDTDataTypesSchema.xml'><ConnectResponse fftypes:communicationReference='ref-2'/></FDT>",
         L"ref-2"},
        {L"<FDT><ConnectResponse/></FDT>", L""},
        {L"not xml", L""},
    };
    for (const Case& c : cases) {
        // The preset text shows that a failed read clears the output: those rows expect an empty
        // reference, not "before".
        _bstr_t reference(L"before");
        // The return value is true on failure. An empty or all-zero reference fails like a missing
        // one, while a namespace prefix on the attribute name does no harm.
        const bool failed = m_provider->ExtractCommunicationReference(B(c.response), reference);
        EXPECT_EQ(std::wstring(c.reference).empty(), failed) << Str(c.response);
        EXPECT_EQ(c.reference, Str(reference)) << Str(c.response);
    }
}

TEST_F(CommunicationDocuments, ParentVersionOfConnectResponseDocuments)
{
    // The default document carries the same version as a default-constructed SchemaVersion.
    EXPECT_EQ(0, ReadParentFdtVersion(DefaultConnectResponseDocument()).CompareTo(SchemaVersion()));
    const SchemaVersion version = ReadParentFdtVersion(B(frame::ParentVersionDocument(1, 2, 1, 7)));
    EXPECT_EQ(0, version.Compare(1, 2, 1, 7));
    // The reader throws when the version is missing; keeping a connect alive in that case is left
    // to its caller.
    EXPECT_THROW(ReadParentFdtVersion(B(L"<FDT/>")), std::exception);
}

TEST_F(CommunicationDocuments, AbortDocumentKeepsEveryReferenceText)
{
    EXPECT_EQ(L"<?xml version='1.0' ?><FDT>\t<Abort communicationReference='ab-12' /></FDT>",
              Str(MakeAbortDocument(B(L"ab-12"))));
    // Whatever the frame's reference holds stays the attribute's text.
    const wchar_t* const references[] = {L"a'b", L"<x/>", L"&amp;", L"\"q\"", L"tab\there\nline"};
    // Each text is written, parsed and read back. The five characters of "&amp;" must return as
    // five, so the ampersand is itself escaped, and tab and line feed need character references
    // because an XML parser turns raw ones in an attribute into spaces.
    for (const wchar_t* reference : references) {
        CComPtr<IXMLDOMDocument2> document;
        GetXMLLoader()->LoadFromString(document, MakeAbortDocument(B(reference)), false, GetNullNamespaceManager());
        EXPECT_EQ(reference, Str(CXMLUtilities::GetAttributeValue(document, B(L"//Abort"), B(L"communicationReference"), true)))
            << Str(reference);
    }
}

} // namespace
