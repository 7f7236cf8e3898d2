// Conversions between texts and values, by tables of cases with the exact failure texts.
#include "foundation/Conversions.h"
#include "tests/support/Texts.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace {

using testsupport::Text;

// Feeds tables of texts and values through the CConversions functions and compares every result.
// Rows of the tables with failures go through ExpectFailure, which runs one conversion, catches
// the two standard exceptions used for refusals and compares kind and text with the row. The
// converted value comes back through a variable the lambda captures, and is compared only when the
// row expects success. The failure texts are compared character by character, so rewording one in
// the conversions breaks these tests. Label names the row in each message, as many rows share one
// test.
enum class Failure { None, InvalidArgument, RuntimeError };

// Runs f and reports which standard exception left it and with what text.
template <class F>
void ExpectFailure(F&& f, Failure expected, const char* message, const std::string& label)
{
    // Exactly one of the three ways out is checked against the expected kind. An unexpected
    // exception therefore fails as surely as a missing one, and an exception of another type is
    // not caught here and leaves the helper. The message is read only in the handlers, so rows
    // that expect success can pass nullptr.
    try {
        f();
        EXPECT_EQ(Failure::None, expected) << label << ": nothing thrown";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(Failure::InvalidArgument, expected) << label;
        EXPECT_STREQ(message, e.what()) << label;
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(Failure::RuntimeError, expected) << label;
        EXPECT_STREQ(message, e.what()) << label;
    }
}

// These three texts must match what the conversions throw, letter for letter.
const char kEmpty[] = "Input is empty";
const char kFormat[] = "Input format is not valid";
const char kRange[] = "Value is out of range";

std::string Label(const wchar_t* text)
{
    if (!text)
        return "(null)";
    // Each wide character is cut to a char, which is enough for a label but not exact outside
    // ASCII: U+0667 shows up as 'g' (0x67).
    std::wstring w(text);
    return "'" + std::string(w.begin(), w.end()) + "'";
}

// One row: text and radix go in, and value counts only when failure is None. Rows that fail carry
// 0 there as a filler.
struct LongCase {
    const wchar_t* text;
    int radix;
    long value;
    Failure failure;
    const char* message;
};

TEST(StringToLong, Cases)
{
    // White space is accepted before the number but not after it, so " -5" is read and "12 " is
    // refused. The limits are those of a 32-bit long; the lowest is written as -2147483647L - 1
    // because 2147483648 does not fit such a long as a literal. Twenty nines give the range
    // failure, but the same digits followed by x give the format failure, so bad characters take
    // precedence over overflow. A bare "0x" has a prefix and no digits and is refused.
    const LongCase cases[] = {
        {L"12", 10, 12, Failure::None, nullptr},
        {L" -5", 10, -5, Failure::None, nullptr},
        {L"+7", 10, 7, Failure::None, nullptr},
        {L"\t42", 10, 42, Failure::None, nullptr},
        {L"2147483647", 10, 2147483647L, Failure::None, nullptr},
        {L"-2147483648", 10, -2147483647L - 1, Failure::None, nullptr},
        {L"ff", 16, 255, Failure::None, nullptr},
        {L"0x1A", 16, 26, Failure::None, nullptr},
        {L"0X1a", 16, 26, Failure::None, nullptr},
        {L"", 10, 0, Failure::InvalidArgument, kEmpty},
        {nullptr, 10, 0, Failure::InvalidArgument, kEmpty},
        {L"12x", 10, 0, Failure::RuntimeError, kFormat},
        {L"12 ", 10, 0, Failure::RuntimeError, kFormat},
        {L" ", 10, 0, Failure::RuntimeError, kFormat},
        {L"-", 10, 0, Failure::RuntimeError, kFormat},
        {L"abc", 10, 0, Failure::RuntimeError, kFormat},
        {L"0x", 16, 0, Failure::RuntimeError, kFormat},
        {L"2147483648", 10, 0, Failure::RuntimeError, kRange},
        {L"-2147483649", 10, 0, Failure::RuntimeError, kRange},
        {L"99999999999999999999", 10, 0, Failure::RuntimeError, kRange},
        {L"99999999999999999999x", 10, 0, Failure::RuntimeError, kFormat},
        // Digits and blanks of other scripts are not the number the text shows.
        {L"\x0667", 10, 0, Failure::RuntimeError, kFormat},          // Arabic-Indic seven
        {L"1\xFF12", 10, 0, Failure::RuntimeError, kFormat},         // full-width two
        {L"\x00A0" L"7", 10, 0, Failure::RuntimeError, kFormat},     // no-break space
        {L"\x3000" L"7", 10, 0, Failure::RuntimeError, kFormat},     // ideographic space
        {L"z", 36, 35, Failure::None, nullptr},
    };
    for (const LongCase& c : cases) {
        long value = 0;
        ExpectFailure([&] { value = CConversions::string_to_long(c.text, c.radix); }, c.failure, c.message,
                      Label(c.text));
        // After an exception the assignment in the lambda never took place, so there is no value
        // to compare.
        if (c.failure == Failure::None) {
            EXPECT_EQ(c.value, value) << Label(c.text);
        }
    }
}

