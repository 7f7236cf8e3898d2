/*
 * Compares, searches and cuts texts by first turning each _bstr_t into a std::wstring, which makes
 * null and empty behave alike.
 */
#include "foundation/StringUtilities.h"

#include <string>
#include <cwctype>

namespace {

std::wstring ToWide(const _bstr_t& text)
{
    const wchar_t* p = static_cast<const wchar_t*>(text);
    // The stored length is used, so characters behind an embedded null still take part in
    // comparisons and searches.
    return p ? std::wstring(p, text.length()) : std::wstring();
}

} // namespace

bool CStringUtilities::Equals(const _bstr_t& a, const _bstr_t& b, bool ignoreCase)
{
    const std::wstring left = ToWide(a);
    const std::wstring right = ToWide(b);
    if (left.size() != right.size())
        return false;
    if (!ignoreCase)
        return left == right;
    for (size_t i = 0; i < left.size(); ++i) {
        // Folds one UTF-16 unit at a time, which is why texts of different length could be ruled
        // out above.
        if (std::towlower(left[i]) != std::towlower(right[i]))
            return false;
    }
    return true;
}

_bstr_t CStringUtilities::ToLower(const _bstr_t& text)
{
    std::wstring copy = ToWide(text);
    if (!copy.empty())
        CharLowerBuffW(&copy[0], static_cast<DWORD>(copy.size()));
    return _bstr_t(copy.c_str());
}

bool CStringUtilities::Contains(const _bstr_t& text, const _bstr_t& part)
{
    return ToWide(text).find(ToWide(part)) != std::wstring::npos;
}

bool CStringUtilities::StartsWith(const _bstr_t& text, const _bstr_t& prefix)
{
    // find reports the first occurrence, so 0 means the text begins with the prefix; an empty
    // prefix matches too.
    return ToWide(text).find(ToWide(prefix)) == 0;
}

bool CStringUtilities::EndsWith(const _bstr_t& text, const _bstr_t& suffix)
{
    const std::wstring whole = ToWide(text);
    const std::wstring tail = ToWide(suffix);
    // The size test must come first, or the subtraction would wrap for a suffix longer than the
    // text.
    return tail.size() <= whole.size() && whole.compare(whole.size() - tail.size(), tail.size(), tail) == 0;
}

_bstr_t CStringUtilities::GetBeforeFirst(const _bstr_t& text, const _bstr_t& separators)
{
    const std::wstring whole = ToWide(text);
    // Separators form a set of characters, not one string: "a/b;c" with ";/" gives "a".
    const size_t position = whole.find_first_of(ToWide(separators));
    return position == std::wstring::npos ? text : _bstr_t(whole.substr(0, position).c_str());
}

_bstr_t CStringUtilities::GetAfterLast(const _bstr_t& text, const _bstr_t& separators)
{
    const std::wstring whole = ToWide(text);
    const size_t position = whole.find_last_of(ToWide(separators));
    // A separator in last place gives an empty text: "a/b/" with "/" yields "", since substr
    // accepts a start equal to the size.
    return position == std::wstring::npos ? text : _bstr_t(whole.substr(position + 1).c_str());
}

_bstr_t CStringUtilities::ReplaceFirst(const _bstr_t& text, const _bstr_t& what, const _bstr_t& with)
{
    std::wstring whole = ToWide(text);
    const std::wstring pattern = ToWide(what);
    const size_t position = whole.find(pattern);
    if (position == std::wstring::npos)
        return text;
    // An empty pattern is found at 0, so the replacement is then inserted in front of the text.
    whole.replace(position, pattern.size(), ToWide(with));
    return _bstr_t(whole.c_str());
}
