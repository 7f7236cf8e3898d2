// CLanguageSupportImpl: fall-backs of the empty table and loading language documents.
#include <gtest/gtest.h>

#include <thread>

#include "foundation/BaseException.h"
#include "foundation/FoundationServices.h"
#include "foundation/LanguageSupportImpl.h"
#include "tests/support/CaughtException.h"
#include "tests/support/TestSupport.h"

#include <functional>
#include <string>

namespace {

const wchar_t* const TwoLanguages =
    L"<root><languages><language lcid='1033' code='en'/><language lcid='1031' code='de'/></languages>"
    L"<t key='HELLO'><locale code='en'>Hello</locale><locale code='de'>Hallo</locale></t>"
    L"<t key='ONLY_DE'><locale code='de'>Nur deutsch</locale></t></root>";

class LanguageSupportTest : public ::testing::Test {
protected:
    std::wstring Text(const wchar_t* key) { return ToText(m_languages.GetText(key)); }

    static std::wstring ToText(const _bstr_t& text)
    {
        const wchar_t* chars = text;
        return chars ? std::wstring(chars, text.length()) : std::wstring();
    }

    static _bstr_t LanguageFile() { return testsupport::TestDataPath(L"foundation\\LanguageTexts.xml").c_str(); }

    testsupport::ComApartment m_apartment;
    CLanguageSupportImpl m_languages;
};

using testsupport::CaughtBaseException;

} // namespace

TEST_F(LanguageSupportTest, EmptyTableAnswersTheMissingPrefixAndTheKey)
{
    EXPECT_EQ(L"##ABC", Text(L"ABC"));
    EXPECT_EQ(L"##", Text(L""));
    EXPECT_EQ(L"##", ToText(m_languages.GetText(_bstr_t())));
    EXPECT_FALSE(m_languages.HasText(L"ABC"));
    EXPECT_FALSE(m_languages.HasText(L""));
    EXPECT_EQ(L"", ToText(m_languages.GetLanguage()));
}

TEST_F(LanguageSupportTest, MissingPrefixCanBeReplaced)
{
    m_languages.SetMissingPrefix(L"?");
    EXPECT_EQ(L"?ABC", Text(L"ABC"));
    m_languages.SetMissingPrefix(L"");
    EXPECT_EQ(L"ABC", Text(L"ABC"));
}

TEST_F(LanguageSupportTest, ErrorTextKeyIsTheDecimalCode)
{
    EXPECT_EQ(L"ERROR_TEXT_512", ToText(m_languages.GetErrorTextKey(512)));
    EXPECT_EQ(L"ERROR_TEXT_65535", ToText(m_languages.GetErrorTextKey(65535)));
}

TEST_F(LanguageSupportTest, SetTextAndClear)
{
    m_languages.SetText(L"K", L"one");
    m_languages.SetText(L"K", L"two");
    EXPECT_TRUE(m_languages.HasText(L"K"));
    EXPECT_EQ(L"two", Text(L"K"));
    EXPECT_FALSE(m_languages.HasText(L"k")) << "keys are case-sensitive";
    m_languages.Clear();
    EXPECT_FALSE(m_languages.HasText(L"K"));
}

TEST_F(LanguageSupportTest, FileFillsOnlyTheTextsOfTheLanguage)
{
    m_languages.SetLanguage(LanguageFile(), L"1033", false);
    EXPECT_EQ(L"1033", ToText(m_languages.GetLanguage()));
    EXPECT_EQ(L"Hello", Text(L"HELLO"));
    EXPECT_EQ(L"English only", Text(L"ONLY_EN"));
    EXPECT_EQ(L"Second", Text(L"SHARED")) << "a later entry replaces an earlier one";
    EXPECT_FALSE(m_languages.HasText(L"ONLY_DE"));
    EXPECT_FALSE(m_languages.HasText(L"UMLAUT"));
}

TEST_F(LanguageSupportTest, OtherLanguageReplacesOrAddsByTheAppendFlag)
{
    m_languages.SetLanguage(LanguageFile(), L"1033", false);
    m_languages.SetLanguage(LanguageFile(), L"1031", false);
    EXPECT_EQ(L"Hallo", Text(L"HELLO"));
    EXPECT_EQ(L"Gr\x00FC\x00DF" L"e", Text(L"UMLAUT"));
    EXPECT_FALSE(m_languages.HasText(L"ONLY_EN"));

    m_languages.SetLanguage(LanguageFile(), L"1033", false);
    m_languages.SetLanguage(LanguageFile(), L"1031", true);
    EXPECT_EQ(L"Hallo", Text(L"HELLO"));
    EXPECT_EQ(L"English only", Text(L"ONLY_EN"));
    EXPECT_EQ(L"Nur deutsch", Text(L"ONLY_DE"));
}