struct ULongCase {
    const wchar_t* text;
    unsigned long value;
    Failure failure;
    const char* message;
};

// Each case's value or failure through convert.
template <size_t N, class Convert>
void ExpectULongCases(const ULongCase (&cases)[N], Convert convert)
{
    // The table arrives as a reference to an array, which keeps its length N, so the loop covers
    // exactly its rows. Taking the conversion as a parameter lets one table be run through several
    // functions that must agree.
    for (const ULongCase& c : cases) {
        unsigned long value = 0;
        ExpectFailure([&] { value = convert(c.text); }, c.failure, c.message, Label(c.text));
        if (c.failure == Failure::None) {
            EXPECT_EQ(c.value, value) << Label(c.text);
        }
    }
}

TEST(StringToULong, Cases)
{
    // The sign is refused only as the very first character. With a blank before it, " -5" passes
    // and gives 4294967296 - 5 = 4294967291, while "-5" and even "-0" are format failures.
    const ULongCase cases[] = {
        {L"0", 0, Failure::None, nullptr},
        {L"4294967295", 4294967295ul, Failure::None, nullptr},
        {L" -5", 4294967291ul, Failure::None, nullptr},  // a sign after white space wraps
        {L"-5", 0, Failure::RuntimeError, kFormat},
        {L"-0", 0, Failure::RuntimeError, kFormat},
        {L"4294967296", 0, Failure::RuntimeError, kRange},
        {L"", 0, Failure::InvalidArgument, kEmpty},
        {nullptr, 0, Failure::InvalidArgument, kEmpty},
        {L"1.5", 0, Failure::RuntimeError, kFormat},
        {L"\x0667", 0, Failure::RuntimeError, kFormat},
    };
    ExpectULongCases(cases, [](const wchar_t* text) { return CConversions::string_to_ulong(text, 10); });
}

