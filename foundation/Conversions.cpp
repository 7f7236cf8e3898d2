/*
 * Converts between texts and values through static functions that keep no state of their own.
 * Integer readings share one path: an empty-text check, then ReadWhole for sign and digits, then a
 * range check in string_to_long or string_to_ulong. The byte, int and document readings call one
 * of those two and narrow or tighten the result. A null or empty text mostly fails as
 * std::invalid_argument, a malformed or oversized one as std::runtime_error, though a few
 * functions accept an empty text as a value.
 */
#include <climits>
#include "foundation/Conversions.h"

#include <cerrno>
#include <cwchar>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// CLogHandler writes what() to the log as the details of a C++ exception, so these texts are what
// a reader of the log sees.
const char kInputEmpty[] = "Input is empty";
const char kFormatInvalid[] = "Input format is not valid";
const char kOutOfRange[] = "Value is out of range";
const char kInconsistent[] = "Input values are inconsistent";
const char kOddLength[] = "Invalid argument at CConversions::to_byte_array";

void CheckNotEmpty(const wchar_t* text)
{
    if (!text || !*text)
        throw std::invalid_argument(kInputEmpty);
}

// The whole text must be the number: a text without digits or with anything behind them fails.
void CheckFullyRead(const wchar_t* text, const wchar_t* end)
{
    // A reader that found no digits leaves end at text; "12a" leaves it at the "a". Both are
    // format errors.
    if (end == text || *end != L'\0')
        throw std::runtime_error(kFormatInvalid);
}

int DigitValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'z')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'Z')
        return c - L'A' + 10;
    // Above the largest radix, so the terminator and every other non-digit end the digit loop in
    // ReadWhole.
    return 99;
}

// Sign and magnitude stay apart because the signed and unsigned callers set different limits. Once
// overflow is set, magnitude is only a placeholder and must not be used as the number.
struct ReadNumber {
    bool negative = false;
    unsigned long long magnitude = 0;
    bool overflow = false;
};

// Blanks, a sign, "0x" in radix 16, then the radix's digits, as the C library reads a number
// in the "C" locale. The C library of the platform also takes digits and blanks of other
// scripts; a number that reaches the device must be the one its text shows, so only ASCII counts.
ReadNumber ReadWhole(const wchar_t* text, int radix)
{
    // DigitValue knows 36 digits, hence the upper bound. Radix 0 is refused too, so there is no
    // automatic detection as in wcstol.
    if (radix < 2 || radix > 36)
        throw std::runtime_error(kFormatInvalid);
    const wchar_t* p = text;
    while (*p == L' ' || (*p >= L'\t' && *p <= L'\r'))
        ++p;
    ReadNumber number;
    // One sign at most: in "--5" the second minus is no digit, so the check at the end finds no
    // digits and throws.
    if (*p == L'+' || *p == L'-')
        number.negative = *p++ == L'-';
    // The prefix is skipped only when a hex digit follows. A bare "0x" is therefore read as the
    // digit 0 with "x" left over, and fails.
    if (radix == 16 && p[0] == L'0' && (p[1] == L'x' || p[1] == L'X') && DigitValue(p[2]) < 16)
        p += 2;
    const wchar_t* digits = p;
    for (; DigitValue(*p) < radix; ++p) {
        number.magnitude = number.magnitude * static_cast<unsigned>(radix) + static_cast<unsigned>(DigitValue(*p));
        // Held just above the 32-bit range, so that any count of digits fits the 64-bit sum.
        if (number.magnitude > 0xFFFFFFFFull + 1) {
            number.overflow = true;
            // Multiplying by a radix of at least 2 takes this value over the limit again, so it is
            // reset on each further digit. Even 36 times it plus 35 is far below the 64-bit
            // maximum.
            number.magnitude = 0xFFFFFFFFull + 2;
        }
    }
    CheckFullyRead(digits, p);
    return number;
}

} // namespace

