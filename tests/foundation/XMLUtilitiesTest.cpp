// The node operations, the element builder and the node iterator on real MSXML documents.
#include "foundation/BaseException.h"
#include "foundation/FdtCommonNamespaceManager.h"
#include "foundation/NullNamespaceManager.h"
#include "foundation/XMLElementBuilder.h"
#include "foundation/XMLLoader.h"
#include "foundation/XMLNodeIterator.h"
#include "foundation/XMLUtilities.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using testsupport::ComApartment;

using testsupport::Text;

// The code of the CBaseException that body raises; 0 when it raises none.
unsigned short BaseCode(const std::function<void()>& body, std::wstring* details = nullptr)
{
    // An exception of another type is not caught here and goes on to the test framework. When body
    // raises nothing, details keeps what it held before the call.
    try {
        body();
    } catch (const CBaseException& e) {
        if (details)
            *details = Text(e.GetDetails());
        return e.GetErrorCode();
    }
    return 0;
}

// The HRESULT of the _com_error that body raises; S_OK when it raises none.
HRESULT ComCode(const std::function<void()>& body)
{
    // Told apart from BaseCode on purpose: the functions under test report some failures as a
    // CBaseException with a number and others as a _com_error with an HRESULT, and a test has to
    // name the right kind.
    try {
        body();
    } catch (const _com_error& e) {
        return e.Error();
    }
    return S_OK;
}

// There is no white space between the tags, so Names sees elements and no stray text nodes. The n
// values repeat the zero-based position of each Item, which lets a test tell which one a query
// with an index picked.
const wchar_t kDocument[] =
    L"<FDT xmlns='x-schema:DTMParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
    L"fdt:dataSetState='default'>"
    L"<DtmDevice fdt:tag='TAG-1' plain='p'><Text>hello</Text></DtmDevice>"
    L"<List><Item n='0'/><Item n='1'/></List>"
    L"</FDT>";

// The members are destroyed in reverse order of declaration, so document is released while
// apartment still exists. Keep apartment declared first.
class XmlUtilities : public ::testing::Test {
protected:
    // The FDT prefixes are bound: under Wine an attribute step with a prefix ("@fdt:tag") finds
    // nothing unless the prefix is bound, while element steps match the prefix as written.
    void SetUp() override { document = Load(kDocument, GetFdtCommonNamespaceManager()); }

    // Each call parses a separate document, so a test can change one and leave the fixture's
    // document as it was. Without a manager argument no prefixes are bound for the queries.
    CComPtr<IXMLDOMDocument2> Load(const wchar_t* text, INamespaceManager* manager = GetNullNamespaceManager())
    {
        CComPtr<IXMLDOMDocument2> loaded;
        GetXMLLoader()->LoadFromString(loaded, text, false, manager);
        return loaded;
    }

    // The HRESULT is dropped: a query that matches nothing leaves found empty, and the caller gets
    // a null pointer. Several tests pass the result straight on, so their paths must match the
    // document at that moment.
    CComPtr<IXMLDOMNode> Select(IXMLDOMNode* node, const wchar_t* xpath)
    {
        CComPtr<IXMLDOMNode> found;
        node->selectSingleNode(_bstr_t(xpath), found.put());
        return found;
    }

    // The serialised text shows a node with its attributes and whole subtree, so comparing or
    // searching it also reveals duplicates and leftovers that a query for one value would miss.
    std::wstring Xml(IXMLDOMNode* node)
    {
        _bstr_t xml;
        node->get_xml(xml.GetAddress());
        return Text(xml);
    }

    // Lists the direct children in document order by their qualified names, so the List element of
    // kDocument gives "Item,Item" and a parent without children gives an empty string.
    std::wstring Names(IXMLDOMNode* parent)
    {
        std::wstring names;
        CComPtr<IXMLDOMNode> child;
        parent->get_firstChild(child.put());
        while (child) {
            _bstr_t name;
            child->get_nodeName(name.GetAddress());
            names += (names.empty() ? L"" : L",") + Text(name);
            // The sibling goes into its own pointer so that child keeps its node alive until the
            // call on it has returned.
            CComPtr<IXMLDOMNode> next;
            child->get_nextSibling(next.put());
            child = next;
        }
        return names;
    }