// Numbers of documents from outside: ASCII digits, nothing else the C library would also take (a
// sign, '+' too, other scripts' digits, a radix prefix), read the same with or without the blanks
// around them that the trimmed form drops.
TEST(DocumentToULong, Cases)
{
    // None of these rows depends on trimming, so the strict and the trimmed form must give the
    // same answer for all of them. Trimming " -5" still leaves a sign, which is refused instead of
    // wrapping as in string_to_ulong. The vertical tab, the no-break space and the ideographic
    // space are not among the blanks that get dropped, so they fail in both forms.
    const ULongCase cases[] = {
        {L"7", 7, Failure::None, nullptr},
        {L"007", 7, Failure::None, nullptr},
        {L"4294967295", 4294967295ul, Failure::None, nullptr},
        {L"+7", 0, Failure::RuntimeError, kFormat},
        {L"+", 0, Failure::RuntimeError, kFormat},
        {L"-5", 0, Failure::RuntimeError, kFormat},
        {L" -5", 0, Failure::RuntimeError, kFormat},
        {L" +5", 0, Failure::RuntimeError, kFormat},
        {L"++7", 0, Failure::RuntimeError, kFormat},
        {L"0x10", 0, Failure::RuntimeError, kFormat},
        {L"7 7", 0, Failure::RuntimeError, kFormat},
        {L"\x0667", 0, Failure::RuntimeError, kFormat},
        {L"\x00A0" L"7", 0, Failure::RuntimeError, kFormat},
        {L"7\x3000", 0, Failure::RuntimeError, kFormat},
        {L"\v7", 0, Failure::RuntimeError, kFormat},
        {L"4294967296", 0, Failure::RuntimeError, kRange},
        {L"", 0, Failure::InvalidArgument, kEmpty},
        {nullptr, 0, Failure::InvalidArgument, kEmpty},
    };
    ExpectULongCases(cases, [](const wchar_t* text) { return CConversions::document_to_ulong(text); });
    ExpectULongCases(cases, [](const wchar_t* text) { return CConversions::trimmed_document_to_ulong(text); });

    // Spaces, tabs, carriage returns and line feeds around the digits are dropped. A text of
    // blanks only is a format failure, not an empty input: the empty text is reserved for input
    // that was empty or null before trimming.
    const ULongCase padded[] = {
        {L" 7", 7, Failure::None, nullptr},
        {L"7 ", 7, Failure::None, nullptr},
        {L"\t\r\n 38 \n", 38, Failure::None, nullptr},
        {L"  ", 0, Failure::RuntimeError, kFormat},
        {L" 4294967296 ", 0, Failure::RuntimeError, kRange},
    };
    ExpectULongCases(padded, [](const wchar_t* text) { return CConversions::trimmed_document_to_ulong(text); });
    // The strict form refuses every padded row for its format, even " 4294967296 ", which the
    // trimmed form gets far enough into to report as out of range.
    for (const ULongCase& c : padded)
        ExpectFailure([&] { CConversions::document_to_ulong(c.text); }, Failure::RuntimeError, kFormat, Label(c.text));
}

TEST(StringToByte, Cases)
{
    // 256 fits an unsigned long but not a byte, and 4294967296 fits neither; both must end in the
    // same range failure. There is no null row here, because the null _bstr_t is checked
    // separately after the loop.
    const ULongCase cases[] = {
        {L"255", 255, Failure::None, nullptr},
        {L"0", 0, Failure::None, nullptr},
        {L"256", 0, Failure::RuntimeError, kRange},
        {L"4294967296", 0, Failure::RuntimeError, kRange},
        {L"-1", 0, Failure::RuntimeError, kFormat},
        {L"", 0, Failure::InvalidArgument, kEmpty},
        {L"LOG_LEVEL_TRACE", 0, Failure::RuntimeError, kFormat},
    };
    for (const ULongCase& c : cases) {
        unsigned char value = 0, fromBstr = 0;
        ExpectFailure([&] { value = CConversions::string_to_byte(c.text, 10); }, c.failure, c.message, Label(c.text));
        // The _bstr_t form must agree with the plain one in value, exception type and text.
        ExpectFailure([&] { fromBstr = CConversions::bstr_to_byte(_bstr_t(c.text), 10); }, c.failure, c.message,
                      Label(c.text));
        if (c.failure == Failure::None) {
            EXPECT_EQ(c.value, value) << Label(c.text);
            EXPECT_EQ(c.value, fromBstr) << Label(c.text);
        }
    }
    ExpectFailure([] { CConversions::bstr_to_byte(_bstr_t(), 10); }, Failure::InvalidArgument, kEmpty, "null");
    // The radix is honoured: "ab" is 10 * 16 + 11 = 171.
    EXPECT_EQ(0xAB, CConversions::string_to_byte(L"ab", 16));
}