VARIANT_BOOL CConversions::to_variant_bool(bool value)
{
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

bool CConversions::from_variant_bool(VARIANT_BOOL value)
{
    // VARIANT_TRUE is -1, so a VARIANT_BOOL of 1 gives false here.
    return value == VARIANT_TRUE;
}

_bstr_t CConversions::bool_to_string(bool value)
{
    return value ? L"1" : L"0";
}

_bstr_t CConversions::variant_bool_to_string(VARIANT_BOOL value)
{
    return value == VARIANT_TRUE ? L"VARIANT_TRUE" : L"VARIANT_FALSE";
}

_bstr_t CConversions::long_to_string(long value)
{
    // The longest 32-bit result, "-2147483648", takes 12 characters with its terminator.
    wchar_t buffer[32];
    swprintf(buffer, 32, L"%ld", value);
    return buffer;
}

_bstr_t CConversions::ulong_to_string(unsigned long value)
{
    wchar_t buffer[32];
    swprintf(buffer, 32, L"%lu", value);
    return buffer;
}

_bstr_t CConversions::int_to_string(int value)
{
    wchar_t buffer[32];
    swprintf(buffer, 32, L"%d", value);
    return buffer;
}

_bstr_t CConversions::uint_to_string(unsigned int value)
{
    wchar_t buffer[32];
    swprintf(buffer, 32, L"%u", value);
    return buffer;
}

_bstr_t CConversions::byte_to_string(unsigned char value)
{
    // Widening to int prints the number, not a character: 65 gives "65".
    return int_to_string(value);
}

_bstr_t CConversions::remove_blanks(const wchar_t* text)
{
    std::wstring result;
    // A null text is treated as empty and gives an empty result.
    for (const wchar_t* p = text ? text : L""; *p; ++p) {
        if (*p != L' ')
            result += *p;
    }
    return result.c_str();
}

_bstr_t CConversions::byte_array_to_string(const unsigned char* bytes, unsigned long length)
{
    // Pointer and length must agree: null with 0 is an empty array, while only one of them being
    // null or 0 throws.
    if (length == 0 && !bytes)
        return L"";
    if (length == 0 || !bytes)
        throw std::invalid_argument(kInconsistent);
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring result;
    result.reserve(2 * static_cast<size_t>(length));
    for (unsigned long i = 0; i < length; ++i) {
        // The high half comes first, so 0xA5 becomes "A5".
        result += kDigits[bytes[i] >> 4];
        result += kDigits[bytes[i] & 0x0F];
    }
    return result.c_str();
}

bool CConversions::string_to_bool(const wchar_t* text)
{
    // The comparison is exact and case-sensitive: "True" or " 1" matches neither list and throws.
    if (!text || !*text || wcscmp(text, L"0") == 0 || wcscmp(text, L"false") == 0)
        return false;
    if (wcscmp(text, L"1") == 0 || wcscmp(text, L"true") == 0)
        return true;
    throw std::runtime_error(kFormatInvalid);
}

unsigned char* CConversions::to_byte_array(const wchar_t* text, unsigned long& length, bool removeBlanks)
{
    // Cleared first and set again only after the last pair, so a call that throws leaves 0 here.
    length = 0;
    // Must live as long as source, which points into it when blanks are removed.
    const _bstr_t blankless = removeBlanks ? remove_blanks(text) : _bstr_t();
    const wchar_t* source = removeBlanks ? static_cast<const wchar_t*>(blankless) : text;
    const size_t characters = source ? wcslen(source) : 0;
    if (characters == 0)
        return nullptr;
    if (characters % 2 != 0)
        throw std::invalid_argument(kOddLength);

    const unsigned long count = static_cast<unsigned long>(characters / 2);
    // Frees the bytes if a later pair throws; release() hands them to the caller only on success.
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[count]);
    for (unsigned long i = 0; i < count; ++i) {
        // Each pair is read as a small text of its own: "1aFF" gives the bytes 0x1A and 0xFF.
        const wchar_t pair[3] = {source[2 * i], source[2 * i + 1], L'\0'};
        try {
            buffer[i] = static_cast<unsigned char>(string_to_long(pair, 16) & 0xFF);
        } catch (const std::exception&) {
            throw std::runtime_error(kFormatInvalid);
        }
    }
    length = count;
    return buffer.release();
}

