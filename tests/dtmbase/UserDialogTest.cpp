// The user dialog: the FDT user message that reaches the frame's user-dialog service.
#include "dtmbase/UserDialog.h"
#include "foundation/BaseException.h"
#include "tests/dtmbase/DocumentStandIns.h"
#include "tests/dtmbase/DocumentTestSupport.h"

#include <gtest/gtest.h>

using documenttest::Count;
using documenttest::Parse;
using documenttest::Value;

namespace {

class UserDialog : public ::testing::Test {
protected:
    void SetUp() override { documenttest::LoadTestSchemas(); }

    // Returns the newest recorded message, or an empty string if none was ever recorded. An
    // exception from ShowDialog passes through to the test.
    std::wstring Show(long type, const wchar_t* title, const wchar_t* text)
    {
        CUserDialog dialog(&m_container);
        dialog.ShowDialog(type, _bstr_t(title), _bstr_t(text));
        return m_container.userMessages.empty() ? std::wstring() : m_container.userMessages.back();
    }

    // Declared before the container so that the apartment is entered first and left last.
    testsupport::ComApartment m_com;
    standins::ContainerServices m_container;
};

TEST_F(UserDialog, MessageTypesAndTheirTexts)
{
    // Types 0 to 3 have their own text; 7 and -1 lie outside that range and give the same text as
    // type 1.
    struct {
        long type;
        const wchar_t* text;
    } cases[] = {{0, L"messageExclamation"}, {1, L"messageInformation"}, {2, L"messageQuestion"},
                 {3, L"messageStop"},        {7, L"messageInformation"}, {-1, L"messageInformation"}};
    for (const auto& c : cases) {
        const std::wstring message = Show(c.type, L"Tav II URX DTM", L"Error when loading data.");
        EXPECT_EQ(c.text, Value(message, L"/FDT/FDTUserMessage/@messageType")) << c.type;
        // One OK button, the default, whatever the type.
        EXPECT_EQ(L"buttonsOk", Value(message, L"/FDT/FDTUserMessage/@messageButtons")) << c.type;
        EXPECT_EQ(L"buttonOk", Value(message, L"/FDT/FDTUserMessage/@messageDefault")) << c.type;
        EXPECT_EQ(L"Tav II URX DTM", Value(message, L"/FDT/FDTUserMessage/@title"));
        EXPECT_EQ(L"Error when loading data.", Value(message, L"/FDT/FDTUserMessage/TextLine/@fdt:string"));
    }
    // Show returns the last message even if the current call sent nothing: had -1 been dropped,
    // the message of 7 would still have matched. Six messages for six cases rule that out.
    EXPECT_EQ(6u, m_container.userMessages.size());
}

TEST_F(UserDialog, EmptyTitleAndTextStillReachTheFrame)
{
    const std::wstring message = Show(0, L"", L"");
    // An empty string from Show could also mean that nothing was sent, so the count is checked
    // first.
    ASSERT_EQ(1u, m_container.userMessages.size());
    EXPECT_EQ(L"", Value(message, L"/FDT/FDTUserMessage/@title"));
    EXPECT_EQ(L"", Value(message, L"/FDT/FDTUserMessage/TextLine/@fdt:string"));
}

TEST_F(UserDialog, LineBreakStaysInsideTheOneTextLine)
{
    const std::wstring message = Show(0, L"Tav II URX DTM", L"Error when loading data.\n");
    EXPECT_EQ(1, Count(Parse(message), L"//TextLine"));
    // An XML parser turns a raw line break in an attribute into a space, so this match needs the
    // break written as a character reference.
    EXPECT_EQ(L"Error when loading data.\n", Value(message, L"//TextLine/@fdt:string"));
}

TEST_F(UserDialog, TextsWithMarkupCharactersAreCarriedAsText)
{
    // The title holds both kinds of quote, so neither delimiter could carry it unescaped.
    const std::wstring message = Show(1, L"<b>&\"'", L"a < b & 'c'");
    EXPECT_EQ(L"<b>&\"'", Value(message, L"//FDTUserMessage/@title"));
    EXPECT_EQ(L"a < b & 'c'", Value(message, L"//TextLine/@fdt:string"));
}

TEST_F(UserDialog, WithoutSchemaCacheTheMessageStillGoes)
{
    // Before the frame set its container the loader has no schemas: it only parses.
    CComPtr<IXMLDOMSchemaCollection> cache = GetXMLLoader()->GetSchemaCache();
    GetXMLLoader()->SetSchemaCache(nullptr);
    const std::wstring message = Show(3, L"t", L"x");
    GetXMLLoader()->SetSchemaCache(cache);
    EXPECT_EQ(L"messageStop", Value(message, L"//FDTUserMessage/@messageType"));
}

TEST_F(UserDialog, MessageThatTheSchemasRefuseIsNotShown)
{
    // A frame whose user-message schema wants more than the DTM writes.
    const std::wstring folder = testsupport::MakeTempFolder(L"strict-schemas");
    // The required priority attribute is what the dialog's message lacks.
    const std::wstring schema =
        L"<Schema xmlns='urn:schemas-microsoft-com:xml-data' xmlns:dt='urn:schemas-microsoft-com:datatypes'>"
        L"<AttributeType name='priority' dt:type='string' required='yes'/>"
        L"<ElementType name='FDTUserMessage' content='eltOnly' model='open'><attribute type='priority'/></ElementType>"
        L"<ElementType name='FDT' content='eltOnly' model='closed'><element type='FDTUserMessage'/></ElementType>"
        L"</Schema>";
    CComPtr<IXMLDOMDocument2> schemaDocument = Parse(schema);
    ASSERT_TRUE(SUCCEEDED(schemaDocument->save(_variant_t((folder + L"\\FDTUserMessageSchema.xml").c_str()))));
    CComPtr<IXMLDOMSchemaCollection> cache = GetXMLLoader()->GetSchemaCache();
    GetXMLLoader()->SetSchemaCache(nullptr);
    ASSERT_TRUE(GetXMLLoader()->LoadSchemas(_bstr_t(folder.c_str())));
    // Stays 0 if nothing is thrown, so the check for 526 also fails when the message is accepted.
    unsigned short code = 0;
    try {
        CUserDialog(&m_container).ShowDialog(0, _bstr_t(L"t"), _bstr_t(L"x"));
    } catch (const CBaseException& e) {
        code = e.GetErrorCode();
    }
    GetXMLLoader()->SetSchemaCache(cache);
    EXPECT_EQ(526, code);
    EXPECT_TRUE(m_container.userMessages.empty());
}

} // namespace