    // The element belongs to the fixture's document but has no parent yet, which is what the tests
    // for loose elements rely on. createElement gives it no namespace.
    CComPtr<IXMLDOMNode> NewElement(const wchar_t* name)
    {
        CComPtr<IXMLDOMElement> element;
        document->createElement(_bstr_t(name), element.put());
        return CComPtr<IXMLDOMNode>(element.get());
    }

    ComApartment apartment;
    CComPtr<IXMLDOMDocument2> document;
};

// The last argument decides what a missing node means: false gives an empty string, true raises
// 558 with the query as its details. A null start node raises 551 even when the argument is false.
TEST_F(XmlUtilities, GetNodeValueAnswersEmptyOrRaises558WhenNothingIsFound)
{
    EXPECT_EQ(L"default", Text(CXMLUtilities::GetNodeValue(document, L"//FDT/@fdt:dataSetState", false)));
    EXPECT_EQ(L"hello", Text(CXMLUtilities::GetNodeValue(document, L"//Text/text()", true)));
    EXPECT_EQ(L"", Text(CXMLUtilities::GetNodeValue(document, L"//Missing/@x", false)));
    std::wstring details;
    EXPECT_EQ(558, BaseCode([&] { CXMLUtilities::GetNodeValue(document, L"//Missing/@x", true); }, &details));
    EXPECT_EQ(L"//Missing/@x", details);
    EXPECT_EQ(551, BaseCode([&] { CXMLUtilities::GetNodeValue(nullptr, L"//Text", false); }));
    // An element has no value to convert.
    EXPECT_NE(S_OK, ComCode([&] { CXMLUtilities::GetNodeValue(document, L"//Text", false); }));
}

// The result can be empty, so it is tested before use or dereferenced where the node is known to
// exist. ElementRead settles what happens when the query hits an element: Content gives its text,
// Refused raises a _com_error. A null start node gives E_POINTER here, not the 551 of
// GetNodeValue.
TEST_F(XmlUtilities, FindNodeTextGivesNothingForAMissingNodeAndAnElementAsAsked)
{
    EXPECT_EQ(L"TAG-1", Text(*FindNodeText(document, L"//DtmDevice/@fdt:tag", ElementRead::Refused)));
    EXPECT_EQ(L"hello", Text(*FindNodeText(document, L"//Text/text()", ElementRead::Refused)));
    EXPECT_EQ(L"hello", Text(*FindNodeText(document, L"//Text", ElementRead::Content)));
    EXPECT_FALSE(FindNodeText(document, L"//Missing/@x", ElementRead::Content));
    EXPECT_NE(S_OK, ComCode([&] { FindNodeText(document, L"//Text", ElementRead::Refused); }));
    EXPECT_EQ(E_POINTER, ComCode([&] { FindNodeText(nullptr, L"//Text", ElementRead::Content); }));
}

TEST_F(XmlUtilities, GetNodeValueVariantKeepsTheValueUnconverted)
{
    // The DOM gives an element a null value, and the variant passes that on as VT_NULL. A missing
    // node gives an empty VT_BSTR instead, so a caller can tell the two cases apart by the type.
    EXPECT_EQ(VT_NULL, CXMLUtilities::GetNodeValueVariant(document, L"//Text", false).vt);
    const _variant_t missing = CXMLUtilities::GetNodeValueVariant(document, L"//Missing", false);
    EXPECT_EQ(VT_BSTR, missing.vt);
    EXPECT_EQ(L"", Text(_bstr_t(missing)));
    // Indexes in these queries count from zero: Item[1] is the second Item, whose n is 1.
    EXPECT_EQ(L"1", Text(_bstr_t(CXMLUtilities::GetNodeValueVariant(document, L"//Item[1]/@n", true))));
    EXPECT_EQ(558, BaseCode([&] { CXMLUtilities::GetNodeValueVariant(document, L"//Missing", true); }));
    EXPECT_EQ(551, BaseCode([&] { CXMLUtilities::GetNodeValueVariant(nullptr, L"//Text", false); }));
}