TEST_F(LanguageSupportTest, SameFileAndLanguageTwiceDoesNothing)
{
    m_languages.SetLanguage(LanguageFile(), L"1033", false);
    m_languages.SetText(L"HELLO", L"changed");
    m_languages.SetText(L"EXTRA", L"kept");
    m_languages.SetLanguage(LanguageFile(), L"1033", false);
    m_languages.SetLanguage(LanguageFile(), L"1033", true);
    EXPECT_EQ(L"changed", Text(L"HELLO"));
    EXPECT_EQ(L"kept", Text(L"EXTRA"));
}

TEST_F(LanguageSupportTest, FileThatDoesNotLoadIsAMissingResource)
{
    for (const wchar_t* name : {L"foundation\\NoSuchLanguage.xml", L"foundation\\BrokenLanguageTexts.xml"}) {
        m_languages.SetText(L"KEPT", L"yes");
        const CBaseException e = CaughtBaseException(
            [&] { m_languages.SetLanguage(testsupport::TestDataPath(name).c_str(), L"1033", false); });
        EXPECT_EQ(519, e.GetErrorCode()) << name;
        EXPECT_EQ(L"Missing Resource", ToText(e.GetDescription()));
        EXPECT_EQ(0u, ToText(e.GetLocation()).find(L"CLanguageSupportImpl::SetLanguageFromFile ("));
        EXPECT_EQ(L"yes", Text(L"KEPT"));
        EXPECT_EQ(L"", ToText(m_languages.GetLanguage()));
    }
}

TEST_F(LanguageSupportTest, UnknownLanguageIsNotSupportedAndChangesNothing)
{
    m_languages.SetLanguage(LanguageFile(), L"1033", false);
    const CBaseException e = CaughtBaseException([&] { m_languages.SetLanguage(LanguageFile(), L"1036", false); });
    EXPECT_EQ(520, e.GetErrorCode());
    EXPECT_EQ(L"Language is not supported", ToText(e.GetDescription()));
    EXPECT_EQ(L"1036", ToText(e.GetDetails()));
    EXPECT_EQ(L"Hello", Text(L"HELLO"));
    EXPECT_EQ(L"1033", ToText(m_languages.GetLanguage()));
}

TEST_F(LanguageSupportTest, TextDocumentLoadsAgainEachTime)
{
    m_languages.SetLanguageFromString(TwoLanguages, L"1031", false);
    EXPECT_EQ(L"Hallo", Text(L"HELLO"));
    m_languages.SetText(L"HELLO", L"changed");
    m_languages.SetLanguageFromString(TwoLanguages, L"1031", false);
    EXPECT_EQ(L"Hallo", Text(L"HELLO"));
    EXPECT_EQ(L"1031", ToText(m_languages.GetLanguage()));
}

// Loading from a text forgets the file, so the same file is read again afterwards.
TEST_F(LanguageSupportTest, TextDocumentForgetsTheFile)
{
    m_languages.SetLanguage(LanguageFile(), L"1033", false);
    m_languages.SetLanguageFromString(TwoLanguages, L"1033", false);
    EXPECT_FALSE(m_languages.HasText(L"ONLY_EN"));
    m_languages.SetLanguage(LanguageFile(), L"1033", false);
    EXPECT_EQ(L"English only", Text(L"ONLY_EN"));
}

TEST_F(LanguageSupportTest, TextFailures)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* language;
        unsigned short code;
    } cases[] = {
        {L"<root><unclosed></root>", L"1033", 549},
        {L"", L"1033", 549},
        {TwoLanguages, L"1036", 520},
    };
    for (const Case& c : cases) {
        m_languages.SetText(L"KEPT", L"yes");
        const CBaseException e =
            CaughtBaseException([&] { m_languages.SetLanguageFromString(c.text, c.language, false); });
        EXPECT_EQ(c.code, e.GetErrorCode()) << c.text;
        EXPECT_EQ(0u, ToText(e.GetLocation()).find(L"CLanguageSupportImpl::SetLanguageFromString ("));
        EXPECT_EQ(L"yes", Text(L"KEPT"));
    }
}

TEST_F(LanguageSupportTest, ProcessWideInstance)
{
    EXPECT_EQ(L"##NOT_THERE", ToText(GetLanguageText(L"NOT_THERE")));
    GetLanguageSupport()->SetText(L"THERE", L"here");
    EXPECT_EQ(L"here", ToText(GetLanguageText(L"THERE")));
    // One table for the process: another thread reads what this one set.
    std::wstring seen;
    std::thread([&] { seen = ToText(GetLanguageSupportInstance()->GetText(L"THERE")); }).join();
    EXPECT_EQ(L"here", seen);
    GetLanguageSupport()->Clear();
    EXPECT_FALSE(GetLanguageSupport()->HasText(L"THERE"));
}
