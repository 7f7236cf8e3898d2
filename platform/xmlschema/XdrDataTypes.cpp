#include "platform/xmlschema/XdrDataTypes.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cwctype>

namespace {

bool IsSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

bool IsHex(wchar_t c)
{
    return IsDigit(c) || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

size_t CountDigits(const std::wstring& t, size_t from)
{
    size_t i = from;
    while (i < t.size() && IsDigit(t[i]))
        ++i;
    return i - from;
}

// [sign] digits, the sign only where allowed.
bool IsInteger(const std::wstring& t, bool allowMinus)
{
    size_t i = 0;
    if (i < t.size() && (t[i] == L'+' || (allowMinus && t[i] == L'-')))
        ++i;
    const size_t digits = CountDigits(t, i);
    return digits > 0 && i + digits == t.size();
}

bool InSignedRange(const std::wstring& t, long long low, long long high)
{
    if (!IsInteger(t, true))
        return false;
    errno = 0;
    const long long v = wcstoll(t.c_str(), nullptr, 10);
    return errno != ERANGE && v >= low && v <= high;
}

bool InUnsignedRange(const std::wstring& t, unsigned long long high)
{
    if (!IsInteger(t, false))
        return false;
    errno = 0;
    const unsigned long long v = wcstoull(t.c_str(), nullptr, 10);
    return errno != ERANGE && v <= high;
}

// [sign] (digits [. digits] | . digits) [e [sign] digits]
bool IsNumber(const std::wstring& t)
{
    size_t i = 0;
    if (i < t.size() && (t[i] == L'+' || t[i] == L'-'))
        ++i;
    size_t mantissa = CountDigits(t, i);
    i += mantissa;
    if (i < t.size() && t[i] == L'.') {
        ++i;
        const size_t fraction = CountDigits(t, i);
        i += fraction;
        mantissa += fraction;
    }
    if (mantissa == 0)
        return false;
    if (i < t.size() && (t[i] == L'e' || t[i] == L'E')) {
        ++i;
        if (i < t.size() && (t[i] == L'+' || t[i] == L'-'))
            ++i;
        const size_t exponent = CountDigits(t, i);
        if (exponent == 0)
            return false;
        i += exponent;
    }
    return i == t.size();
}

bool IsFloat(const std::wstring& t, double limit)
{
    if (!IsNumber(t))
        return false;
    const double v = wcstod(t.c_str(), nullptr);
    return std::isfinite(v) && std::fabs(v) <= limit;
}

bool IsFixed14_4(const std::wstring& t)
{
    size_t i = 0;
    if (i < t.size() && (t[i] == L'+' || t[i] == L'-'))
        ++i;
    const size_t whole = CountDigits(t, i);
    if (whole == 0 || whole > 14)
        return false;
    i += whole;
    if (i == t.size())
        return true;
    if (t[i] != L'.')
        return false;
    const size_t fraction = CountDigits(t, i + 1);
    return fraction >= 1 && fraction <= 4 && i + 1 + fraction == t.size();
}

bool IsNameStart(wchar_t c)
{
    return std::iswalpha(c) || c == L'_' || c == L':' || c >= 0x80;
}

bool IsNameChar(wchar_t c)
{
    return IsNameStart(c) || IsDigit(c) || c == L'.' || c == L'-';
}

bool IsName(const std::wstring& t)
{
    if (t.empty() || !IsNameStart(t[0]))
        return false;
    for (wchar_t c : t)
        if (!IsNameChar(c))
            return false;
    return true;
}

bool IsNmtoken(const std::wstring& t)
{
    if (t.empty())
        return false;
    for (wchar_t c : t)
        if (!IsNameChar(c))
            return false;
    return true;
}

template <bool (*Item)(const std::wstring&)>
bool IsList(const std::wstring& t)
{
    const std::vector<std::wstring> items = CXdrDataTypes::SplitList(t);
    if (items.empty())
        return false;
    for (const std::wstring& item : items)
        if (!Item(item))
            return false;
    return true;
}

// Hexadecimal octets; hyphens anywhere are ignored.
bool IsUuid(const std::wstring& t)
{
    size_t hex = 0;
    for (wchar_t c : t) {
        if (c == L'-')
            continue;
        if (!IsHex(c))
            return false;
        ++hex;
    }
    return hex == 32;
}

bool IsBinHex(const std::wstring& t)
{
    for (wchar_t c : t)
        if (!IsHex(c))
            return false;
    return t.size() % 2 == 0;
}

bool IsBase64(const std::wstring& t)
{
    size_t count = 0;
    size_t padding = 0;
    for (wchar_t c : t) {
        if (IsSpace(c))
            continue;
        if (c == L'=') {
            ++padding;
        } else if (padding > 0 || (!(std::iswalnum(c) && c < 0x80) && c != L'+' && c != L'/')) {
            return false;
        }
        ++count;
    }
    return count % 4 == 0 && padding <= 2;
}

// Exactly n digits at i, as a number within [low, high].
bool Field(const std::wstring& t, size_t i, size_t n, int low, int high)
{
    if (i + n > t.size() || CountDigits(t, i) < n)
        return false;
    const int v = std::wcstol(t.substr(i, n).c_str(), nullptr, 10);
    return v >= low && v <= high;
}

// YYYY-MM-DD; answers the length used.
size_t DatePart(const std::wstring& t)
{
    if (Field(t, 0, 4, 0, 9999) && t.size() >= 10 && t[4] == L'-' && Field(t, 5, 2, 1, 12) && t[7] == L'-' &&
        Field(t, 8, 2, 1, 31))
        return 10;
    return 0;
}

// HH:MM[:SS[.fraction]] from i; answers the end, or 0.
size_t TimePart(const std::wstring& t, size_t i)
{
    if (!Field(t, i, 2, 0, 23) || i + 2 >= t.size() || t[i + 2] != L':' || !Field(t, i + 3, 2, 0, 59))
        return 0;
    i += 5;
    if (i < t.size() && t[i] == L':') {
        if (!Field(t, i + 1, 2, 0, 60))
            return 0;
        i += 3;
        if (i < t.size() && t[i] == L'.') {
            const size_t fraction = CountDigits(t, i + 1);
            if (fraction == 0)
                return 0;
            i += 1 + fraction;
        }
    }
    return i;
}

// [Z | (+|-)HH:MM] from i to the end.
bool ZoneRest(const std::wstring& t, size_t i)
{
    if (i == t.size())
        return true;
    if (t[i] == L'Z')
        return i + 1 == t.size();
    return (t[i] == L'+' || t[i] == L'-') && Field(t, i + 1, 2, 0, 23) && i + 3 < t.size() && t[i + 3] == L':' &&
           Field(t, i + 4, 2, 0, 59) && i + 6 == t.size();
}

bool IsDate(const std::wstring& t)
{
    return DatePart(t) == 10 && t.size() == 10;
}

bool IsDateTime(const std::wstring& t, bool zone)
{
    if (DatePart(t) != 10)
        return false;
    if (t.size() == 10)
        return true;
    if (t[10] != L'T')
        return false;
    const size_t end = TimePart(t, 11);
    return end != 0 && (end == t.size() || (zone && ZoneRest(t, end)));
}

bool IsTime(const std::wstring& t, bool zone)
{
    const size_t end = TimePart(t, 0);
    return end != 0 && (end == t.size() || (zone && ZoneRest(t, end)));
}

bool AnyText(const std::wstring&)
{
    return true;
}

struct DataTypeRow {
    const wchar_t* name;
    bool (*check)(const std::wstring& text);
};

// One row per dt:type; "enumeration" is checked against its dt:values instead.
const DataTypeRow kDataTypes[] = {
    {L"string", AnyText},
    {L"uri", AnyText},
    {L"entity", IsName},
    {L"entities", IsList<IsName>},
    {L"enumeration", AnyText},
    {L"number", IsNumber},
    {L"int", [](const std::wstring& t) { return IsInteger(t, true); }},
    {L"i1", [](const std::wstring& t) { return InSignedRange(t, -128, 127); }},
    {L"i2", [](const std::wstring& t) { return InSignedRange(t, -32768, 32767); }},
    {L"i4", [](const std::wstring& t) { return InSignedRange(t, INT_MIN, INT_MAX); }},
    {L"i8", [](const std::wstring& t) { return InSignedRange(t, LLONG_MIN, LLONG_MAX); }},
    {L"ui1", [](const std::wstring& t) { return InUnsignedRange(t, 255); }},
    {L"ui2", [](const std::wstring& t) { return InUnsignedRange(t, 65535); }},
    {L"ui4", [](const std::wstring& t) { return InUnsignedRange(t, 4294967295ull); }},
    {L"ui8", [](const std::wstring& t) { return InUnsignedRange(t, ULLONG_MAX); }},
    {L"r4", [](const std::wstring& t) { return IsFloat(t, 3.40282347e+38); }},
    {L"r8", [](const std::wstring& t) { return IsFloat(t, 1.7976931348623157e+308); }},
    {L"float", [](const std::wstring& t) { return IsFloat(t, 1.7976931348623157e+308); }},
    {L"fixed.14.4", IsFixed14_4},
    {L"boolean", [](const std::wstring& t) { return t == L"0" || t == L"1"; }},
    {L"char", [](const std::wstring& t) { return t.size() == 1; }},
    {L"id", IsName},
    {L"idref", IsName},
    {L"idrefs", IsList<IsName>},
    {L"nmtoken", IsNmtoken},
    {L"nmtokens", IsList<IsNmtoken>},
    {L"uuid", IsUuid},
    {L"bin.hex", IsBinHex},
    {L"bin.base64", IsBase64},
    {L"date", IsDate},
    {L"dateTime", [](const std::wstring& t) { return IsDateTime(t, false); }},
    {L"dateTime.tz", [](const std::wstring& t) { return IsDateTime(t, true); }},
    {L"time", [](const std::wstring& t) { return IsTime(t, false); }},
    {L"time.tz", [](const std::wstring& t) { return IsTime(t, true); }},
};

const DataTypeRow* FindRow(const std::wstring& name)
{
    for (const DataTypeRow& row : kDataTypes)
        if (name == row.name)
            return &row;
    return nullptr;
}

} // namespace

bool CXdrDataTypes::IsKnown(const std::wstring& name)
{
    return FindRow(name) != nullptr;
}

bool CXdrDataTypes::IsValidValue(const XdrDataType& type, const std::wstring& text)
{
    if (type.name.empty())
        return true;
    if (type.name == L"enumeration") {
        for (const std::wstring& value : type.values)
            if (value == text)
                return true;
        return false;
    }
    const DataTypeRow* row = FindRow(type.name);
    return row && row->check(text);
}

std::vector<std::wstring> CXdrDataTypes::SplitList(const std::wstring& text)
{
    std::vector<std::wstring> items;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSpace(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !IsSpace(text[i]))
            ++i;
        if (i > start)
            items.push_back(text.substr(start, i - start));
    }
    return items;
}