TEST_F(XmlUtilities, GetAttributeValueMatchesLocalOrQualifiedNameOfAnElementOnly)
{
    // The attribute written as fdt:tag is found by its local name and by its full name alike.
    EXPECT_EQ(L"TAG-1", Text(CXMLUtilities::GetAttributeValue(document, L"//DtmDevice", L"tag", true)));
    EXPECT_EQ(L"TAG-1", Text(CXMLUtilities::GetAttributeValue(document, L"//DtmDevice", L"fdt:tag", true)));
    // Names are compared with case, so "Tag" finds nothing. The true flag raises no error here
    // because the element itself was found; it asks for the element, not for the attribute.
    EXPECT_EQ(L"", Text(CXMLUtilities::GetAttributeValue(document, L"//DtmDevice", L"Tag", true)));
    CComPtr<IXMLDOMNode> device = Select(document, L"//DtmDevice");
    // An empty path and "." both stand for the start node itself, so a caller that already holds
    // the element needs no query.
    EXPECT_EQ(L"p", Text(CXMLUtilities::GetAttributeValue(device, L"", L"plain", true)));
    EXPECT_EQ(L"p", Text(CXMLUtilities::GetAttributeValue(device, L".", L"plain", true)));
    // A text node or an attribute is no target.
    EXPECT_EQ(L"", Text(CXMLUtilities::GetAttributeValue(document, L"//Text/text()", L"plain", false)));
    // The query does match an attribute node, but only an element counts as a target, so with the
    // flag set this is reported as 558, like a missing node.
    EXPECT_EQ(558, BaseCode([&] { CXMLUtilities::GetAttributeValue(document, L"//@plain", L"plain", true); }));
    // An empty path on a document selects the document node, which is no element, so the answer is
    // empty even though the document has a root.
    EXPECT_EQ(L"", Text(CXMLUtilities::GetAttributeValue(document, L"", L"plain", false)));
    EXPECT_EQ(551, BaseCode([&] { CXMLUtilities::GetAttributeValue(nullptr, L"", L"plain", false); }));
}

TEST_F(XmlUtilities, SetAttributeValueAddsOnceThenChangesTheSameAttribute)
{
    // The pointer is taken before the first write and used after it, which shows that both writes
    // reach the same element, once through a path and once through the node itself.
    CComPtr<IXMLDOMNode> item = Select(document, L"//Item[0]");
    CXMLUtilities::SetAttributeValue(document, L"//Item[0]", L"added", L"one");
    EXPECT_EQ(L"one", Text(CXMLUtilities::GetAttributeValue(item, L"", L"added", true)));
    CXMLUtilities::SetAttributeValue(item, L"", L"added", L"two");
    // Comparing the whole element shows that the second write changed the value: a second
    // attribute, or one left at "one", would make the text differ.
    EXPECT_EQ(L"<Item n=\"0\" added=\"two\"/>", Xml(item));
    // A prefixed name is found as the document writes it, whatever prefixes the queries bind.
    CXMLUtilities::SetAttributeValue(document, L"//DtmDevice", L"fdt:tag", L"TAG-2");
    EXPECT_EQ(L"TAG-2", Text(CXMLUtilities::GetAttributeValue(document, L"//DtmDevice", L"fdt:tag", true)));
    // Reading the new value back is not enough, since an added second attribute could hide the old
    // one. The old text must be gone from the document.
    EXPECT_EQ(std::wstring::npos, Xml(document).find(L"TAG-1"));
    // This document is loaded without bound prefixes, yet the write still has to find the existing
    // fdt:tag by its written name rather than through a prefixed query.
    CComPtr<IXMLDOMDocument2> unbound = Load(kDocument);
    CXMLUtilities::SetAttributeValue(unbound, L"//DtmDevice", L"fdt:tag", L"TAG-3");
    EXPECT_EQ(L"TAG-3", Text(CXMLUtilities::GetAttributeValue(unbound, L"//DtmDevice", L"tag", true)));
    EXPECT_EQ(std::wstring::npos, Xml(unbound).find(L"TAG-1"));

    // A path that matches nothing is passed over silently: no exception and not one character of
    // the document changed.
    const std::wstring before = Xml(document);
    EXPECT_EQ(0, BaseCode([&] { CXMLUtilities::SetAttributeValue(document, L"//Missing", L"x", L"y"); }));
    EXPECT_EQ(before, Xml(document));
    EXPECT_EQ(551, BaseCode([&] { CXMLUtilities::SetAttributeValue(nullptr, L"", L"x", L"y"); }));
    // A target that exists but is no element, here the document node and below it a text node,
    // raises E_POINTER, unlike the missing target above, which is ignored. A null start node gives
    // 551.
    EXPECT_EQ(E_POINTER, ComCode([&] { CXMLUtilities::SetAttributeValue(document, L"", L"x", L"y"); }));
    EXPECT_EQ(E_POINTER, ComCode([&] { CXMLUtilities::SetAttributeValue(document, L"//Text/text()", L"x", L"y"); }));
}

