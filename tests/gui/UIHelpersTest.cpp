// The shared helpers: number texts, pressure units, text pieces, the date-time format, XML.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "foundation/Conversions.h"
#include "gui/framework/UIHelpers.h"

namespace {

std::vector<std::wstring> Texts(const std::vector<_bstr_t>& pieces)
{
    std::vector<std::wstring> texts;
    for (const _bstr_t& piece : pieces)
        texts.push_back(piece.length() ? static_cast<const wchar_t*>(piece) : L"");
    return texts;
}

TEST(UIHelpers, FormatDoubleRoundsToTheDecimalsAsked)
{
    const struct {
        double value;
        int decimals;
        const wchar_t* text;
    } rows[] = {{206.85, 0, L"207"}, {30, 1, L"30.0"}, {2.069, 3, L"2.069"}, {199, 2, L"199.00"}, {-0.5, 1, L"-0.5"}};
    for (const auto& row : rows)
        EXPECT_EQ(_bstr_t(row.text), FormatDouble(row.value, row.decimals)) << row.value;
}

TEST(UIHelpers, PressuresPassThroughPsiRoundedToOneDecimal)
{
    const struct {
        float value;
        long from, to;
        float expected;
    } rows[] = {
        {100.0f, 6, 7, 6.895f},
        {6.895f, 7, 12, 689.5f},
        {1.0f, 7, 6, 1.0f / 0.06895f},  // to psi: not rounded
        {50.0f, 6, 6, 50.0f},
        {1.0f, 7, 7, 14.5f * 0.06895f},  // back to bar through 14.5 psi
    };
    for (const auto& row : rows)
        EXPECT_NEAR(row.expected, ConvertPressure(row.value, row.from, row.to), 1e-3) << row.value;
    EXPECT_EQ(_bstr_t(L"psi"), GetPressureUnitName(0));
    EXPECT_EQ(_bstr_t(L"bar"), GetPressureUnitName(7));
    EXPECT_EQ(_bstr_t(L"kpa"), GetPressureUnitName(12));
}

TEST(UIHelpers, NumberTextsReadAndRefused)
{
    EXPECT_DOUBLE_EQ(1.5, CConversions::string_to_double(L"1.5"));
    const struct {
        const wchar_t* text;
        const char* message;
    } refused[] = {{L"1,5", "Input format is not valid"}, {L"", "Input is empty"}, {nullptr, "Input is empty"},
                   {L"1e999", "Value is out of range"}};
    for (const auto& row : refused) {
        try {
            CConversions::string_to_double(row.text);
            ADD_FAILURE() << row.message;
        } catch (const std::exception& e) {
            EXPECT_STREQ(row.message, e.what());
        }
    }
    EXPECT_EQ(-7, CConversions::string_to_int(L"-7", 10));
    EXPECT_EQ(7u, CConversions::check_range(L"7", 10));
    EXPECT_THROW(CConversions::check_range(L"-7", 10), std::runtime_error);
}

TEST(UIHelpers, TextPiecesAndSplitting)
{
    std::vector<_bstr_t> pieces;
    SplitAtAnyOf(L"a,,b,", pieces, L",");
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L""}), Texts(pieces));
    pieces.clear();
    SplitAtAnyOf(L"", pieces, L",");
    EXPECT_EQ((std::vector<std::wstring>{L""}), Texts(pieces));
    pieces.clear();
    SplitAtAnyOf(L",x;y", pieces, L",;");
    EXPECT_EQ((std::vector<std::wstring>{L"x", L"y"}), Texts(pieces));
    pieces.clear();
    SplitAtString(L"a,,b,", pieces, L",");
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), Texts(pieces));
    pieces.clear();
    SplitAtString(L"@1.00@2.00@@3", pieces, L"@");
    EXPECT_EQ((std::vector<std::wstring>{L"1.00", L"2.00", L"3"}), Texts(pieces));

    EXPECT_EQ(_bstr_t(L"cd"), MidText(L"abcdef", 2, 2));
    EXPECT_EQ(_bstr_t(L""), MidText(L"abc", 2, 2));
    EXPECT_EQ(_bstr_t(L"  a b"), TrimTrailingBlanks(L"  a b  "));
    EXPECT_EQ(_bstr_t(L""), TrimTrailingBlanks(L"   "));
    EXPECT_EQ(_bstr_t(L"Manual"), GetRequiredModeName(2));
    EXPECT_EQ(_bstr_t(L""), GetRequiredModeName(512));
}

// The test runs under LANG=de_DE.UTF-8 (tests/CMakeLists.txt); the other rows serve other runs.
TEST(UIHelpers, DateTimeFormatIsTheUsersShortDateAndTimeWithoutSeconds)
{
    const struct {
        LCID locale;
        const wchar_t* format;
    } rows[] = {
        {0x407, L"d.M.yyyy  HH:mm"},     // German: HH:mm:ss loses ":ss"
        {0x409, L"M/d/yyyy  h:mm tt"},   // English (US): h:mm:ss tt
        {0x809, L"dd/MM/yyyy  HH:mm"},   // English (UK)
    };
    const LCID locale = GetUserDefaultLCID();
    bool known = false;
    for (const auto& row : rows) {
        if (row.locale == locale) {
            known = true;
            EXPECT_EQ(_bstr_t(row.format), GetLocaleDateTimeFormat());
        }
    }
    EXPECT_TRUE(known) << "user locale " << std::hex << locale;
}

TEST(UIHelpers, XmlDocumentsAndNodeTexts)
{
    testsupport::ComApartment com;
    CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(L"<DTMInfo state='Online'><name>x</name></DTMInfo>");
    ASSERT_TRUE(document);
    EXPECT_EQ(_bstr_t(L"Online"), GetNodeText(document, L"//@state", L"d"));
    EXPECT_EQ(_bstr_t(L"d"), GetNodeText(document, L"//@userLevel", L"d"));
    EXPECT_EQ(_bstr_t(L"x"), GetNodeText(document, L"//name", L""));
    EXPECT_FALSE(LoadXmlDocument(L"<open>"));
    EXPECT_EQ(_bstr_t(L""), LoadXmlResource(9999)) << "no such resource";
    EXPECT_EQ(_bstr_t(L""), ReadRegistryString(HKEY_CURRENT_USER, L"Software\\NoSuchKey\\Here", L"v"));
}

} // namespace