// Read as the C library's atoi reads it, never refused: the data set's items and the layouts'
// attributes.
TEST(LeadingLong, Cases)
{
    // Reading stops at the first character that does not belong to the number, so "12abc" gives
    // 12, and a text without leading digits gives 0. Values beyond the range stick at LONG_MAX or
    // LONG_MIN instead of failing.
    const struct {
        const wchar_t* text;
        long value;
    } cases[] = {
        {L"  1000abc", 1000}, {L"12abc", 12}, {L"-5", -5}, {L"+7", 7}, {L"abc", 0}, {L"", 0}, {nullptr, 0},
        {L"99999999999", LONG_MAX}, {L"-99999999999", LONG_MIN},
    };
    for (const auto& c : cases) {
        // No row expects -1, so a result that was never assigned cannot pass for a genuine 0.
        long value = -1;
        EXPECT_NO_THROW(value = CConversions::leading_long(c.text ? _bstr_t(c.text) : _bstr_t())) << Label(c.text);
        EXPECT_EQ(c.value, value) << Label(c.text);
    }
}

TEST(StringToBool, Cases)
{
    struct Case {
        const wchar_t* text;
        bool value;
        Failure failure;
    };
    // The match is exact and case-sensitive, without skipping blanks. Unlike the number
    // conversions, empty and null texts are not failures here but mean false.
    const Case cases[] = {
        {L"0", false, Failure::None},     {L"false", false, Failure::None}, {L"", false, Failure::None},
        {nullptr, false, Failure::None},  {L"1", true, Failure::None},      {L"true", true, Failure::None},
        {L"TRUE", false, Failure::RuntimeError}, {L"False", false, Failure::RuntimeError},
        {L" 1", false, Failure::RuntimeError},   {L"yes", false, Failure::RuntimeError},
        {L"2", false, Failure::RuntimeError},
    };
    for (const Case& c : cases) {
        // Starting from the opposite of the expected value shows that the conversion really
        // assigned it.
        bool value = !c.value;
        ExpectFailure([&] { value = CConversions::string_to_bool(c.text); }, c.failure, kFormat, Label(c.text));
        if (c.failure == Failure::None) {
            EXPECT_EQ(c.value, value) << Label(c.text);
        }
    }
}

TEST(ToByteArray, Cases)
{
    struct Case {
        const wchar_t* text;
        bool removeBlanks;
        std::vector<unsigned char> bytes;
        Failure failure;
        const char* message;
    };
    const char kOdd[] = "Invalid argument at CConversions::to_byte_array";
    // The length is checked after any removal of blanks: "0A " keeps its three characters and is
    // odd, whereas "0A ff" loses its blank and gives two pairs. "0A  " has an even length, but its
    // second pair is two blanks without a digit, hence the format failure. "-1" is read as minus
    // one, which as a byte is 0xFF.
    const Case cases[] = {
        {L"0A ff", true, {0x0A, 0xFF}, Failure::None, nullptr},
        {L"00AB7f", false, {0x00, 0xAB, 0x7F}, Failure::None, nullptr},
        {L" 1+2", false, {0x01, 0x02}, Failure::None, nullptr},  // a pair may be a blank or a sign and a digit
        {L"-1", false, {0xFF}, Failure::None, nullptr},
        {L"", false, {}, Failure::None, nullptr},
        {nullptr, true, {}, Failure::None, nullptr},
        {L"   ", true, {}, Failure::None, nullptr},
        {L"0A ", false, {}, Failure::InvalidArgument, kOdd},
        {L"abc", true, {}, Failure::InvalidArgument, kOdd},
        {L"G1", false, {}, Failure::RuntimeError, kFormat},
        {L"1G", false, {}, Failure::RuntimeError, kFormat},
        {L"0x", false, {}, Failure::RuntimeError, kFormat},
        {L"0A  ", false, {}, Failure::RuntimeError, kFormat},
    };
    for (const Case& c : cases) {
        // The odd starting length proves that an empty result sets it to 0.
        unsigned long length = 99;
        unsigned char* buffer = nullptr;
        ExpectFailure([&] { buffer = CConversions::to_byte_array(c.text, length, c.removeBlanks); }, c.failure,
                      c.message, Label(c.text));
        // The caller owns the returned array and must free it with delete[]. After an exception
        // buffer is still null, so nothing is freed.
        std::unique_ptr<unsigned char[]> owned(buffer);
        if (c.failure != Failure::None)
            continue;
        // A wrong length must end the test here, as the loop below would otherwise read past the
        // returned array.
        ASSERT_EQ(c.bytes.size(), length) << Label(c.text);
        // An empty result comes back as a null pointer, not as an array of length zero.
        EXPECT_EQ(c.bytes.empty(), buffer == nullptr) << Label(c.text);
        for (size_t i = 0; i < c.bytes.size(); ++i)
            EXPECT_EQ(c.bytes[i], buffer[i]) << Label(c.text) << " byte " << i;
    }
}

