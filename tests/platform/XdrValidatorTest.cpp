// Our XDR schema cache and validator against real MSXML documents.
#include "platform/xmlschema/XdrSchemaCollection.h"
#include "platform/xmlschema/XdrValidator.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <comdef.h>
#include <string>

namespace {

using testsupport::ComApartment;

const wchar_t kT[] = L"x-schema:T.xml";
const wchar_t kU[] = L"x-schema:U.xml";

// The main test schema: groups, choices, open and closed types, ids, defaults and a reference
// into a second schema.
const wchar_t kSchemaT[] =
    L"<Schema xmlns='urn:schemas-microsoft-com:xml-data' xmlns:dt='urn:schemas-microsoft-com:datatypes'"
    L"        xmlns:u='x-schema:U.xml'>"
    L"  <AttributeType name='kind' dt:type='enumeration' dt:values='a b' default='a'/>"
    L"  <AttributeType name='key' dt:type='id'/>"
    L"  <AttributeType name='ref' dt:type='idref'/>"
    L"  <ElementType name='Leaf' content='empty' model='closed'>"
    L"    <attribute type='key'/><attribute type='ref'/><attribute type='kind'/><attribute type='u:flag'/>"
    L"  </ElementType>"
    L"  <ElementType name='Value' content='textOnly' dt:type='ui1'/>"
    L"  <ElementType name='Choice' content='eltOnly' order='one' model='closed'>"
    L"    <element type='Leaf'/><element type='Value'/>"
    L"  </ElementType>"
    L"  <ElementType name='Open' content='eltOnly' model='open'>"
    L"    <element type='Leaf' minOccurs='0' maxOccurs='*'/>"
    L"  </ElementType>"
    L"  <ElementType name='Root' content='eltOnly' model='closed'>"
    L"    <AttributeType name='count' dt:type='int' required='yes'/>"
    L"    <attribute type='count'/>"
    L"    <element type='Leaf' minOccurs='0' maxOccurs='*'/>"
    L"    <group order='seq' minOccurs='0'><element type='Value'/><element type='Choice'/></group>"
    L"    <element type='u:Item' minOccurs='0'/>"
    L"    <element type='Open' minOccurs='0'/>"
    L"  </ElementType>"
    L"</Schema>";

const wchar_t kSchemaU[] =
    L"<Schema xmlns='urn:schemas-microsoft-com:xml-data' xmlns:dt='urn:schemas-microsoft-com:datatypes'>"
    L"  <AttributeType name='flag' dt:type='boolean' default='1'/>"
    L"  <ElementType name='Item' content='empty' model='closed'/>"
    L"</Schema>";

CComPtr<IXMLDOMDocument2> Parse(const std::wstring& text)
{
    CComPtr<IXMLDOMDocument2> document;
    EXPECT_HRESULT_SUCCEEDED(document.CoCreateInstance(CLSID_DOMDocument30, nullptr, CLSCTX_INPROC_SERVER));
    document->put_async(VARIANT_FALSE);
    document->put_validateOnParse(VARIANT_FALSE);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    EXPECT_HRESULT_SUCCEEDED(document->loadXML(_bstr_t(text.c_str()), &loaded));
    EXPECT_EQ(VARIANT_TRUE, loaded) << text;
    return document;
}

HRESULT AddSchemaText(IXMLDOMSchemaCollection* collection, const wchar_t* ns, const std::wstring& text)
{
    CComPtr<IXMLDOMDocument2> schema = Parse(text);
    VARIANT node;
    node.vt = VT_DISPATCH;
    node.pdispVal = schema.get();
    return collection->add(_bstr_t(ns), node);
}

std::wstring Description()
{
    IErrorInfo* info = nullptr;
    std::wstring text;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        BSTR description = nullptr;
        info->GetDescription(&description);
        text = description ? description : L"";
        SysFreeString(description);
        info->Release();
    }
    return text;
}

