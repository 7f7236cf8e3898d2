// The XML loader and namespace managers against real MSXML, real files and our schema cache
// filled from the stand-in FDT schemas.
#include "foundation/BaseException.h"
#include "foundation/FdtCommonNamespaceManager.h"
#include "foundation/Logger.h"
#include "foundation/NamespaceManager.h"
#include "foundation/NullNamespaceManager.h"
#include "foundation/XMLLoaderImpl.h"
#include "foundation/XMLUtilities.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::ComApartment;

using testsupport::Narrow;

using testsupport::Text;

// Texts and files go through a loader that each test owns, and the outcome is judged by the MSXML
// document, the code and details of the CBaseException, GetLastError and the entries the log
// gained. XmlTest starts with a loader that has no schema cache, so a load only parses;
// ValidatingLoader fills the cache from the test schemas before each test. Later tests build
// schema folders on disk and swap the cache while other threads load.
void WriteFile(const std::wstring& path, const std::string& bytes)
{
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The process's log goes to one file; a test reads what was written since it began.
class LogCapture {
public:
    // The start is measured on the text as Read returns it, without carriage returns, so it fits
    // the text that Written cuts. A log file that does not exist yet reads as empty and gives 0.
    LogCapture() : m_start(Read().size()) {}
    std::string Written() const { return Read().substr(m_start); }
    size_t Entries(const std::string& level) const
    {
        // An empty level matches each "Level: " in the text and so counts the entries of all
        // levels. The level is compared only as far as it is given.
        const std::string text = Written();
        size_t count = 0;
        for (size_t at = text.find("Level: " + level); at != std::string::npos; at = text.find("Level: " + level, at + 1))
            ++count;
        return count;
    }

    static std::wstring Path()
    {
        // Initialised on first use, so the temporary folder is made once and later calls give the
        // same path.
        static const std::wstring path = testsupport::MakeTempFolder(L"xmlloader") + L"\\log.txt";
        return path;
    }

private:
    static std::string Read()
    {
        std::ifstream in(Path().c_str(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        std::string text = content.str();
        // Expectations are written with plain '\n'; without this step, a log with Windows line
        // ends would not match them.
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        return text;
    }

    // Counts characters of the text after the carriage returns are removed, not bytes of the file.
    size_t m_start;
};

// A text the loader refuses, what its parse error names and the line it gives.
struct RefusalCase {
    const wchar_t* text;
    const wchar_t* what;
    long line;
};

class XmlTest : public ::testing::Test {
protected:
    // Runs once for XmlTest and again for ValidatingLoader, which inherits it, and the log is
    // truncated each time. No LogCapture lives across that point, so no stored start goes stale.
    static void SetUpTestSuite()
    {
        // Suite setup runs before any fixture object exists, so it cannot use the apartment member
        // and brings its own.
        ComApartment apartment;
        GetLogger()->Configure((L"<Configuration outFile='" + LogCapture::Path() +
                                L"' logLevel='LOG_LEVEL_LIBRARY_TRACE' truncate='1' />")
                                   .c_str());
    }

    // The defaults ask for a plain parse with no selection namespaces. A refusal leaves as an
    // exception, so a bare call in a test also claims that the text loads.
    CComPtr<IXMLDOMDocument2> Load(const std::wstring& text, bool validate = false,
                                   INamespaceManager* manager = GetNullNamespaceManager())
    {
        CComPtr<IXMLDOMDocument2> document;
        loader.LoadFromString(document, text.c_str(), validate, manager);
        return document;
    }

    // The code and details of the CBaseException that the load raises; 0 when it loads.
    unsigned short LoadFailure(const std::wstring& text, bool validate, std::wstring* details = nullptr)
    {
        // The details are written only on a refusal; after a successful load the caller's string
        // keeps its earlier content. Exceptions of other types pass through and fail the test.
        try {
            Load(text, validate);
        } catch (const CBaseException& e) {
            if (details)
                *details = Text(e.GetDetails());
            return e.GetErrorCode();
        }
        return 0;
    }

    // Expects the load refused with 526 and a parse error of that reason at that line; its details.
    std::wstring RefusedAt(const std::wstring& text, const std::wstring& reason, long line)
    {
        std::wstring details;
        EXPECT_EQ(526, LoadFailure(text, false, &details)) << Narrow(text);
        EXPECT_NE(std::wstring::npos, details.find(L"\n Reason in File #: " + reason)) << Narrow(details);
        EXPECT_NE(std::wstring::npos, details.find(L"\n Line #: " + std::to_wstring(line) + L"\n")) << Narrow(details);
        return details;
    }

    long Count(IXMLDOMNode* node, const wchar_t* xpath)
    {
        CComPtr<IXMLDOMNodeList> nodes;
        EXPECT_HRESULT_SUCCEEDED(node->selectNodes(_bstr_t(xpath), nodes.put())) << xpath;
        // Stays -1 when the query gives no list, which keeps a failed query apart from one that
        // matches nothing and gives 0.
        long length = -1;
        if (nodes)
            nodes->get_length(&length);
        return length;
    }

    // Reads back what the loader stored in the document, which is how the tests see the effect of
    // a namespace manager.
    std::wstring SelectionNamespaces(IXMLDOMDocument2* document)
    {
        _variant_t value;
        document->getProperty(_bstr_t(L"SelectionNamespaces"), &value);
        return value.vt == VT_BSTR ? Text(_bstr_t(value)) : L"<none>";
    }

    // Declared before the loader and so destroyed after it: the loader's COM objects are released
    // while the apartment exists.
    ComApartment apartment;
    CXMLLoaderImpl loader;
};

const wchar_t kInformation[] =
    L"<?xml version='1.0'?>"
    L"<FDT xmlns='x-schema:DTMInformationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'"
    L"     xmlns:fdtappid='x-schema:FDTApplicationIdSchema.xml'>"
    L"  <DtmInfo>"
    L"    <FDTVersion major='1' minor='2'/>"
    L"    <fdt:VersionInformation name='DTM' version='1.0' vendor='V' date='2024-01-01'/>"
    L"    <DtmDeviceTypes>"
    L"      <fdt:DtmDeviceType manufacturerId='1' classificationId='positioner'>"
    L"        <fdt:VersionInformation name='first' version='' vendor='' date=''/>"
    L"        <fdt:SupportedLanguages><fdt:LanguageId languageId='1033'/></fdt:SupportedLanguages>"
    L"        <fdt:BusCategories/>"
    L"      </fdt:DtmDeviceType>"
    L"      <fdt:DtmDeviceType classificationId='positioner'>"
    L"        <fdt:VersionInformation name='second' version='' vendor='' date=''/>"
    L"      </fdt:DtmDeviceType>"
    L"    </DtmDeviceTypes>"
    L"  </DtmInfo>"
    L"</FDT>";

// Changes only the first occurrence. A search text that is not found fails the test and leaves the
// text as it was, so a stale search text cannot quietly turn a negative case into a positive one.
std::wstring Replaced(std::wstring text, const std::wstring& what, const std::wstring& with)
{
    const size_t at = text.find(what);
    EXPECT_NE(std::wstring::npos, at) << Narrow(what);
    if (at != std::wstring::npos)
        text.replace(at, what.size(), with);
    return text;
}

// --- The query language of the DOM ---

TEST_F(XmlTest, PrefixesMatchAsWrittenAndUnprefixedNamesFindTheDefaultNamespace)
{
    CComPtr<IXMLDOMDocument2> document = Load(kInformation);
    // One belongs to the DTM itself and one to each of the two device types.
    EXPECT_EQ(3, Count(document, L"//fdt:VersionInformation"));
    EXPECT_EQ(1, Count(document, L"//DtmInfo"));
    EXPECT_EQ(1, Count(document, L"/FDT/DtmInfo/DtmDeviceTypes"));
    // The unprefixed name does not reach elements that are written with the fdt prefix.
    EXPECT_EQ(0, Count(document, L"//VersionInformation"));
    // Positions count from 0 in this query language, where XPath would count from 1: [0] is
    // "first", [1] is "second" and [2] is already past the end.
    EXPECT_EQ(L"first", Text(CXMLUtilities::GetAttributeValue(
                            document, L"//DtmDeviceTypes/fdt:DtmDeviceType[0]/fdt:VersionInformation", L"name", true)));
    EXPECT_EQ(L"second", Text(CXMLUtilities::GetAttributeValue(
                             document, L"//DtmDeviceTypes/fdt:DtmDeviceType[1]/fdt:VersionInformation", L"name", true)));
    EXPECT_EQ(0, Count(document, L"//DtmDeviceTypes/fdt:DtmDeviceType[2]"));
}

TEST_F(XmlTest, AllPrefixesOfTheInformationSchemaReachTheSameElements)
{
    // The document writes these elements without a prefix, but the common manager binds four
    // prefixes to their schema. With those bindings set, a query matches by namespace and not by
    // the prefix as written.
    CComPtr<IXMLDOMDocument2> document = Load(kInformation, false, GetFdtCommonNamespaceManager());
    for (const wchar_t* xpath : {L"//fdtvers:DtmInfo/fdtvers:DtmDeviceTypes/fdt:DtmDeviceType",
                                 L"//dtminfo:DtmInfo/dtminfo:DtmDeviceTypes/fdt:DtmDeviceType",
                                 L"//dtmInfo:DtmInfo/dtmInfo:DtmDeviceTypes/fdt:DtmDeviceType",
                                 L"//fdtinfo:DtmInfo/fdtinfo:DtmDeviceTypes/fdt:DtmDeviceType"}) {
        EXPECT_EQ(2, Count(document, xpath)) << Narrow(xpath);
    }
    CComPtr<IXMLDOMNode> viaFdtvers;
    CComPtr<IXMLDOMNode> viaDtminfo;
    // Position 1 is the second device type, which has no subDeviceType until the test writes one.
    document->selectSingleNode(_bstr_t(L"//fdtvers:DtmDeviceTypes/fdt:DtmDeviceType[1]"), viaFdtvers.put());
    document->selectSingleNode(_bstr_t(L"//dtminfo:DtmDeviceTypes/fdt:DtmDeviceType[1]"), viaDtminfo.put());
    ASSERT_TRUE(viaFdtvers && viaDtminfo);
    // The same node: a change through one is seen through the other.
    CXMLUtilities::SetAttributeValue(viaFdtvers, L"", L"subDeviceType", L"marked");
    EXPECT_EQ(L"marked", Text(CXMLUtilities::GetAttributeValue(viaDtminfo, L"", L"subDeviceType", true)));
    // The unprefixed names of the default namespace still work beside the prefixes.
    EXPECT_EQ(2, Count(document, L"//DtmDeviceTypes/fdt:DtmDeviceType"));
    EXPECT_EQ(1, Count(document, L"//FDTVersion[@major='1']"));
}

// --- Namespace managers ---

TEST_F(XmlTest, FdtCommonManagerHoldsTheNinePrefixesEachEndingWithABlank)
{
    // Nine prefixes cover five schemas: four name the information schema, two the application id
    // schema and one each the other three. The order is part of the expectation, as the text is
    // compared whole.
    const std::wstring expected =
        L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml' xmlns:dtmInfo='x-schema:DTMInformationSchema.xml' "
        L"xmlns:fdtvers='x-schema:DTMInformationSchema.xml' xmlns:dtminfo='x-schema:DTMInformationSchema.xml' "
        L"xmlns:fdtinfo='x-schema:DTMInformationSchema.xml' xmlns:appId='x-schema:FDTApplicationIdSchema.xml' "
        L"xmlns:fdtappid='x-schema:FDTApplicationIdSchema.xml' xmlns:func='x-schema:DTMFunctionsSchema.xml' "
        L"xmlns:ops='x-schema:FDTOperationPhaseSchema.xml' ";
    EXPECT_EQ(expected, Text(GetFdtCommonNamespaceManager()->GetText()));
    // The shared manager ignores additions, so one user cannot change the prefixes for all others.
    GetFdtCommonNamespaceManager()->AddNamespace(L"x", L"urn:x");
    EXPECT_EQ(expected, Text(GetFdtCommonNamespaceManager()->GetText()));
    EXPECT_EQ(expected, SelectionNamespaces(Load(L"<a/>", false, GetFdtCommonNamespaceManager())));
}

TEST_F(XmlTest, FilledManagerSetsItsEntriesAndEmptyOrNullManagersSetNothing)
{
    // The value that a plain load leaves is the baseline, so the test does not depend on what
    // MSXML returns for an unset property.
    const std::wstring untouched = SelectionNamespaces(Load(L"<a/>"));
    CNamespaceManager empty;
    EXPECT_EQ(untouched, SelectionNamespaces(Load(L"<a/>", false, &empty)));
    GetNullNamespaceManager()->AddNamespace(L"x", L"urn:x");
    EXPECT_EQ(untouched, SelectionNamespaces(Load(L"<a/>", false, GetNullNamespaceManager())));

    CNamespaceManager filled;
    // The entries appear in the order in which they are added, which the comparison below relies
    // on.
    filled.AddNamespace(L"h", L"x-schema:FDTHARTCommunicationSchema.xml");
    filled.AddNamespace(L"fdt", L"x-schema:FDTDataTypesSchema.xml");
    CComPtr<IXMLDOMDocument2> document =
        Load(L"<FDT xmlns='x-schema:FDTHARTCommunicationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
             L"<ConnectRequest fdt:tag='T'/></FDT>",
             false, &filled);
    EXPECT_EQ(L"xmlns:h='x-schema:FDTHARTCommunicationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' ",
              SelectionNamespaces(document));
    // The prefix h exists only in the manager; the document declares the same namespace as its
    // default, and the query still finds the element.
    EXPECT_EQ(1, Count(document, L"//h:ConnectRequest/@fdt:tag"));
}

// --- Parse errors ---

TEST_F(XmlTest, MalformedTextRaises526WithTheParseErrorText)
{
    // The first four parts are required and in this order, while reason and source text may be
    // absent. regex_match needs the whole text to fit, so an extra part would fail too.
    const std::wregex format(LR"(Error #: [0-9a-f]+\n Line #: \d+\n LinePos #: \d+\n Position in File #: \d+)"
                             LR"((\n Reason in File #: [^\n]+)?(\n Source Text #: [^\n]*)?)");
    for (const wchar_t* text : {L"", L"not xml", L"<a>", L"<a></b>", L"<a x='1' x='2'/>", L"<a>&undefined;</a>",
                                L"<a/><b/>", L"<?xml version='1.0'?>\n<a>\n  <b>\n</a>"}) {
        std::wstring details;
        EXPECT_EQ(526, LoadFailure(text, false, &details)) << Narrow(text);
        EXPECT_TRUE(std::regex_match(details, format)) << Narrow(details);
        // The details of the exception and the loader's last error are the same text.
        EXPECT_EQ(details, Text(loader.GetLastError()));
    }
}

TEST_F(XmlTest, AnElementWithAnUndeclaredPrefixIsAParseErrorNamingThePrefixAndItsLine)
{
    // The prefix each names.
    const RefusalCase refused[] = {
        {L"<p:FDT xmlns='x-schema:FDTOperationPhaseSchema.xml' operationPhase='bogus'/>", L"p", 1},
        {L"<a xmlns:fdt='urn:f'>\n<fdt:b/>\n<q:c/></a>", L"q", 3},
        {L"<a><b xmlns:p='urn:p'><p:c/></b>\n<p:d/></a>", L"p", 2},
        // An element whose only attributes are declarations: the parser leaves no mark on it.
        {L"<u:FDT xmlns='x-schema:FDTUserInformationSchema.xml'><UserInformation/><UserInformation/></u:FDT>",
         L"u", 1},
        {L"<a xmlns:d='urn:d'>\n<d:b/><u:c xmlns='urn:x'/></a>", L"u", 2},
        // Attributes: the parser drops their prefix without any trace.
        {L"<a xmlns:p='urn:p' q:x='1'/>", L"q", 1},
        {L"<a><b xmlns:p='urn:p' p:x='1'/>\n<c p:y='2'/></a>", L"p", 2},
        {L"<a><b xmlns:p='urn:p'></b>\n<c><d p:z='1'></d></c></a>", L"p", 2},
        // An empty value declares nothing.
        {L"<a>\n<b xmlns:p=''><p:c/></b></a>", L"p", 2},
    };
    // Stricter than the general format: the error code is fixed and the reason is required,
    // because here the loader itself knows what is wrong.
    const std::wregex format(LR"(Error #: c00ce01d\n Line #: \d+\n LinePos #: \d+\n Position in File #: \d+)"
                             LR"(\n Reason in File #: [^\n]+(\n Source Text #: [^\n]*)?)");
    // The line is that of the tag using the prefix. In the second case two line breaks precede
    // <q:c/>, which gives 3. A declaration ends with its element: p declared on b is unknown again
    // to <p:d/> after </b>.
    for (const auto& c : refused) {
        const std::wstring details =
            RefusedAt(c.text, std::wstring(L"Reference to undeclared namespace prefix: '") + c.what + L"'.", c.line);
        EXPECT_TRUE(std::regex_match(details, format)) << Narrow(details);
    }
    // Declared prefixes, redeclared ones, the xml prefix and unprefixed names load as before.
    for (const wchar_t* text : {L"<p:a xmlns:p='urn:p'><p:b p:x='1'/></p:a>",
                                L"<a xmlns:p='urn:p'><p:b/><c xmlns:p='urn:q'><p:d/></c></a>",
                                L"<a xml:lang='en' xmlns='urn:d'><b/><!-- q:c --><![CDATA[<q:d/>]]></a>",
                                L"<?xml version='1.0'?><!DOCTYPE a [<!ENTITY e 'v'>]><a>&e;</a>",
                                // A declaration may follow its use in the same tag; values are data.
                                L"<a p:x='1' xmlns:p='urn:p' v='q:b > c:d'><p:b p:y='2'/></a>",
                                L"<a xmlns:p='urn:p'><b/><p:c xmlns:p='urn:q' p:w='1'><p:d/></p:c><p:e/></a>"})
        EXPECT_EQ(0, LoadFailure(text, false)) << Narrow(text);
}

// Whatever stands before a name (comments, quotes, processing instructions, declarations of a
// document type), its prefix is checked; what the check cannot follow is refused, not let pass.
TEST_F(XmlTest, NoUndeclaredPrefixPassesBehindADocumentType)
{
    // The prefix u is never declared here. The first four cases put this behind document types in
    // which a quote, ']' or '>' stands inside a comment, instruction or attribute value, where it
    // closes nothing. A scan that took such a character for markup would lose its place and miss
    // the u.
    const wchar_t users[] = L"<u:FDT xmlns='x-schema:FDTUserInformationSchema.xml'><UserInformation/>"
                            L"<UserInformation/></u:FDT>";
    // A null code asks only for a refusal with 526, because the parser and the loader's own check
    // may each be the one to refuse and their texts differ.
    const struct {
        std::wstring text;
        const wchar_t* code; // the parse error's, in hexadecimal
        const wchar_t* reason;
    } refused[] = {
        {std::wstring(L"<!DOCTYPE FDT [<!-- ' --> <!ENTITY e 'v'>]>") + users, L"c00ce01d", L"prefix: 'u'"},
        {std::wstring(L"<!DOCTYPE FDT [<!-- \" ] > --><!ENTITY e 'v'>]>") + users, L"c00ce01d", L"prefix: 'u'"},
        {std::wstring(L"<!DOCTYPE FDT [<?p ' ] > ?><!ENTITY e \"'\">]>") + users, L"c00ce01d", L"prefix: 'u'"},
        {std::wstring(L"<!DOCTYPE FDT [<!ATTLIST FDT v CDATA '] > --'>]>") + users, L"c00ce01d", L"prefix: 'u'"},
        // A default attribute of the document type is a name as well.
        {L"<!DOCTYPE a [<!ATTLIST a q:x CDATA 'v'>]><a/>", L"c00ce01d", L"prefix: 'q'"},
        {L"<!DOCTYPE a [<!ATTLIST b xmlns:q CDATA #FIXED 'urn:q'>]><a><b/><q:c/></a>", L"c00ce01d",
         L"prefix: 'q'"},
        // Elements of an entity's replacement are not in the text; a parameter entity, an external
        // entity or an external subset may declare what the text does not show. (The parser
        // itself refuses some of these.)
        {L"<!DOCTYPE a [<!ENTITY e '<q:b/>'>]><a>&e;</a>", nullptr, nullptr},
        {L"<!DOCTYPE a [<!ENTITY e '<b/>'>]><a>&e;</a>", nullptr, nullptr},
        {L"<!DOCTYPE a [<!ENTITY e SYSTEM 'e.xml'>]><a>&e;</a>", nullptr, nullptr},
        {L"<!DOCTYPE a [<!ENTITY % p 'x'> %p;]><a/>", nullptr, nullptr},
        {L"<!DOCTYPE a SYSTEM 'a.dtd'><a/>", nullptr, nullptr},
    };
    for (const auto& c : refused) {
        std::wstring details;
        EXPECT_EQ(526, LoadFailure(c.text, false, &details)) << Narrow(c.text);
        if (!c.code)
            continue;
        // Position 0 means that the details begin with this error code, not merely that they
        // contain it.
        EXPECT_EQ(0u, details.find(std::wstring(L"Error #: ") + c.code + L"\n")) << Narrow(details);
        EXPECT_NE(std::wstring::npos, details.find(c.reason)) << Narrow(details);
    }
    // A prefix the document type declares by a default attribute is declared.
    for (const wchar_t* text : {L"<!DOCTYPE u:a [<!ATTLIST u:a xmlns:u CDATA #FIXED 'urn:u'>]><u:a><u:b/></u:a>",
                                L"<!DOCTYPE a [<!-- ' --><!ATTLIST a xmlns:p CDATA 'urn:p' v CDATA #IMPLIED>]>"
                                L"<a v='1'><p:b p:x='2'/></a>",
                                L"<!DOCTYPE a [<!ATTLIST a t (x|y) 'x' xmlns:p CDATA #FIXED \"urn:p\">]><a><p:b/></a>"})
        EXPECT_EQ(0, LoadFailure(text, false)) << Narrow(text);
}

// The parser refuses these without saying why or where; the refusal names the fault and its line.
TEST_F(XmlTest, AMalformedTextIsRefusedWithItsFaultAndLine)
{
    const RefusalCase refused[] = {
        {L"<a>\n<b xmlns:y='&'/></a>", L"A '&' starts no reference (write it as '&amp;').", 2},
        {L"<a>\n<b v='&#x;'/></a>", L"A '&' starts no reference (write it as '&amp;').", 2},
        {L"<a>\n\n<b>x & y</b></a>", L"A '&' starts no reference (write it as '&amp;').", 3},
        {L"<a>\n<b v='x<y'/></a>", L"An attribute value holds a '<' (write it as '&lt;').", 2},
        {L"<a>\n<b>\n</c></a>", L"The end tag 'c' does not match the start tag 'b'.", 3},
        {L"<a/>\n</a>", L"The end tag 'a' closes no element.", 2},
        {L"<a>\n<b></b>", L"The element 'a' is not closed.", 1},
        {L"<a>\n<!-- x</a>", L"The markup that begins here is not closed.", 2},
    };
    // The appended "\n" makes the check cover the reason up to its end, not just its beginning.
    for (const auto& c : refused)
        RefusedAt(c.text, std::wstring(c.what) + L"\n", c.line);
    // References of every form are no fault, and a fault the text does not show keeps the parser's words.
    EXPECT_EQ(0, LoadFailure(L"<a v='&amp;&#38;&#x26;'>&lt;&#x3c;</a>", false));
    // Only the code is checked, since the reason is in the parser's words.
    EXPECT_EQ(526, LoadFailure(L"<a b='1' b='2'/>", false));
}

TEST_F(XmlTest, FilesInUtf16OfEitherByteOrderLoadWithOrWithoutAMark)
{
    const std::wstring folder = testsupport::MakeTempFolder(L"xmlloader-utf16");
    const std::wstring text = L"<?xml version='1.0' encoding='UTF-16'?><p:a xmlns:p='urn:p'><p:b p:x='\x00E9'/></p:a>";
    const std::wstring undeclared = L"<?xml version='1.0' encoding='UTF-16'?><a>\n<q:b/></a>";
    // Splits each character into two bytes and orders them. '<' is 0x003C, so it becomes 3C 00 in
    // little-endian and 00 3C in big-endian order. The optional mark is FF FE or FE FF
    // accordingly.
    const auto encoded = [](const std::wstring& content, bool bigEndian, bool mark) {
        std::string bytes;
        if (mark)
            bytes += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (wchar_t c : content) {
            const char high = static_cast<char>(c >> 8);
            const char low = static_cast<char>(c & 0xFF);
            // The brace form builds a string of exactly two characters, so a zero byte is kept;
            // appending a character pointer would stop at it.
            bytes += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        return bytes;
    };
    // Numbers the four combinations from 0 to 3, giving each its own file.
    int index = 0;
    for (bool bigEndian : {false, true}) {
        for (bool mark : {false, true}) {
            const std::wstring path = folder + L"\\utf16-" + std::to_wstring(index++) + L".xml";
            WriteFile(path, encoded(text, bigEndian, mark));
            CComPtr<IXMLDOMDocument2> document;
            EXPECT_NO_THROW(loader.LoadFromFile(document, path.c_str(), false, GetNullNamespaceManager()))
                << Narrow(path);
            WriteFile(path, encoded(undeclared, bigEndian, mark));
            try {
                loader.LoadFromFile(document, path.c_str(), false, GetNullNamespaceManager());
                ADD_FAILURE() << "loaded " << Narrow(path);
            } catch (const CBaseException& e) {
                const std::wstring details = Text(e.GetDetails());
                EXPECT_NE(std::wstring::npos, details.find(L"prefix: 'q'")) << Narrow(details);
                EXPECT_NE(std::wstring::npos, details.find(L"\n Line #: 2\n")) << Narrow(details);
            }
        }
    }
}

TEST_F(XmlTest, LastErrorLastsUntilResetOrSchemaLoading)
{
    EXPECT_EQ(L"", Text(loader.GetLastError()));
    EXPECT_EQ(526, LoadFailure(L"<a>", false));
    const std::wstring failure = Text(loader.GetLastError());
    EXPECT_EQ(0u, failure.find(L"Error #: "));
    // A successful load does not clear the error of an earlier one, so a non-empty last error does
    // not mean that the latest load failed.
    Load(L"<a/>");
    EXPECT_EQ(failure, Text(loader.GetLastError()));
    loader.Reset();
    EXPECT_EQ(L"", Text(loader.GetLastError()));
    EXPECT_EQ(526, LoadFailure(L"<a>", false));
    // Even a folder without any schema clears the error: the call counts, not its success.
    loader.LoadSchemas(testsupport::MakeTempFolder(L"xmlloader-empty").c_str());
    EXPECT_EQ(L"", Text(loader.GetLastError()));
}

TEST_F(XmlTest, IsValidAnswersFalseAndLogsOneWarning)
{
    LogCapture log;
    EXPECT_FALSE(loader.IsValid(L"ctx", L"<a><b></a>", false));
    // Counts all entries, and the next line shows that the single one has level 2. Together they
    // exclude a second entry of another level.
    EXPECT_EQ(1u, log.Entries(""));
    EXPECT_EQ(1u, log.Entries("2"));
    EXPECT_NE(std::string::npos, log.Written().find("\nXML validation at -->ctx<-- failed!\nError #: ")) << log.Written();
    EXPECT_TRUE(loader.IsValid(L"ctx", L"<a/>", false));
    // Still 1: the valid text has added no entry.
    EXPECT_EQ(1u, log.Entries(""));
}

TEST_F(XmlTest, ValidateRaises526NamingTheContext)
{
    LogCapture log;
    try {
        loader.Validate(L"ctx", L"<a><b></a>", false);
        ADD_FAILURE() << "no exception";
    } catch (const CBaseException& e) {
        EXPECT_EQ(526, e.GetErrorCode());
        // Position 0: the details open with the context line, followed by the usual parse error.
        // It is the wording that IsValid writes to the log, delivered in the exception instead.
        EXPECT_EQ(0u, Text(e.GetDetails()).find(L"XML validation at -->ctx<-- failed!\nError #: ")) << Narrow(Text(e.GetDetails()));
    }
    EXPECT_NO_THROW(loader.Validate(L"ctx", L"<a/>", false));
    // Validate reports only by its exception and leaves logging to whoever catches it.
    EXPECT_EQ(0u, log.Entries(""));
}

TEST_F(XmlTest, NullManagerIsRefused)
{
    CComPtr<IXMLDOMDocument2> document;
    try {
        // Null does not mean "no namespaces"; a caller who wants none passes
        // GetNullNamespaceManager().
        loader.LoadFromString(document, L"<a/>", false, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const CBaseException& e) {
        EXPECT_EQ(551, e.GetErrorCode());
    }
}

// --- Validation ---

TEST_F(XmlTest, WithoutSchemaCacheValidatingLoadsOnlyParseAndWarnEachTime)
{
    LogCapture log;
    EXPECT_TRUE(Load(kInformation, true));
    // Without FDTVersion the text would break the schema, so its loading shows that nothing was
    // validated although the flag was set.
    EXPECT_TRUE(Load(Replaced(kInformation, L"<FDTVersion major='1' minor='2'/>", L""), true));
    EXPECT_EQ(2u, log.Entries("2"));
    const std::string text = log.Written();
    const std::string warning = "XML validation not possible. Schema cache is not available yet!";
    // The first and the last position differ only if the warning occurs at least twice, so it is
    // not limited to the first load.
    EXPECT_NE(text.find(warning), text.rfind(warning));
    // Without the flag nothing is said.
    Load(kInformation, false);
    EXPECT_EQ(2u, log.Entries(""));
}

class ValidatingLoader : public XmlTest {
protected:
    // A fatal failure in SetUp skips the test body, so no test here runs with a missing cache and
    // mistakes plain parsing for validation.
    void SetUp() override { ASSERT_TRUE(loader.LoadSchemas(testsupport::TestDataPath(L"schemas").c_str())); }
};

TEST_F(ValidatingLoader, ValidDocumentLoadsAndInvalidOneRaises526WithReasonAndLine)
{
    EXPECT_TRUE(Load(kInformation, true));
    std::wstring details;
    EXPECT_EQ(526, LoadFailure(Replaced(kInformation, L" minor='2'", L""), true, &details));
    EXPECT_NE(std::wstring::npos, details.find(L"\n Reason in File #: Required attribute 'minor' of element "
                                               L"'FDTVersion' is missing."))
        << Narrow(details);
    EXPECT_NE(std::wstring::npos, details.find(L"\n Source Text #: ")) << Narrow(details);
    // The line is 1 because kInformation holds no line break.
    EXPECT_EQ(0u, details.find(L"Error #: 80040f08\n Line #: 1\n")) << Narrow(details);

    // The search text spans two joined literals, including the four blanks that begin the second.
    // The result has no FDTVersion at all, so VersionInformation stands where the schema expects
    // FDTVersion, and the error names what was expected.
    const std::wstring wrongOrder =
        Replaced(kInformation, L"<FDTVersion major='1' minor='2'/>    <fdt:VersionInformation",
                 L"<fdt:VersionInformation");
    EXPECT_EQ(526, LoadFailure(wrongOrder, true, &details)) << Narrow(wrongOrder);
    EXPECT_NE(std::wstring::npos, details.find(L"Expecting: FDTVersion.")) << Narrow(details);
    // Unvalidated, the same text loads.
    EXPECT_EQ(0, LoadFailure(wrongOrder, false));
}

TEST_F(ValidatingLoader, AnUndeclaredPrefixIsRefusedBeforeTheSchemasAreAsked)
{
    // Without the prefix check this element has no namespace, which no schema checks.
    std::wstring details;
    EXPECT_EQ(526, LoadFailure(L"<p:FDT xmlns='x-schema:FDTOperationPhaseSchema.xml' operationPhase='bogus'/>",
                               true, &details));
    EXPECT_NE(std::wstring::npos, details.find(L"Reference to undeclared namespace prefix: 'p'.")) << Narrow(details);
}

TEST_F(ValidatingLoader, ValidationAddsTheSchemasDefaultAttributes)
{
    const wchar_t request[] =
        L"<?xml version='1.0'?><FDT xmlns='x-schema:FDTHARTCommunicationSchema.xml' "
        L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><ConnectRequest fdt:tag='tag'>"
        L"<ShortAddress shortAddress='1'/></ConnectRequest></FDT>";
    // The request does not write schemaVersion; the value comes from the schema and enters the
    // document only during validation. Code that reads such an attribute depends on how the
    // document was loaded: the unvalidated load gives an empty text.
    EXPECT_EQ(L"1.21", Text(CXMLUtilities::GetAttributeValue(Load(request, true), L"//FDT", L"schemaVersion", true)));
    EXPECT_EQ(L"", Text(CXMLUtilities::GetAttributeValue(Load(request, false), L"//FDT", L"schemaVersion", true)));
}

TEST_F(ValidatingLoader, FileLoadsReportTheFileInTheirErrors)
{
    const std::wstring folder = testsupport::MakeTempFolder(L"xmlloader-files");
    const std::wstring good = folder + L"\\good.xml";
    const std::wstring bad = folder + L"\\bad.xml";
    WriteFile(good, Narrow(kInformation));
    WriteFile(bad, Narrow(Replaced(kInformation, L"manufacturerId='1'", L"manufacturerId='valve'")));
    CComPtr<IXMLDOMDocument2> document;
    EXPECT_TRUE(loader.LoadFromFile(document, good.c_str(), true, GetFdtCommonNamespaceManager()));
    // Both elements come from the second half of the query, since DtmDeviceType belongs to the
    // data types namespace.
    EXPECT_EQ(2, Count(document, L"//fdtvers:DtmDeviceType | //fdt:DtmDeviceType"));
    try {
        loader.LoadFromFile(document, bad.c_str(), true, GetNullNamespaceManager());
        ADD_FAILURE() << "no exception";
    } catch (const CBaseException& e) {
        const std::wstring details = Text(e.GetDetails());
        EXPECT_EQ(526, e.GetErrorCode());
        EXPECT_NE(std::wstring::npos, details.find(L"'valve'")) << Narrow(details);
        // Errors of texts in memory have no such part; the format checked for them would not match
        // with it.
        EXPECT_NE(std::wstring::npos, details.find(L"\n Document URL #: " + bad)) << Narrow(details);
    }
    try {
        // A file that cannot be opened is reported with the same code as one that cannot be
        // parsed, so the code alone does not tell the two apart.
        loader.LoadFromFile(document, (folder + L"\\missing.xml").c_str(), false, GetNullNamespaceManager());
        ADD_FAILURE() << "no exception";
    } catch (const CBaseException& e) {
        EXPECT_EQ(526, e.GetErrorCode());
    }
}

TEST_F(ValidatingLoader, CheckNamespaceFindsTheDocumentsNamespaces)
{
    CComPtr<IXMLDOMDocument2> document = Load(kInformation, true);
    // Both namespaces are declared on the root element of kInformation.
    EXPECT_NO_THROW(loader.CheckNamespace(document, L"x-schema:DTMInformationSchema.xml"));
    EXPECT_NO_THROW(loader.CheckNamespace(document, L"x-schema:FDTDataTypesSchema.xml"));
    try {
        loader.CheckNamespace(document, L"x-schema:DTMParameterSchema.xml");
        ADD_FAILURE() << "no exception";
    } catch (const CBaseException& e) {
        EXPECT_EQ(526, e.GetErrorCode());
        // Here the details are just the namespace that was not found, without the parse error
        // format.
        EXPECT_EQ(L"x-schema:DTMParameterSchema.xml", Text(e.GetDetails()));
    }
    try {
        // A null document is reported as a COM error, not as the 526 of a missing namespace.
        loader.CheckNamespace(nullptr, L"x-schema:DTMInformationSchema.xml");
        ADD_FAILURE() << "no exception";
    } catch (const _com_error& e) {
        EXPECT_EQ(E_POINTER, e.Error());
    }
}

// --- Loading the schema folder ---

const char kSchemaOne[] =
    "<Schema xmlns='urn:schemas-microsoft-com:xml-data'><ElementType name='One' content='empty'/></Schema>";
// Differs from the first schema only in the element it declares. Under a shared file name, the
// element that validates tells which of the two was taken.
const char kSchemaTwo[] =
    "<Schema xmlns='urn:schemas-microsoft-com:xml-data'><ElementType name='Two' content='empty'/></Schema>";

// Sorted, so callers can compare the whole list without depending on the order of the collection.
std::vector<std::wstring> Namespaces(IXMLDOMSchemaCollection* cache)
{
    std::vector<std::wstring> result;
    LONG count = 0;
    cache->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
        BSTR ns = nullptr;
        cache->get_namespaceURI(i, &ns);
        result.push_back(ns ? ns : L"");
        // The caller owns the returned string; it is copied into the vector before it is freed.
        SysFreeString(ns);
    }
    std::sort(result.begin(), result.end());
    return result;
}

// The first of the two entries of the folder in the order the file system lists them.
std::wstring FirstListed(const std::wstring& folder)
{
    // The folder must exist and hold an entry whose name does not begin with a dot.
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    std::wstring first;
    do {
        // Passes over "." and ".." as well as the test's own ".dot", which leaves x or y.
        if (entry.cFileName[0] != L'.') {
            first = entry.cFileName;
            break;
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return first;
}

TEST_F(XmlTest, LoadSchemasTakesEveryXmlFileBelowTheFolderButDotNamesAndFirstOfEachName)
{
    const std::wstring root = testsupport::MakeTempFolder(L"xmlloader-schemas");
    // Parents come before their children, because CreateDirectoryW creates one level at a time.
    for (const wchar_t* sub : {L"\\x", L"\\y", L"\\y\\deep", L"\\y\\.hidden", L"\\.dot"})
        CreateDirectoryW((root + sub).c_str(), nullptr);
    WriteFile(root + L"\\x\\Same.xml", kSchemaOne);
    WriteFile(root + L"\\y\\Same.xml", kSchemaTwo);
    // The extension is matched without regard to case, while the namespace keeps the file's
    // spelling.
    WriteFile(root + L"\\y\\deep\\UPPER.XML", kSchemaOne);
    WriteFile(root + L"\\y\\.hidden\\Hidden.xml", kSchemaOne);
    WriteFile(root + L"\\.dot\\Dot.xml", kSchemaOne);
    WriteFile(root + L"\\y\\.Dotted.xml", kSchemaOne);
    WriteFile(root + L"\\y\\notes.txt", "not a schema");
    // The content is a valid schema, so only the extension keeps this file out.
    WriteFile(root + L"\\y\\Other.xsd", kSchemaOne);

    LogCapture log;
    EXPECT_TRUE(loader.LoadSchemas(root.c_str()));
    // Ignored files and the second Same.xml are passed over silently.
    EXPECT_EQ(0u, log.Entries(""));
    CComPtr<IXMLDOMSchemaCollection> cache = loader.GetSchemaCache();
    ASSERT_TRUE(cache);
    // The namespace is "x-schema:" and the file name without its folder. That is why the two files
    // named Same.xml compete for one entry although they lie in different folders.
    EXPECT_EQ((std::vector<std::wstring>{L"x-schema:Same.xml", L"x-schema:UPPER.XML"}), Namespaces(cache));

    // The Same.xml listed first is the one that validates.
    const bool xFirst = FirstListed(root) == L"x";
    // The file below x declares One and the file below y declares Two. If x is listed first, One
    // loads with 0 and Two is refused with 526; otherwise the results are swapped. The expectation
    // follows the file system instead of assuming an order.
    EXPECT_EQ(xFirst ? 0 : 526, LoadFailure(L"<One xmlns='x-schema:Same.xml'/>", true));
    EXPECT_EQ(xFirst ? 526 : 0, LoadFailure(L"<Two xmlns='x-schema:Same.xml'/>", true));
}

TEST_F(XmlTest, LoadSchemasExtendsTheSameCacheAndLogsFilesItCannotRead)
{
    const std::wstring empty = testsupport::MakeTempFolder(L"xmlloader-noschemas");
    // False reports that no schema was added, yet the cache exists afterwards and stays empty.
    EXPECT_FALSE(loader.LoadSchemas(empty.c_str()));
    CComPtr<IXMLDOMSchemaCollection> cache = loader.GetSchemaCache();
    ASSERT_TRUE(cache);

    const std::wstring folder = testsupport::MakeTempFolder(L"xmlloader-broken");
    WriteFile(folder + L"\\Broken.xml", "<Schema xmlns='urn:schemas-microsoft-com:xml-data'><Unknown/></Schema>");
    WriteFile(folder + L"\\Malformed.xml", "<Schema");
    WriteFile(folder + L"\\Fine.xml", kSchemaOne);
    LogCapture log;
    EXPECT_TRUE(loader.LoadSchemas(folder.c_str()));
    // Compares object addresses: the second call adds to the existing cache, so a pointer fetched
    // earlier sees the new schemas.
    EXPECT_EQ(cache.get(), loader.GetSchemaCache().get());
    EXPECT_EQ((std::vector<std::wstring>{L"x-schema:Fine.xml"}), Namespaces(cache));
    // One entry each for Broken.xml, which is well-formed but holds an unknown element, and
    // Malformed.xml, which does not parse. Neither stops Fine.xml from being added, and that one
    // success makes the call return true.
    EXPECT_EQ(2u, log.Entries("1"));
    EXPECT_NE(std::string::npos, log.Written().find(Narrow(folder + L"\\Broken.xml") + "\n"));
    EXPECT_NE(std::string::npos, log.Written().find("CXMLLoaderImpl::AddSchema"));

    loader.Reset();
    // A reset drops the cache itself and not only its content, so later validating loads just
    // parse until schemas are loaded again.
    EXPECT_FALSE(loader.GetSchemaCache());
}

TEST_F(XmlTest, SchemasChangeWhileOtherThreadsLoadAndValidate)
{
    // Every load either validates against the cache of the moment or, between a reset and the
    // next schema loading, only parses: a valid document always loads.
    const std::wstring schemas = testsupport::TestDataPath(L"schemas");
    ASSERT_TRUE(loader.LoadSchemas(schemas.c_str()));
    // Shared by reference with the workers, hence atomic. Failures are only counted there and are
    // asserted on the main thread at the end.
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t)
        workers.emplace_back([&] {
            // COM is entered per thread, so the fixture's apartment does not serve the workers.
            ComApartment worker(COINIT_MULTITHREADED);
            while (!stop) {
                if (LoadFailure(kInformation, true) != 0)
                    ++failures;
                // The result is of no interest; the call reads the last error while other threads
                // may be writing or clearing it.
                loader.GetLastError();
            }
        });
    // Each round takes the cache away twice, once by Reset and once by setting null, and brings it
    // back by loading the folder or by setting the kept pointer. Workers thus meet both states and
    // the changes between them, while their document is valid in either.
    for (int round = 0; round < 40; ++round) {
        loader.Reset();
        loader.LoadSchemas(schemas.c_str());
        CComPtr<IXMLDOMSchemaCollection> cache = loader.GetSchemaCache();
        loader.SetSchemaCache(nullptr);
        loader.SetSchemaCache(cache);
    }
    // Must come before the joins: the workers loop until they see it, so joining first would wait
    // forever.
    stop = true;
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(0, failures.load());
}

TEST_F(XmlTest, ProcessWideLoaderIsOneObject)
{
    ASSERT_NE(nullptr, GetXMLLoader());
    CXMLLoader* seenFromAnotherThread = nullptr;
    // The temporary thread is joined in the same statement, so its write is complete before the
    // comparison and a plain pointer is enough.
    std::thread([&] { seenFromAnotherThread = GetXMLLoader(); }).join();
    EXPECT_EQ(GetXMLLoader(), seenFromAnotherThread);
    CComPtr<IXMLDOMDocument2> document;
    EXPECT_TRUE(GetXMLLoader()->LoadFromString(document, L"<a/>", false, GetNullNamespaceManager()));
}

} // namespace