TEST_F(XmlUtilities, RemoveAndReplaceNeedAnElementWithAParent)
{
    // The attribute is named with its prefix for removal and then looked up by its local name, so
    // the empty answer shows that it is gone under either spelling.
    CXMLUtilities::RemoveXMLAttribute(Select(document, L"//DtmDevice"), L"fdt:tag");
    EXPECT_EQ(L"", Text(CXMLUtilities::GetAttributeValue(document, L"//DtmDevice", L"tag", false)));
    // A document node has no attributes, so it is refused with the same 551 as a null node.
    EXPECT_EQ(551, BaseCode([&] { CXMLUtilities::RemoveXMLAttribute(document, L"x"); }));
    EXPECT_EQ(551, BaseCode([&] { CXMLUtilities::RemoveXMLAttribute(nullptr, L"x"); }));

    CXMLUtilities::RemoveXMLElement(Select(document, L"//Item[0]"));
    EXPECT_EQ(L"Item", Names(Select(document, L"//List")));
    // Removal goes through the parent, so an element that was created but not inserted cannot be
    // removed and raises 551.
    EXPECT_EQ(551, BaseCode([&] { CXMLUtilities::RemoveXMLElement(NewElement(L"Loose")); }));
    EXPECT_EQ(551, BaseCode([&] { CXMLUtilities::RemoveXMLElement(nullptr); }));

    // After the removal above, one Item is left, the one with n='1'. It is replaced in its place,
    // so List ends with the single child Instead.
    CXMLUtilities::ReplaceXMLElement(Select(document, L"//Item"), NewElement(L"Instead"));
    EXPECT_EQ(L"Instead", Names(Select(document, L"//List")));
    // The element to be replaced needs a parent, as for removal; the new one does not, as the
    // successful call above shows. A null replacement is refused as well.
    EXPECT_EQ(551, BaseCode([&] { CXMLUtilities::ReplaceXMLElement(NewElement(L"Loose"), NewElement(L"New")); }));
    EXPECT_EQ(551, BaseCode([&] { CXMLUtilities::ReplaceXMLElement(Select(document, L"//List"), nullptr); }));
}