std::wstring Attribute(IXMLDOMDocument2* document, const wchar_t* xpath, const wchar_t* name)
{
    CComPtr<IXMLDOMNode> node;
    document->selectSingleNode(_bstr_t(xpath), node.put());
    CComPtr<IXMLDOMElement> element;
    if (!node || FAILED(element.QueryFrom(node)))
        return L"<no element>";
    _variant_t value;
    element->getAttribute(_bstr_t(name), &value);
    return value.vt == VT_BSTR ? std::wstring(value.bstrVal) : L"<none>";
}

class XdrValidation : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_HRESULT_SUCCEEDED(CreateXdrSchemaCollection(collection.put()));
        ASSERT_HRESULT_SUCCEEDED(AddSchemaText(collection, kT, kSchemaT)) << Description();
        ASSERT_HRESULT_SUCCEEDED(AddSchemaText(collection, kU, kSchemaU)) << Description();
        ASSERT_HRESULT_SUCCEEDED(schemas.QueryFrom(collection));
    }

    // The validation result; error receives the parse error of a fault.
    HRESULT Validate(IXMLDOMDocument2* document, const std::wstring& text)
    {
        error.Release();
        CXmlSourceLocator source = CXmlSourceLocator::FromText(text);
        return CXdrValidator(schemas).Validate(document, source, error.put());
    }

    HRESULT ValidateText(const std::wstring& text)
    {
        CComPtr<IXMLDOMDocument2> document = Parse(text);
        const HRESULT hr = Validate(document, text);
        if (hr != S_FALSE)
            return hr;
        LONG code = 0;
        error->get_errorCode(&code);
        return code;
    }

    std::wstring Reason()
    {
        BSTR reason = nullptr;
        if (error)
            error->get_reason(&reason);
        std::wstring text = reason ? reason : L"";
        SysFreeString(reason);
        return text;
    }

    ComApartment apartment;
    CComPtr<IXMLDOMSchemaCollection> collection;
    CComPtr<IXdrSchemaSet> schemas;
    CComPtr<IXMLDOMParseError> error;
};

std::wstring RootWith(const std::wstring& attributes, const std::wstring& content)
{
    return L"<Root xmlns='x-schema:T.xml' xmlns:u='x-schema:U.xml' " + attributes + L">" + content + L"</Root>";
}

struct DocumentCase {
    const wchar_t* attributes;
    const wchar_t* content;
    HRESULT expected;
};