TEST(ByteArrayToString, Cases)
{
    // 0x00 and 0x0F show that each byte takes two digits, leading zeros included.
    const unsigned char bytes[] = {0x00, 0xAB, 0x0F, 0xF0};
    EXPECT_EQ(L"00AB", Text(CConversions::byte_array_to_string(bytes, 2)));
    EXPECT_EQ(L"00AB0FF0", Text(CConversions::byte_array_to_string(bytes, 4)));
    EXPECT_EQ(L"", Text(CConversions::byte_array_to_string(nullptr, 0)));
    const char kInconsistent[] = "Input values are inconsistent";
    // Pointer and length must agree: null with 0 gives an empty text, but either one without the
    // other is refused.
    ExpectFailure([&] { CConversions::byte_array_to_string(bytes, 0); }, Failure::InvalidArgument, kInconsistent,
                  "bytes without length");
    ExpectFailure([] { CConversions::byte_array_to_string(nullptr, 3); }, Failure::InvalidArgument, kInconsistent,
                  "length without bytes");
}

TEST(ValueToString, Cases)
{
    EXPECT_EQ(L"-2147483648", Text(CConversions::long_to_string(-2147483647L - 1)));
    EXPECT_EQ(L"0", Text(CConversions::long_to_string(0)));
    EXPECT_EQ(L"4294967295", Text(CConversions::ulong_to_string(4294967295ul)));
    EXPECT_EQ(L"-17", Text(CConversions::int_to_string(-17)));
    EXPECT_EQ(L"4294967295", Text(CConversions::uint_to_string(4294967295u)));
    // A byte is written as a decimal number, not as the character with that code.
    EXPECT_EQ(L"255", Text(CConversions::byte_to_string(255)));
    EXPECT_EQ(L"7", Text(CConversions::byte_to_string(7)));
    EXPECT_EQ(L"1", Text(CConversions::bool_to_string(true)));
    EXPECT_EQ(L"0", Text(CConversions::bool_to_string(false)));
}

TEST(VariantBool, Cases)
{
    EXPECT_EQ(VARIANT_TRUE, CConversions::to_variant_bool(true));
    EXPECT_EQ(VARIANT_FALSE, CConversions::to_variant_bool(false));
    EXPECT_TRUE(CConversions::from_variant_bool(VARIANT_TRUE));
    // As a 16-bit signed value 0xFFFF is -1, the same as VARIANT_TRUE.
    EXPECT_TRUE(CConversions::from_variant_bool(static_cast<VARIANT_BOOL>(0xFFFF)));
    // Only VARIANT_TRUE counts as true. A 1, although not zero, is false, and
    // variant_bool_to_string follows the same rule.
    EXPECT_FALSE(CConversions::from_variant_bool(1));
    EXPECT_FALSE(CConversions::from_variant_bool(VARIANT_FALSE));
    EXPECT_EQ(L"VARIANT_TRUE", Text(CConversions::variant_bool_to_string(VARIANT_TRUE)));
    EXPECT_EQ(L"VARIANT_FALSE", Text(CConversions::variant_bool_to_string(VARIANT_FALSE)));
    EXPECT_EQ(L"VARIANT_FALSE", Text(CConversions::variant_bool_to_string(1)));
}

TEST(RemoveBlanks, RemovesSpacesOnly)
{
    EXPECT_EQ(L"abc", Text(CConversions::remove_blanks(L" a b  c ")));
    // Tab and line feed stay; just the space before the line feed goes.
    EXPECT_EQ(L"a\tb\nc", Text(CConversions::remove_blanks(L"a\tb \nc")));
    EXPECT_EQ(L"", Text(CConversions::remove_blanks(L"   ")));
    EXPECT_EQ(L"", Text(CConversions::remove_blanks(nullptr)));
}

} // namespace