TEST_F(XmlUtilities, CloneNodeRebuildsTheElementTreeUnderANewName)
{
    // The element to clone carries a prefixed name, a plain and a prefixed attribute, and children
    // two levels deep, so that each of these can be checked on the copy.
    CComPtr<IXMLDOMDocument2> source = Load(
        L"<FDT xmlns='x-schema:DTMInformationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
        L"<fdt:DtmDeviceType manufacturerId='1' fdt:tag='T'><fdt:VersionInformation name='n'/>"
        L"<fdt:BusCategories><fdt:BusCategory busCategory='b'/></fdt:BusCategories></fdt:DtmDeviceType></FDT>");
    CComPtr<IXMLDOMNode> original = Select(source, L"//fdt:DtmDeviceType");
    // The new name replaces only that of the top element; the children keep theirs. The prefix in
    // "fdt:Copy" has to lead to the namespace that the source document declares for fdt.
    CComPtr<IXMLDOMElement> renamed = CXMLUtilities::CloneNode(original, L"fdt:Copy");
    ASSERT_TRUE(renamed);
    _bstr_t name, ns;
    renamed->get_nodeName(name.GetAddress());
    renamed->get_namespaceURI(ns.GetAddress());
    EXPECT_EQ(L"fdt:Copy", Text(name));
    EXPECT_EQ(L"x-schema:FDTDataTypesSchema.xml", Text(ns));
    EXPECT_EQ(L"1", Text(CXMLUtilities::GetAttributeValue(renamed, L"", L"manufacturerId", true)));
    EXPECT_EQ(L"T", Text(CXMLUtilities::GetAttributeValue(renamed, L"", L"fdt:tag", true)));
    EXPECT_EQ(L"fdt:VersionInformation,fdt:BusCategories", Names(renamed));
    // BusCategory lies two levels below the copied element, so finding its attribute shows that
    // the copy goes down the whole tree and not just to the direct children.
    EXPECT_EQ(L"b", Text(CXMLUtilities::GetAttributeValue(renamed, L"fdt:BusCategories/fdt:BusCategory", L"busCategory",
                                                          true)));
    // The copy comes back detached, and the caller has to insert it where it is wanted. Its parent
    // pointer therefore stays empty.
    CComPtr<IXMLDOMNode> parent;
    renamed->get_parentNode(parent.put());
    EXPECT_FALSE(parent);

    // An empty name keeps the name of the original.
    CComPtr<IXMLDOMElement> same = CXMLUtilities::CloneNode(original, L"");
    same->get_nodeName(name.GetAddress());
    EXPECT_EQ(L"fdt:DtmDeviceType", Text(name));
    // Inserted, the copy reads back as well-formed text.
    InsertChildNode(Select(source, L"/FDT"), same, false, false);
    // Serialising and parsing again is the check: a copy with an undeclared prefix would make the
    // loader raise an error.
    EXPECT_NO_THROW(Load(Xml(source).c_str()));

    EXPECT_EQ(551, BaseCode([&] { CXMLUtilities::CloneNode(nullptr, L""); }));
    std::wstring details;
    // DtmDevice in the fixture's document has an unprefixed name in the default namespace. Cloning
    // it under an empty new name ends in 516 with the fixed details text.
    EXPECT_EQ(516, BaseCode([&] { CXMLUtilities::CloneNode(Select(document, L"//DtmDevice"), L""); }, &details));
    EXPECT_EQ(L"Fail to create new XML node.", details);
}

TEST_F(XmlUtilities, SetNodeValueAndNodeExistsChangeOrFindOnlyWhatIsThere)
{
    SetNodeValue(document, L"//FDT/@fdt:dataSetState", L"validModified");
    EXPECT_EQ(L"validModified", Text(CXMLUtilities::GetNodeValue(document, L"//FDT/@fdt:dataSetState", true)));
    // The attribute is not in the document, and writing to it does not create it: the next line
    // still finds nothing. Use SetAttributeValue to add one.
    SetNodeValue(document, L"//FDT/@fdt:modifiedInDevice", L"1");
    EXPECT_FALSE(NodeExists(document, L"//FDT/@fdt:modifiedInDevice"));
    EXPECT_TRUE(NodeExists(document, L"//List/Item"));
    // A null start node is no error for these two functions: NodeExists answers false and
    // SetNodeValue returns without doing anything.
    EXPECT_FALSE(NodeExists(nullptr, L"//List"));
    SetNodeValue(nullptr, L"//List", L"x");
}

TEST_F(XmlUtilities, InsertChildNodeAppendsOrPutsFirst)
{
    CComPtr<IXMLDOMNode> list = Select(document, L"//List");
    CComPtr<IXMLDOMNode> empty = NewElement(L"Empty");
    // The first flag asks for a deep copy, the second for the first position. With both false, the
    // node itself is moved in at the end, so the pointer empty still refers to the inserted
    // element.
    InsertChildNode(list, empty, false, false);
    // Asking for the first position must also work when the parent has no child to insert before.
    InsertChildNode(empty, NewElement(L"Only"), false, true);
    EXPECT_EQ(L"Only", Names(empty));
    InsertChildNode(list, NewElement(L"First"), false, true);
    EXPECT_EQ(L"First,Item,Item,Empty", Names(list));
    // A deep copy goes in; the child itself stays where it was.
    CComPtr<IXMLDOMNode> text = Select(document, L"//Text");
    InsertChildNodeAt(document, L"//List", text, true, false);
    EXPECT_EQ(L"First,Item,Item,Empty,Text", Names(list));
    EXPECT_EQ(L"Text", Names(Select(document, L"//DtmDevice")));

    // A null parent or child raises E_POINTER, the child even when a copy is asked for. A path
    // that matches no parent does the same, so a failed insertion is not silent, unlike a write to
    // a missing attribute target.
    EXPECT_EQ(E_POINTER, ComCode([&] { InsertChildNode(nullptr, NewElement(L"x"), false, false); }));
    EXPECT_EQ(E_POINTER, ComCode([&] { InsertChildNode(list, nullptr, true, false); }));
    EXPECT_EQ(E_POINTER, ComCode([&] { InsertChildNodeAt(document, L"//Missing", NewElement(L"x"), false, false); }));
    EXPECT_EQ(E_POINTER, ComCode([&] { InsertChildNodeAt(nullptr, L"//List", NewElement(L"x"), false, false); }));
}