long CConversions::string_to_long(const wchar_t* text, int radix)
{
    CheckNotEmpty(text);
    const ReadNumber number = ReadWhole(text, radix);
    // The negative side reaches one further: "-2147483648" passes, "2147483648" is out of range.
    const unsigned long long limit = number.negative ? 0x80000000ull : 0x7FFFFFFFull;
    if (number.overflow || number.magnitude > limit)
        throw std::runtime_error(kOutOfRange);
    // Negated in 64 bits, because 2147483648 has no positive counterpart in a 32-bit long.
    return number.negative ? static_cast<long>(-static_cast<long long>(number.magnitude))
                           : static_cast<long>(number.magnitude);
}

unsigned long CConversions::string_to_ulong(const wchar_t* text, int radix)
{
    CheckNotEmpty(text);
    if (text[0] == L'-')
        throw std::runtime_error(kFormatInvalid);
    const ReadNumber number = ReadWhole(text, radix);
    if (number.overflow || number.magnitude > 0xFFFFFFFFull)
        throw std::runtime_error(kOutOfRange);
    // A sign behind blanks negates modulo 2^32, as the C library's reading does.
    const unsigned long value = static_cast<unsigned long>(number.magnitude);
    // For example, " -1" gives 4294967295.
    return number.negative ? 0ul - value : value;
}

unsigned long CConversions::document_to_ulong(const wchar_t* text)
{
    // Comes before the digit scan, which would let an empty text through and could not read a null
    // one.
    CheckNotEmpty(text);
    for (const wchar_t* c = text; *c; ++c)
        if (*c < L'0' || *c > L'9')
            throw std::runtime_error(kFormatInvalid);
    return string_to_ulong(text, 10);
}

unsigned long CConversions::trimmed_document_to_ulong(const wchar_t* text)
{
    CheckNotEmpty(text);
    const auto isBlank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    const wchar_t* begin = text;
    while (isBlank(*begin))
        ++begin;
    // Searching the end from begin keeps the backward loop within the text: " 12\r\n" leaves "12".
    const wchar_t* end = begin + wcslen(begin);
    while (end > begin && isBlank(end[-1]))
        --end;
    // Blanks alone are a text without digits, not an empty one.
    if (begin == end)
        throw std::runtime_error(kFormatInvalid);
    return document_to_ulong(std::wstring(begin, end).c_str());
}

unsigned char CConversions::string_to_byte(const wchar_t* text, int radix)
{
    // The full unsigned range is read first, so "256" is reported as out of range rather than cut
    // to 0.
    const unsigned long value = string_to_ulong(text, radix);
    if (value > 255)
        throw std::runtime_error(kOutOfRange);
    return static_cast<unsigned char>(value);
}

unsigned char CConversions::bstr_to_byte(const _bstr_t& text, int radix)
{
    return string_to_byte(static_cast<const wchar_t*>(text), radix);
}

int CConversions::string_to_int(const wchar_t* text, int radix)
{
    const long value = string_to_long(text, radix);
    if (value < INT_MIN || value > INT_MAX)
        throw std::runtime_error(kOutOfRange);
    return static_cast<int>(value);
}

unsigned int CConversions::check_range(const wchar_t* text, int radix)
{
    const unsigned long value = string_to_ulong(text, radix);
    if (value > UINT_MAX)
        throw std::runtime_error(kOutOfRange);
    return static_cast<unsigned int>(value);
}

double CConversions::string_to_double(const wchar_t* text)
{
    // wcstod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise be taken for this call's.
    errno = 0;
    CheckNotEmpty(text);
    wchar_t* end = nullptr;
    const double value = wcstod(text, &end);
    // Checked before the range, so "1e999x" is a format error and "1e999" a range error.
    CheckFullyRead(text, end);
    if (errno == ERANGE) {
        errno = 0;
        throw std::runtime_error(kOutOfRange);
    }
    return value;
}

long CConversions::leading_long(const _bstr_t& text)
{
    // A _bstr_t without a string converts to a null pointer, which wcstol must not be given.
    const wchar_t* chars = text;
    return chars ? std::wcstol(chars, nullptr, 10) : 0;
}
