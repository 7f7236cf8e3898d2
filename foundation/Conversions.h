#pragma once
// Conversions between texts and values. Bad input throws std::invalid_argument or
// std::runtime_error with fixed texts, which the catch convention turns into code 550.
#include <windows.h>
#include <oleauto.h>
#include <comutil.h>

class CConversions {
public:
    static VARIANT_BOOL to_variant_bool(bool value);
    // Only VARIANT_TRUE is true.
    static bool from_variant_bool(VARIANT_BOOL value);
    static _bstr_t bool_to_string(bool value);
    static _bstr_t variant_bool_to_string(VARIANT_BOOL value);
    static _bstr_t long_to_string(long value);
    static _bstr_t ulong_to_string(unsigned long value);
    static _bstr_t int_to_string(int value);
    static _bstr_t uint_to_string(unsigned int value);
    static _bstr_t byte_to_string(unsigned char value);
    // Removes U+0020 only; other white space stays.
    static _bstr_t remove_blanks(const wchar_t* text);
    // Two upper-case hex digits per byte, first byte first.
    static _bstr_t byte_array_to_string(const unsigned char* bytes, unsigned long length);

    // "0", "false", "" -> false; "1", "true" -> true; anything else throws.
    static bool string_to_bool(const wchar_t* text);
    // A new[] buffer of length bytes, owned by the caller; null and 0 for an empty text.
    static unsigned char* to_byte_array(const wchar_t* text, unsigned long& length, bool removeBlanks);
    static long string_to_long(const wchar_t* text, int radix);
    static unsigned long string_to_ulong(const wchar_t* text, int radix);
    // A whole number as documents from outside write it (an address, a count, an identifier, a
    // version): ASCII decimal digits only, no sign, no blank; string_to_ulong's texts for what fails.
    static unsigned long document_to_ulong(const wchar_t* text);
    // The same with blanks around the digits (space, tab, carriage return, line feed), which the
    // schemas' whitespace rule drops from a number and stored device types may hold.
    static unsigned long trimmed_document_to_ulong(const wchar_t* text);
    static unsigned char string_to_byte(const wchar_t* text, int radix);
    static unsigned char bstr_to_byte(const _bstr_t& text, int radix);

    // The user interface's: string_to_long's checks, then the int range.
    static int string_to_int(const wchar_t* text, int radix);
    // string_to_ulong's checks, then the unsigned int range.
    static unsigned int check_range(const wchar_t* text, int radix);
    // A decimal number with a point; empty, left-over characters and out of range throw.
    static double string_to_double(const wchar_t* text);
    // The leading decimal number, as the C library's atoi reads it: leading blanks, a sign, the
    // digits up to the first other character; 0 for no digits or no text (beyond the range of a
    // long, its nearest end). Never throws: for the data set's items and the layouts' attributes.
    static long leading_long(const _bstr_t& text);
};