TEST_F(XmlUtilities, InsertChildInOrderGoesAfterTheListedNames)
{
    CComPtr<IXMLDOMDocument2> info = Load(
        L"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><DtmInfo><FDTVersion/><fdt:VersionInformation/>"
        L"<DtmDeviceTypes/></DtmInfo></FDT>");
    CComPtr<IXMLDOMNode> dtmInfo = Select(info, L"//DtmInfo");
    CComPtr<IXMLDOMElement> paths;
    info->createElement(_bstr_t(L"DtmSchemaPaths"), paths.put());
    // The listed names are those that must stand before the new element. FDTVersion and
    // fdt:VersionInformation are passed, and DtmDeviceTypes is not listed, so the new element
    // lands just in front of it.
    InsertChildInOrder(dtmInfo, paths, {L"FDTVersion", L"fdt:VersionInformation"});
    EXPECT_EQ(L"FDTVersion,fdt:VersionInformation,DtmSchemaPaths,DtmDeviceTypes", Names(dtmInfo));

    // The local name counts as well; all children listed: at the end; nothing listed: first.
    CComPtr<IXMLDOMElement> last;
    info->createElement(_bstr_t(L"Last"), last.put());
    // The list is in another order than the children and names VersionInformation without its
    // prefix. Neither matters: each child is matched on its own, and as all are listed the new
    // element goes last.
    InsertChildInOrder(dtmInfo, last, {L"DtmDeviceTypes", L"VersionInformation", L"FDTVersion", L"DtmSchemaPaths"});
    EXPECT_EQ(L"FDTVersion,fdt:VersionInformation,DtmSchemaPaths,DtmDeviceTypes,Last", Names(dtmInfo));
    CComPtr<IXMLDOMElement> first;
    info->createElement(_bstr_t(L"First"), first.put());
    InsertChildInOrder(dtmInfo, first, {});
    // The first 16 characters are compared: 5 for First, 1 for the comma and 10 for FDTVersion.
    EXPECT_EQ(L"First,FDTVersion", Names(dtmInfo).substr(0, 16));

    CComPtr<IXMLDOMNode> empty = Select(info, L"//DtmDeviceTypes");
    // With no children there is nothing to compare with the list; the call has to return without
    // an exception.
    InsertChildInOrder(empty, NewElement(L"Alone"), {L"x"});
    EXPECT_EQ(E_POINTER, ComCode([&] { InsertChildInOrder(nullptr, NewElement(L"x"), {}); }));
}

