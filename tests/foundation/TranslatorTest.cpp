// CTranslator: "{key}" attribute values become the language texts of their keys.
#include <gtest/gtest.h>

#include "foundation/BaseException.h"
#include "foundation/FoundationServices.h"
#include "foundation/LanguageSupportImpl.h"
#include "foundation/Translator.h"
#include "platform/com/ComPtr.h"
#include "tests/support/TestSupport.h"

#include <msxml2.h>

#include <string>

namespace {

// Each test parses one XML literal whose attributes cover the possible brace forms, hands a node
// of it (or null) to CTranslator and checks the outcome. The language texts live in the
// process-wide language support: a test fills it before translating, and TearDown empties it so
// that no entry reaches the next test.
class TranslatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DOMDocument30, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                         m_document.put_void()));
        m_document->put_async(VARIANT_FALSE);
        VARIANT_BOOL loaded = VARIANT_FALSE;
        ASSERT_EQ(S_OK, m_document->loadXML(_bstr_t(L"<root a='{K}' b='{}' c='{' d='{x' e='x}' f='plain' g='}{'>"
                                                    L"<child h='{CHILD}'/><other i='{K}'/></root>"),
                                            &loaded));
        ASSERT_EQ(VARIANT_TRUE, loaded);
    }
    void TearDown() override { GetLanguageSupport()->Clear(); }

    std::wstring Attribute(const wchar_t* query)
    {
        CComPtr<IXMLDOMNode> node;
        m_document->selectSingleNode(_bstr_t(query), node.put());
        // A query that hits nothing gives a marker that no case expects, so a wrong path fails
        // instead of passing for an empty attribute.
        if (!node)
            return L"<missing>";
        BSTR text = nullptr;
        node->get_text(&text);
        const std::wstring result(text ? text : L"");
        SysFreeString(text);
        return result;
    }

    CComPtr<IXMLDOMNode> Node(const wchar_t* query)
    {
        CComPtr<IXMLDOMNode> node;
        m_document->selectSingleNode(_bstr_t(query), node.put());
        return node;
    }

    // Declared before the document, hence constructed first and destroyed last: the document must
    // be released while the apartment still exists.
    testsupport::ComApartment m_apartment;
    CComPtr<IXMLDOMDocument2> m_document;
};

} // namespace

TEST_F(TranslatorTest, KeysInBracesBecomeTextsEverywhereInTheDocument)
{
    GetLanguageSupport()->SetText(L"K", L"Kay");
    CTranslator translator;
    // The node passed is the child, yet the root's and the sibling's attributes are expected to
    // change too: any node stands for its whole document.
    translator.TranslateAttributeValues(Node(L"//child"));
    // Only a value that both begins with '{' and ends with '}' holds a key, so "{x" and "}{" stay
    // as written. A key without a text becomes "##" and the key: "{CHILD}" gives "##CHILD", and
    // the empty key of "{}" gives "##".
    const struct {
        const wchar_t* query;
        const wchar_t* expected;
    } cases[] = {
        {L"/root/@a", L"Kay"},
        {L"/root/@b", L"##"},
        {L"/root/@c", L"{"},
        {L"/root/@d", L"{x"},
        {L"/root/@e", L"x}"},
        {L"/root/@f", L"plain"},
        {L"/root/@g", L"}{"},
        {L"//child/@h", L"##CHILD"},
        {L"//other/@i", L"Kay"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Attribute(c.query)) << c.query;
}

TEST_F(TranslatorTest, NullNodeIsAnInvalidArgument)
{
    CTranslator translator;
    try {
        translator.TranslateAttributeValues(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const CBaseException& e) {
        EXPECT_EQ(551, e.GetErrorCode());
        EXPECT_EQ(_bstr_t(L"Invalid function argument"), e.GetDescription());
    }
}