const DocumentCase kDocuments[] = {
    {L"count='1'", L"", S_OK},
    {L"", L"", XDR_E_MISSING_ATTRIBUTE},
    {L"count='x'", L"", XDR_E_INVALID_ATTRIBUTE_VALUE},
    {L"count='1' other='1'", L"", XDR_E_UNDECLARED_ATTRIBUTE},
    // A closed type takes no attribute of another namespace that it does not declare.
    {L"count='1' u:flag='1'", L"", XDR_E_UNDECLARED_ATTRIBUTE},
    {L"count='1'", L"<Leaf/><Leaf/>", S_OK},
    {L"count='1'", L"\n  <Leaf/>\n  <Leaf/>\n", S_OK},
    {L"count='1'", L"<Value>1</Value><Leaf/>", XDR_E_UNEXPECTED_ELEMENT},
    {L"count='1'", L"<Value>1</Value>", XDR_E_INCOMPLETE_CONTENT},
    {L"count='1'", L"<Leaf/><Value>5</Value><Choice><Leaf/></Choice><u:Item/><Open/>", S_OK},
    {L"count='1'", L"<Value>5</Value><Choice><Value>7</Value></Choice>", S_OK},
    {L"count='1'", L"<Value>5</Value><Choice><Leaf/><Value>1</Value></Choice>", XDR_E_UNEXPECTED_ELEMENT},
    {L"count='1'", L"<Value>5</Value><Choice/>", XDR_E_INCOMPLETE_CONTENT},
    {L"count='1'", L"<Value>300</Value><Choice><Leaf/></Choice>", XDR_E_INVALID_ELEMENT_VALUE},
    {L"count='1'", L"<Value> 7 </Value><Choice><Leaf/></Choice>", S_OK},
    {L"count='1'", L"text", XDR_E_TEXT_NOT_ALLOWED},
    {L"count='1'", L"<Leaf>x</Leaf>", XDR_E_NOT_EMPTY},
    {L"count='1'", L"<Nope/>", XDR_E_UNEXPECTED_ELEMENT},
    {L"count='1'", L"<u:Other/>", XDR_E_UNEXPECTED_ELEMENT},
    {L"count='1'", L"<plain/>", XDR_E_UNEXPECTED_ELEMENT},
    // An open type lets elements and attributes of other namespaces pass, not its own.
    {L"count='1'", L"<Open x:a='1' xmlns:x='urn:any'><Leaf/><x:Any><x:Deep/></x:Any><Leaf/></Open>", S_OK},
    {L"count='1'", L"<Open><Value>1</Value></Open>", XDR_E_UNEXPECTED_ELEMENT},
    {L"count='1'", L"<Open><v:Thing xmlns:v='x-schema:V.xml'/></Open>", XDR_E_SCHEMA_NOT_AVAILABLE},
    {L"count='1'", L"<Open><u:Missing/></Open>", XDR_E_UNDECLARED_ELEMENT},
    {L"count='1'", L"<Leaf key='k1'/><Leaf key='k1'/>", XDR_E_DUPLICATE_ID},
    {L"count='1'", L"<Leaf ref='k9'/>", XDR_E_UNKNOWN_IDREF},
    {L"count='1'", L"<Leaf ref='k1'/><Leaf key='k1'/>", S_OK},
    {L"count='1'", L"<Leaf kind='c'/>", XDR_E_INVALID_ATTRIBUTE_VALUE},
    {L"count='1'", L"<Leaf u:flag='0'/>", S_OK},
    {L"count='1'", L"<Leaf u:flag='2'/>", XDR_E_INVALID_ATTRIBUTE_VALUE},
    {L"count='1'", L"<!-- note --><?pi x?><Leaf/>", S_OK},
};

TEST_F(XdrValidation, DocumentsAreCheckedAgainstTheirSchemas)
{
    for (const DocumentCase& c : kDocuments) {
        const std::wstring text = RootWith(c.attributes, c.content);
        EXPECT_EQ(c.expected, ValidateText(text)) << text << "\n" << Reason();
    }
}

TEST_F(XdrValidation, UndeclaredRootAndDocumentsWithoutSchemaNamespaces)
{
    EXPECT_EQ(XDR_E_UNDECLARED_ELEMENT, ValidateText(L"<Nope xmlns='x-schema:T.xml'/>"));
    EXPECT_EQ(XDR_E_SCHEMA_NOT_AVAILABLE, ValidateText(L"<a:Root xmlns:a='x-schema:Absent.xml'/>"));
    EXPECT_EQ(S_OK, ValidateText(L"<plain><x:y xmlns:x='urn:other' any='1'/></plain>"));
}

TEST_F(XdrValidation, FaultTextNamesTheElementAndWhatWasExpected)
{
    EXPECT_EQ(XDR_E_UNEXPECTED_ELEMENT, ValidateText(RootWith(L"count='1'", L"<Value>1</Value><Leaf/>")));
    EXPECT_EQ(L"Element 'Leaf' is unexpected according to content model of parent element 'Root'. Expecting: Choice.",
              Reason());
    EXPECT_EQ(XDR_E_MISSING_ATTRIBUTE, ValidateText(RootWith(L"", L"")));
    EXPECT_EQ(L"Required attribute 'count' of element 'Root' is missing.", Reason());
}