TEST_F(XmlUtilities, ElementBuilderBuildsDownAndMovesBackToTheTop)
{
    CComPtr<IXMLDOMDocument2> built;
    ASSERT_HRESULT_SUCCEEDED(built.CoCreateInstance(CLSID_DOMDocument30, nullptr, CLSCTX_INPROC_SERVER));
    // The builder starts with no current element, so the first one added becomes the root of the
    // document.
    CXMLElementBuilder builder(built, nullptr);
    builder.AddElementNS(L"FDT", L"x-schema:DTMFunctionsSchema.xml");
    builder.AddElementNS(L"Functions", L"x-schema:DTMFunctionsSchema.xml");
    builder.SetAttribute(L"label", _variant_t(L"all"));
    builder.AddElement(L"Plain");
    // Each added element becomes the current one, so without this step Sibling would end up inside
    // Plain instead of beside it.
    builder.MoveToParent();
    builder.AddElement(L"Sibling");
    // The three steps lead from Sibling to Functions, from Functions to FDT and from FDT to the
    // top, where there is no current element. The further call below GetCurrent shows that moving
    // up from the top is allowed.
    builder.MoveToParent();
    builder.MoveToParent();
    builder.MoveToParent();
    EXPECT_FALSE(builder.GetCurrent());
    builder.MoveToParent();
    EXPECT_EQ(L"FDT", Names(built));
    CComPtr<IXMLDOMNode> functions = Select(built, L"/FDT/Functions");
    ASSERT_TRUE(functions);
    _bstr_t ns;
    functions->get_namespaceURI(ns.GetAddress());
    EXPECT_EQ(L"x-schema:DTMFunctionsSchema.xml", Text(ns));
    EXPECT_EQ(L"all", Text(CXMLUtilities::GetAttributeValue(functions, L"", L"label", true)));
    EXPECT_EQ(L"Plain,Sibling", Names(functions));
    // The index counts from zero, so this is Plain. It was added without a namespace and does not
    // take over that of its parent Functions.
    CComPtr<IXMLDOMNode> plain = Select(functions, L"*[0]");
    ASSERT_TRUE(plain);
    plain->get_namespaceURI(ns.GetAddress());
    EXPECT_EQ(L"", Text(ns));

    // Back at the top, the next element goes to the document itself.
    CComPtr<IXMLDOMElement> root;
    // A document can have one root element, so FDT has to be removed before the builder can add
    // Other at the top.
    built->get_documentElement(root.put());
    CComPtr<IXMLDOMNode> removed;
    built->removeChild(root, removed.put());
    builder.AddElement(L"Other");
    CComPtr<IXMLDOMElement> other;
    built->get_documentElement(other.put());
    ASSERT_TRUE(other);
    EXPECT_EQ(L"<Other/>", Xml(other));

    // A builder can be constructed without a document. Adding elements or setting an attribute
    // then raises E_POINTER, while MoveToParent does nothing.
    CXMLElementBuilder noDocument(nullptr, nullptr);
    EXPECT_EQ(E_POINTER, ComCode([&] { noDocument.AddElement(L"x"); }));
    EXPECT_EQ(E_POINTER, ComCode([&] { noDocument.AddElementNS(L"x", L"urn:x"); }));
    EXPECT_EQ(E_POINTER, ComCode([&] { noDocument.SetAttribute(L"x", _variant_t(L"y")); }));
    noDocument.MoveToParent();
}

TEST(XmlNodeIterator, WalksTheValuesOfTheSelectedNodes)
{
    ComApartment apartment;
    CXMLNodeIterator iterator;
    // The query selects attributes, so Other is skipped and the values come out in document order
    // as "a" and "b".
    iterator.Load(L"<Tags><DtmSystemTag systemTag='a'/><Other/><DtmSystemTag systemTag='b'/></Tags>",
                  L"//DtmSystemTag/@systemTag", false, GetNullNamespaceManager());
    std::wstring values;
    // The iterator starts in front of the first node, so MoveNext has to come before the first
    // GetValue. Once it has answered false there is no current node, and GetValue raises
    // E_POINTER.
    while (iterator.MoveNext())
        values += Text(_bstr_t(iterator.GetValue()));
    EXPECT_EQ(L"ab", values);
    EXPECT_EQ(E_POINTER, ComCode([&] { iterator.GetValue(); }));
    // Select runs the query again on the loaded document and puts the iterator back in front of
    // the first node.
    iterator.Select();
    EXPECT_TRUE(iterator.MoveNext());

    CXMLNodeIterator nothing;
    // A query without matches is no error at load time; it shows as a first MoveNext that answers
    // false.
    nothing.Load(L"<Tags/>", L"//DtmSystemTag/@systemTag", false, GetFdtCommonNamespaceManager());
    EXPECT_FALSE(nothing.MoveNext());

    // Before a successful Load there is no document to query, so MoveNext and Select raise
    // E_POINTER. Text that does not parse, here an unclosed Tags, is reported by Load itself as
    // 526.
    CXMLNodeIterator unloaded;
    EXPECT_EQ(E_POINTER, ComCode([&] { unloaded.MoveNext(); }));
    EXPECT_EQ(E_POINTER, ComCode([&] { unloaded.Select(); }));
    EXPECT_EQ(526, BaseCode([&] { unloaded.Load(L"<Tags>", L"//x", false, GetNullNamespaceManager()); }));
}

} // namespace
