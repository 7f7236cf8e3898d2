// The comparer by the cases that decide whether two device-type elements are the same.
#include "foundation/NullNamespaceManager.h"
#include "foundation/XMLComparer.h"
#include "foundation/XMLLoader.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// A table pairs small documents with the verdict expected of CXMLComparer, and one test runs each
// pair in both directions, so the verdict must not depend on which side comes first. The documents
// are loaded unvalidated through the process-wide loader, and only their root elements reach the
// comparer. Two more tests cover default namespace declarations and a null node.
struct CompareCase {
    const wchar_t* a;
    const wchar_t* b;
    bool equal;
};

// Order, text, comments, namespace declarations and elements without attributes do not count;
// values, repetitions and prefixes as written do. The root's name matters only when the root has
// attributes itself: Start and Other are equal around the same A, but differ once both carry
// s='1'.
const CompareCase kCases[] = {
    {L"<E x='1' y='2'/>", L"<E y='2' x='1'/>", true},
    {L"<E><A v='1'/><B v='2'/></E>", L"<E><B v='2'/><A v='1'/></E>", true},
    {L"<E><A v='1'/></E>", L"<E xmlns:q='urn:q'><A v='1' xmlns:r='urn:r'/></E>", true},
    {L"<E><A v='1'>one</A></E>", L"<E><A v='1'>two<!-- c --></A></E>", true},
    {L"<E><A v='1'><C w='3'/></A></E>", L"<E><A v='1'><C w='4'/></A></E>", false},
    {L"<E><A v='1'/></E>", L"<E><A v='1' extra=''/></E>", false},
    {L"<E><A v='1'/></E>", L"<E><A v='1'/><B w='1'/></E>", false},
    {L"<E><A v='1'/></E>", L"<E><A v='1'/><Bare/></E>", true},
    {L"<E><A v='1'/></E>", L"<E><A v='1'/><A v='1'/></E>", false},
    {L"<Start><A v='1'/></Start>", L"<Other><A v='1'/></Other>", true},
    {L"<Start s='1'><A v='1'/></Start>", L"<Other s='1'><A v='1'/></Other>", false},
    {L"<E xmlns:p='urn:x' xmlns:q='urn:x'><A p:v='1'/></E>", L"<E xmlns:p='urn:x' xmlns:q='urn:x'><A q:v='1'/></E>",
     false},
    {L"<E><A v='1'/></E>", L"<E><A v='1 '/></E>", false},
    {L"<E><A v='a'/></E>", L"<E><A v='A'/></E>", false},
    // The same attribute data on different paths differs.
    {L"<E><A><B v='1'/></A></E>", L"<E><B><A v='1'/></B></E>", false},
};

CComPtr<IXMLDOMElement> Root(const wchar_t* text)
{
    CComPtr<IXMLDOMDocument2> document;
    GetXMLLoader()->LoadFromString(document, text, false, GetNullNamespaceManager());
    // The document pointer is released on return; an MSXML node keeps its tree alive, so the
    // element stays usable.
    CComPtr<IXMLDOMElement> root;
    document->get_documentElement(root.put());
    return root;
}

TEST(XmlComparer, ComparesAttributeDataPerElementPath)
{
    testsupport::ComApartment apartment;
    for (const CompareCase& c : kCases) {
        // One comparer serves both directions of a case, so the first comparison must leave
        // nothing behind that changes the second.
        CXMLComparer comparer;
        EXPECT_EQ(c.equal, comparer.Compare(Root(c.a), Root(c.b))) << c.a << " / " << c.b;
        EXPECT_EQ(c.equal, comparer.Compare(Root(c.b), Root(c.a))) << c.b << " / " << c.a;
    }
}

TEST(XmlComparer, DefaultNamespaceDeclarationsAreNoData)
{
    testsupport::ComApartment apartment;
    CXMLComparer comparer;
    EXPECT_TRUE(comparer.Compare(Root(L"<E xmlns='urn:a' x='1'><A v='1'/></E>"), Root(L"<E x='1'><A v='1'/></E>")));
}

TEST(XmlComparer, NullNodeRaisesThePointerError)
{
    testsupport::ComApartment apartment;
    CXMLComparer comparer;
    try {
        comparer.Compare(Root(L"<E/>"), nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const _com_error& e) {
        // A null node surfaces as a COM error, so a handler for CBaseException alone would miss
        // it.
        EXPECT_EQ(E_POINTER, e.Error());
    }
}

} // namespace