TEST_F(XdrValidation, FaultPositionIsTheElementsStartTag)
{
    const std::wstring text = L"<?xml version='1.0'?>\r\n<!-- a <comment> -->\r\n<Root xmlns='x-schema:T.xml' count='1'>\r\n"
                              L"  <Leaf/><!-- <Leaf> --><?pi <Leaf>?>\r\n  <Leaf kind='z'/>\r\n</Root>";
    CComPtr<IXMLDOMDocument2> document = Parse(text);
    ASSERT_EQ(S_FALSE, Validate(document, text));
    LONG line = 0, linePos = 0, filePos = 0;
    BSTR source = nullptr, url = nullptr;
    error->get_line(&line);
    error->get_linepos(&linePos);
    error->get_filepos(&filePos);
    error->get_srcText(&source);
    error->get_url(&url);
    EXPECT_EQ(5, line);
    EXPECT_EQ(3, linePos);
    EXPECT_EQ(static_cast<LONG>(text.find(L"<Leaf kind")), filePos);
    EXPECT_STREQ(L"  <Leaf kind='z'/>", source);
    EXPECT_EQ(nullptr, url);
    SysFreeString(source);
}

TEST_F(XdrValidation, DefaultsAreAddedToValidDocuments)
{
    const std::wstring text = RootWith(L"count='1'", L"<Leaf/><Leaf kind='b' u:flag='0'/>");
    CComPtr<IXMLDOMDocument2> document = Parse(text);
    ASSERT_EQ(S_OK, Validate(document, text));
    EXPECT_EQ(L"a", Attribute(document, L"/Root/Leaf[0]", L"kind"));
    EXPECT_EQ(L"1", Attribute(document, L"/Root/Leaf[0]", L"u:flag"));
    EXPECT_EQ(L"b", Attribute(document, L"/Root/Leaf[1]", L"kind"));
    EXPECT_EQ(L"0", Attribute(document, L"/Root/Leaf[1]", L"u:flag"));
}

TEST_F(XdrValidation, ForeignDefaultGetsItsPrefixDeclaredWhenTheDocumentHasNone)
{
    const std::wstring text = L"<Root xmlns='x-schema:T.xml' count='1'><Leaf/></Root>";
    CComPtr<IXMLDOMDocument2> document = Parse(text);
    ASSERT_EQ(S_OK, Validate(document, text));
    BSTR xml = nullptr;
    document->get_xml(&xml);
    const std::wstring written = xml;
    SysFreeString(xml);
    EXPECT_NE(std::wstring::npos, written.find(L"u:flag=\"1\"")) << written;
    // The text as written reads back and is still valid.
    CComPtr<IXMLDOMDocument2> again = Parse(written);
    EXPECT_EQ(S_OK, Validate(again, written)) << written;
}

struct SchemaFaultCase {
    const wchar_t* schema;
    const wchar_t* phrase;
};

#define XDR_SCHEMA(body) \
    L"<Schema xmlns='urn:schemas-microsoft-com:xml-data' xmlns:dt='urn:schemas-microsoft-com:datatypes'>" body L"</Schema>"

const SchemaFaultCase kSchemaFaults[] = {
    {L"<NotASchema/>", L"root element must be Schema"},
    {XDR_SCHEMA(L"<AttributeType name='a' dt:type='word'/>"), L"'word' is not supported"},
    {XDR_SCHEMA(L"<AttributeType name='a' dt:type='enumeration'/>"), L"no dt:values"},
    {XDR_SCHEMA(L"<AttributeType name='a' dt:type='ui1' default='300'/>"), L"no value of its data type"},
    {XDR_SCHEMA(L"<ElementType name='E' content='eltOnly'><element type='Missing'/></ElementType>"),
     L"'Missing' used in 'E' is not declared"},
    {XDR_SCHEMA(L"<ElementType name='E'><attribute type='gone'/></ElementType>"), L"'gone' used in 'E'"},
    {XDR_SCHEMA(L"<ElementType name='E' content='eltOnly'><element type='p:X'/></ElementType>"),
     L"prefix 'p'"},
    {XDR_SCHEMA(L"<ElementType name='E'/><ElementType name='E'/>"), L"declared twice"},
    {XDR_SCHEMA(L"<ElementType name='E' content='mixed' order='seq'/>"), L"needs the order 'many'"},
    {XDR_SCHEMA(L"<ElementType name='E' content='eltOnly'><element type='E' maxOccurs='x'/></ElementType>"),
     L"not a number"},
    // Counts beyond what XDR has would let a schema make one validation run for minutes.
    {XDR_SCHEMA(L"<ElementType name='L'/><ElementType name='E' content='eltOnly'>"
                L"<element type='L' minOccurs='999999999' maxOccurs='*'/></ElementType>"),
     L"'999999999' of minOccurs is more than XDR allows"},
    {XDR_SCHEMA(L"<ElementType name='L'/><ElementType name='E' content='eltOnly'>"
                L"<group minOccurs='0' maxOccurs='2'><element type='L'/></group></ElementType>"),
     L"'2' of maxOccurs is more than XDR allows"},
    {XDR_SCHEMA(L"<ElementType name='L'/><ElementType name='E' content='eltOnly'>"
                L"<element type='L' minOccurs='*'/></ElementType>"),
     L"'*' of minOccurs is not a number"},
};

TEST(XdrSchemaCollection, SchemasThatWeCannotReadAreRefusedWithTheReason)
{
    ComApartment apartment;
    CComPtr<IXMLDOMSchemaCollection> collection;
    ASSERT_HRESULT_SUCCEEDED(CreateXdrSchemaCollection(collection.put()));
    for (const SchemaFaultCase& c : kSchemaFaults) {
        EXPECT_HRESULT_FAILED(AddSchemaText(collection, L"x-schema:Bad.xml", c.schema)) << c.schema;
        const std::wstring description = Description();
        EXPECT_NE(std::wstring::npos, description.find(c.phrase)) << description;
    }
    LONG length = -1;
    collection->get_length(&length);
    EXPECT_EQ(0, length);
}

TEST(XdrSchemaCollection, HoldsSchemasByNamespaceInTheOrderOfAdding)
{
    ComApartment apartment;
    CComPtr<IXMLDOMSchemaCollection> collection;
    ASSERT_HRESULT_SUCCEEDED(CreateXdrSchemaCollection(collection.put()));
    VARIANT path;
    path.vt = VT_BSTR;
    _bstr_t file(testsupport::TestDataPath(L"schemas\\FDTDataTypesSchema.xml").c_str());
    path.bstrVal = file;
    ASSERT_HRESULT_SUCCEEDED(collection->add(_bstr_t(L"x-schema:FDTDataTypesSchema.xml"), path)) << Description();
    ASSERT_HRESULT_SUCCEEDED(AddSchemaText(collection, kU, kSchemaU));
    // Adding under a held namespace replaces that schema.
    ASSERT_HRESULT_SUCCEEDED(AddSchemaText(collection, kU, kSchemaU));

    LONG length = 0;
    collection->get_length(&length);
    ASSERT_EQ(2, length);
    BSTR first = nullptr;
    ASSERT_HRESULT_SUCCEEDED(collection->get_namespaceURI(0, &first));
    EXPECT_STREQ(L"x-schema:FDTDataTypesSchema.xml", first);
    SysFreeString(first);
    BSTR none = nullptr;
    EXPECT_EQ(E_INVALIDARG, collection->get_namespaceURI(2, &none));

    CComPtr<IXMLDOMNode> schema;
    ASSERT_EQ(S_OK, collection->get(_bstr_t(kU), schema.put()));
    BSTR name = nullptr;
    schema->get_baseName(&name);
    EXPECT_STREQ(L"Schema", name);
    SysFreeString(name);
    schema.Release();
    EXPECT_EQ(S_FALSE, collection->get(_bstr_t(L"x-schema:Other.xml"), schema.put()));

    collection->remove(_bstr_t(kU));
    collection->get_length(&length);
    EXPECT_EQ(1, length);

    _bstr_t missing(L"Z:\\no\\such\\schema.xml");
    path.bstrVal = missing;
    EXPECT_HRESULT_FAILED(collection->add(_bstr_t(L"x-schema:schema.xml"), path));
    EXPECT_NE(std::wstring::npos, Description().find(L"cannot be read"));
}

// The text of the schema the collection holds for ns, as the collection hands it out.
std::wstring HeldSchemaText(IXMLDOMSchemaCollection* collection, const wchar_t* ns)
{
    CComPtr<IXMLDOMNode> schema;
    if (collection->get(_bstr_t(ns), schema.put()) != S_OK || !schema)
        return L"";
    BSTR xml = nullptr;
    schema->get_xml(&xml);
    std::wstring text = xml ? xml : L"";
    SysFreeString(xml);
    return text;
}

// A schema file read for one collection serves the next from memory, and is read again once
// it changed.
TEST(XdrSchemaCollection, ASchemaFileIsReadAgainWhenItChanged)
{
    ComApartment apartment;
    wchar_t folder[MAX_PATH];
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, folder));
    const std::wstring file = std::wstring(folder) + L"XdrReadAgain-" + std::to_wstring(GetCurrentProcessId()) + L".xml";
    auto write = [&](const std::wstring& text) {
        const std::string bytes(text.begin(), text.end());
        HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, handle);
        DWORD written = 0;
        WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(handle);
    };
    auto added = [&](IXMLDOMSchemaCollection* collection) {
        VARIANT path;
        path.vt = VT_BSTR;
        _bstr_t name(file.c_str());
        path.bstrVal = name;
        return collection->add(_bstr_t(kU), path);
    };
    const std::wstring changed =
        L"<Schema xmlns='urn:schemas-microsoft-com:xml-data'><ElementType name='Other' content='empty'/></Schema>";
    write(kSchemaU);
    CComPtr<IXMLDOMSchemaCollection> first, second, third;
    ASSERT_HRESULT_SUCCEEDED(CreateXdrSchemaCollection(first.put()));
    ASSERT_HRESULT_SUCCEEDED(added(first)) << Description();
    ASSERT_HRESULT_SUCCEEDED(CreateXdrSchemaCollection(second.put()));
    ASSERT_HRESULT_SUCCEEDED(added(second)) << Description();
    EXPECT_EQ(HeldSchemaText(first, kU), HeldSchemaText(second, kU));
    EXPECT_NE(std::wstring::npos, HeldSchemaText(second, kU).find(L"Item"));
    write(changed);
    ASSERT_HRESULT_SUCCEEDED(CreateXdrSchemaCollection(third.put()));
    ASSERT_HRESULT_SUCCEEDED(added(third)) << Description();
    EXPECT_NE(std::wstring::npos, HeldSchemaText(third, kU).find(L"Other"));
    EXPECT_EQ(std::wstring::npos, HeldSchemaText(third, kU).find(L"Item"));
    // What the earlier collections hold is not touched by the new read.
    EXPECT_NE(std::wstring::npos, HeldSchemaText(first, kU).find(L"Item"));
    DeleteFileW(file.c_str());
}

TEST(XdrSchemaCollection, ForeignTypesAreResolvedWhenTheDocumentIsChecked)
{
    ComApartment apartment;
    CComPtr<IXMLDOMSchemaCollection> collection;
    ASSERT_HRESULT_SUCCEEDED(CreateXdrSchemaCollection(collection.put()));
    // T refers to U, which is not there yet: T is accepted, a document that needs U is not.
    ASSERT_HRESULT_SUCCEEDED(AddSchemaText(collection, kT, kSchemaT)) << Description();
    CComPtr<IXdrSchemaSet> schemas;
    ASSERT_HRESULT_SUCCEEDED(schemas.QueryFrom(collection));
    const std::wstring text = L"<Root xmlns='x-schema:T.xml' count='1'><Leaf/></Root>";
    CComPtr<IXMLDOMDocument2> document = Parse(text);
    CComPtr<IXMLDOMParseError> error;
    CXmlSourceLocator source = CXmlSourceLocator::FromText(text);
    ASSERT_EQ(S_FALSE, CXdrValidator(schemas).Validate(document, source, error.put()));
    LONG code = 0;
    error->get_errorCode(&code);
    EXPECT_EQ(XDR_E_SCHEMA_NOT_AVAILABLE, code);
}

} // namespace
