#include "platform/xmlschema/XmlSourceLocator.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <fstream>
#include <string_view>
#include <vector>

namespace {

bool StartsWith(const std::wstring& text, size_t at, const wchar_t* prefix)
{
    return text.compare(at, wcslen(prefix), prefix) == 0;
}

bool IsSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// The index after the end marker; npos when the text ends before it.
size_t SkipPast(const std::wstring& text, size_t from, const wchar_t* end)
{
    const size_t found = text.find(end, from);
    return found == std::wstring::npos ? found : found + wcslen(end);
}

// The index after the ">" that closes a tag or declaration, past quoted values; npos when the
// text ends before it.
size_t SkipTag(const std::wstring& text, size_t from)
{
    wchar_t quote = 0;
    for (size_t i = from; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == L'"' || c == L'\'') {
            quote = c;
        } else if (c == L'>') {
            return i + 1;
        }
    }
    return std::wstring::npos;
}

// The index after the ">" that closes a document type declaration; npos when it ends early or
// holds what the text alone cannot show (an external subset, a parameter entity reference, an
// entity whose replacement holds markup or lies outside). The attribute lists of its internal
// subset are added to lists.
size_t SkipDoctype(const std::wstring& text, size_t from, std::vector<std::wstring>& lists)
{
    size_t i = from;
    wchar_t quote = 0;
    for (; i < text.size() && (quote || (text[i] != L'[' && text[i] != L'>')); ++i) {
        if (quote)
            quote = text[i] == quote ? 0 : quote;
        else if (text[i] == L'"' || text[i] == L'\'')
            quote = text[i];
        else if (StartsWith(text, i, L"SYSTEM") || StartsWith(text, i, L"PUBLIC"))
            return std::wstring::npos;
    }
    if (i < text.size() && text[i] == L'[') {
        for (++i; i < text.size() && text[i] != L']';) {
            if (IsSpace(text[i])) {
                ++i;
            } else if (StartsWith(text, i, L"<!--")) {
                i = SkipPast(text, i + 4, L"-->");
            } else if (StartsWith(text, i, L"<?")) {
                i = SkipPast(text, i + 2, L"?>");
            } else if (StartsWith(text, i, L"<!")) {
                const size_t end = SkipTag(text, i + 2);
                if (end == std::wstring::npos)
                    return end;
                const std::wstring declaration = text.substr(i, end - i);
                // An entity's replacement with markup puts names where the text shows none, and
                // an external one holds a text of its own.
                const auto holds = [&declaration](const wchar_t* part) {
                    return declaration.find(part, 1) != std::wstring::npos;
                };
                if (StartsWith(declaration, 0, L"<!ENTITY") && (holds(L"<") || holds(L"SYSTEM") || holds(L"PUBLIC")))
                    return std::wstring::npos;
                if (StartsWith(declaration, 0, L"<!ATTLIST"))
                    lists.push_back(declaration.substr(9, declaration.size() - 10));
                i = end;
            } else {
                return std::wstring::npos;
            }
        }
        if (i >= text.size())
            return std::wstring::npos;
        for (++i; i < text.size() && IsSpace(text[i]);)
            ++i;
    }
    return i < text.size() && text[i] == L'>' ? i + 1 : std::wstring::npos;
}

enum class Markup { Other, StartTag, EndTag, Doctype };

// What stands at the "<" at index at: a start tag, an end tag, a document type declaration or
// anything else (a comment, CDATA, a processing instruction); next is the index after it, npos
// when the text cannot be followed past it.
Markup MarkupAt(const std::wstring& text, size_t at, size_t& next, std::vector<std::wstring>& lists)
{
    if (StartsWith(text, at, L"<!--")) {
        next = SkipPast(text, at + 4, L"-->");
    } else if (StartsWith(text, at, L"<![CDATA[")) {
        next = SkipPast(text, at + 9, L"]]>");
    } else if (StartsWith(text, at, L"<?")) {
        next = SkipPast(text, at + 2, L"?>");
    } else if (StartsWith(text, at, L"</")) {
        next = SkipTag(text, at + 2);
        return Markup::EndTag;
    } else if (StartsWith(text, at, L"<!DOCTYPE")) {
        next = SkipDoctype(text, at + 9, lists);
        return Markup::Doctype;
    } else if (StartsWith(text, at, L"<!")) {
        next = SkipTag(text, at + 2);
    } else {
        next = SkipTag(text, at + 1);
        return Markup::StartTag;
    }
    return Markup::Other;
}

// The attributes an attribute-list declaration ("name (attribute type default)*") gives a
// value by default, as (element, attribute, value).
struct DefaultAttribute {
    std::wstring element;
    std::wstring name;
    std::wstring value;
};

void ReadAttributeList(const std::wstring& list, std::vector<DefaultAttribute>& defaults)
{
    size_t k = 0;
    const auto skipSpace = [&] {
        while (k < list.size() && IsSpace(list[k]))
            ++k;
    };
    // A name, a keyword, a literal without its quotes, or a group in parentheses.
    const auto token = [&](bool& literal) {
        skipSpace();
        literal = false;
        const size_t from = k;
        if (k < list.size() && (list[k] == L'"' || list[k] == L'\'')) {
            const size_t close = list.find(list[k], k + 1);
            k = close == std::wstring::npos ? list.size() : close + 1;
            literal = true;
            return list.substr(from + 1, k - from - 2);
        }
        if (k < list.size() && list[k] == L'(') {
            const size_t close = list.find(L')', k);
            k = close == std::wstring::npos ? list.size() : close + 1;
        } else {
            while (k < list.size() && !IsSpace(list[k]) && list[k] != L'(' && list[k] != L'"' && list[k] != L'\'')
                ++k;
        }
        return list.substr(from, k - from);
    };
    bool literal = false;
    const std::wstring element = token(literal);
    while (k < list.size()) {
        const std::wstring name = token(literal);
        std::wstring type = token(literal);
        if (type == L"NOTATION")
            type = token(literal);
        std::wstring value = token(literal);
        if (value == L"#FIXED")
            value = token(literal);
        if (literal && !name.empty())
            defaults.push_back({element, name, value});
        skipSpace();
    }
}

std::wstring Decode(const std::vector<char>& bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    std::wstring text;
    // UTF-16 by its byte-order mark, or without one by the "<" that a document begins with.
    const bool littleEndian = n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == '<' && b[1] == 0));
    const bool bigEndian = n >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0 && b[1] == '<'));
    if (littleEndian || bigEndian) {
        const size_t start = b[0] == 0xFF || b[0] == 0xFE ? 2 : 0;
        for (size_t i = start; i + 1 < n; i += 2)
            text.push_back(static_cast<wchar_t>(bigEndian ? (b[i] << 8) | b[i + 1] : b[i] | (b[i + 1] << 8)));
        return text;
    }
    size_t start = (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) ? 3 : 0;
    const char* data = bytes.data() + start;
    const int length = static_cast<int>(n - start);
    // UTF-8 when it decodes as such, else a single-byte text (only the positions matter here).
    int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, data, length, nullptr, 0);
    UINT codePage = CP_UTF8;
    DWORD flags = MB_ERR_INVALID_CHARS;
    if (wide <= 0) {
        codePage = 28591;
        flags = 0;
        wide = MultiByteToWideChar(codePage, flags, data, length, nullptr, 0);
    }
    if (wide > 0) {
        text.resize(static_cast<size_t>(wide));
        MultiByteToWideChar(codePage, flags, data, length, &text[0], wide);
    }
    return text;
}

} // namespace

CXmlSourceLocator CXmlSourceLocator::FromText(const std::wstring& text)
{
    CXmlSourceLocator locator;
    locator.m_text = text;
    return locator;
}

CXmlSourceLocator CXmlSourceLocator::FromFile(const std::wstring& path)
{
    CXmlSourceLocator locator;
    locator.m_path = path;
    locator.m_read = false;
    return locator;
}

void CXmlSourceLocator::ReadFile()
{
    m_read = true;
    std::ifstream file(m_path.c_str(), std::ios::binary | std::ios::ate);
    if (!file)
        return;
    const std::streamoff size = file.tellg();
    // Positions are a courtesy: very large files are not read a second time.
    if (size > 0 && size < 64 * 1024 * 1024) {
        std::vector<char> bytes(static_cast<size_t>(size));
        file.seekg(0);
        file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<size_t>(file.gcount()));
        m_text = Decode(bytes);
    }
}

XmlSourcePosition CXmlSourceLocator::Locate(size_t elementIndex)
{
    if (!m_read)
        ReadFile();
    XmlSourcePosition position;
    const std::wstring& t = m_text;
    size_t count = 0;
    size_t found = std::wstring::npos;
    std::vector<std::wstring> lists;
    for (size_t i = 0, next = 0; i < t.size() && found == std::wstring::npos;) {
        if (t[i] != L'<') {
            ++i;
        } else if (MarkupAt(t, i, next, lists) == Markup::StartTag && count++ == elementIndex) {
            found = i;
        } else {
            i = next;
        }
    }
    if (found == std::wstring::npos)
        return position;
    return PositionAt(found);
}

XmlSourcePosition CXmlSourceLocator::PositionAt(size_t offset) const
{
    const std::wstring& t = m_text;
    XmlSourcePosition position;
    size_t lineStart = 0;
    position.line = 1;
    for (size_t k = 0; k < offset; ++k) {
        if (t[k] == L'\n') {
            ++position.line;
            lineStart = k + 1;
        }
    }
    position.linePos = static_cast<long>(offset - lineStart + 1);
    position.filePos = static_cast<long>(offset);
    size_t lineEnd = t.find(L'\n', lineStart);
    if (lineEnd == std::wstring::npos)
        lineEnd = t.size();
    if (lineEnd > lineStart && t[lineEnd - 1] == L'\r')
        --lineEnd;
    position.lineText = t.substr(lineStart, lineEnd - lineStart);
    return position;
}

PrefixScan CXmlSourceLocator::FindUndeclaredPrefix(std::wstring& prefix, XmlSourcePosition& position)
{
    if (!m_read)
        ReadFile();
    const std::wstring& t = m_text;
    m_startTags = 0;
    // A text that could not be read again cannot be checked.
    if (t.empty())
        return PrefixScan::CannotFollow;
    // Views into the text, so that a document is checked without an allocation per name: the
    // prefixes declared by the open elements, innermost last, where each element's begin, and
    // the names of the tag at hand. The document type's default attributes count as written in
    // each tag of their element that does not write them.
    std::vector<std::wstring_view> declared;
    std::vector<size_t> scopeBegins;
    std::vector<std::wstring_view> names;
    std::vector<std::wstring> lists;
    std::vector<DefaultAttribute> defaults;
    const auto bound = [&declared](std::wstring_view name) {
        return name == L"xml" || std::find(declared.begin(), declared.end(), name) != declared.end();
    };
    const auto lost = [&](size_t at) {
        position = PositionAt(at);
        return PrefixScan::CannotFollow;
    };
    for (size_t i = 0, tagEnd = 0; i < t.size();) {
        if (t[i] != L'<') {
            ++i;
            continue;
        }
        const Markup markup = MarkupAt(t, i, tagEnd, lists);
        if (tagEnd == std::wstring::npos)
            return lost(i);
        if (markup == Markup::Doctype) {
            for (const std::wstring& list : lists)
                ReadAttributeList(list, defaults);
        } else if (markup == Markup::EndTag && !scopeBegins.empty()) {
            declared.resize(scopeBegins.back());
            scopeBegins.pop_back();
        }
        if (markup != Markup::StartTag) {
            i = tagEnd;
            continue;
        }
        ++m_startTags;
        size_t k = i + 1;
        const auto readName = [&]() {
            const size_t from = k;
            while (k < tagEnd && !IsSpace(t[k]) && t[k] != L'=' && t[k] != L'/' && t[k] != L'>')
                ++k;
            return std::wstring_view(t).substr(from, k - from);
        };
        names.clear();
        names.push_back(readName());
        scopeBegins.push_back(declared.size());
        bool selfClosing = false;
        while (k < tagEnd) {
            if (IsSpace(t[k])) {
                ++k;
            } else if (t[k] == L'/' || t[k] == L'>') {
                selfClosing = selfClosing || t[k] == L'/';
                ++k;
            } else {
                const std::wstring_view name = readName();
                while (k < tagEnd && (IsSpace(t[k]) || t[k] == L'='))
                    ++k;
                size_t valueLength = 0;
                if (k < tagEnd && (t[k] == L'"' || t[k] == L'\'')) {
                    const size_t close = t.find(t[k], k + 1);
                    if (close == std::wstring::npos || close >= tagEnd)
                        return lost(i);
                    valueLength = close - k - 1;
                    k = close + 1;
                }
                // An empty value undeclares nothing: it is no declaration at all.
                if (name.substr(0, 6) == L"xmlns:") {
                    if (valueLength != 0)
                        declared.push_back(name.substr(6));
                } else if (name != L"xmlns" && !name.empty()) {
                    names.push_back(name);
                }
            }
        }
        for (const DefaultAttribute& given : defaults) {
            if (given.element != names.front())
                continue;
            if (std::find(names.begin(), names.end(), given.name) != names.end())
                continue;
            if (given.name.compare(0, 6, L"xmlns:") == 0) {
                if (!given.value.empty())
                    declared.push_back(std::wstring_view(given.name).substr(6));
            } else if (given.name != L"xmlns") {
                names.push_back(given.name);
            }
        }
        for (const std::wstring_view name : names) {
            const size_t colon = name.find(L':');
            if (colon != std::wstring_view::npos && !bound(name.substr(0, colon))) {
                prefix.assign(name.substr(0, colon));
                position = PositionAt(i);
                return PrefixScan::Undeclared;
            }
        }
        if (selfClosing) {
            declared.resize(scopeBegins.back());
            scopeBegins.pop_back();
        }
        i = tagEnd;
    }
    return PrefixScan::AllDeclared;
}

bool CXmlSourceLocator::FindMalformation(std::wstring& reason, XmlSourcePosition& position)
{
    if (!m_read)
        ReadFile();
    const std::wstring& t = m_text;
    const auto fault = [&](size_t at, const std::wstring& words) {
        reason = words;
        position = PositionAt(at);
        return true;
    };
    // The first '&' in [from, to) that starts no reference (&name; &#digits; &#xhex;); npos if none.
    const auto strayAmpersand = [&t](size_t from, size_t to) {
        for (size_t k = t.find(L'&', from); k < to; k = t.find(L'&', k + 1)) {
            const bool numeric = k + 1 < to && t[k + 1] == L'#';
            const bool hex = numeric && k + 2 < to && t[k + 2] == L'x';
            const size_t nameFrom = k + 1 + (numeric ? 1 : 0) + (hex ? 1 : 0);
            size_t e = nameFrom;
            while (e < to && (hex       ? iswxdigit(t[e]) != 0
                              : numeric ? iswdigit(t[e]) != 0
                                        : iswalnum(t[e]) || t[e] == L'_' || t[e] == L':' || t[e] == L'-' || t[e] == L'.'))
                ++e;
            if (e == nameFrom || e >= to || t[e] != L';')
                return k;
        }
        return std::wstring::npos;
    };
    const std::wstring ampersand = L"A '&' starts no reference (write it as '&amp;').";
    std::vector<std::wstring> lists;
    std::vector<std::pair<std::wstring, size_t>> open;
    size_t textFrom = 0;
    for (size_t i = 0, next = 0; i < t.size();) {
        if (t[i] != L'<') {
            ++i;
            continue;
        }
        if (!open.empty() && strayAmpersand(textFrom, i) != std::wstring::npos)
            return fault(strayAmpersand(textFrom, i), ampersand);
        const Markup markup = MarkupAt(t, i, next, lists);
        if (next == std::wstring::npos)
            return fault(i, L"The markup that begins here is not closed.");
        if (markup == Markup::StartTag || markup == Markup::EndTag) {
            size_t k = i + (markup == Markup::EndTag ? 2 : 1);
            const size_t nameFrom = k;
            while (k < next && !IsSpace(t[k]) && t[k] != L'/' && t[k] != L'>')
                ++k;
            const std::wstring name = t.substr(nameFrom, k - nameFrom);
            if (markup == Markup::EndTag) {
                if (open.empty())
                    return fault(i, L"The end tag '" + name + L"' closes no element.");
                if (open.back().first != name)
                    return fault(i, L"The end tag '" + name + L"' does not match the start tag '" + open.back().first +
                                        L"'.");
                open.pop_back();
            } else {
                for (; k < next; ++k) {
                    if (t[k] != L'"' && t[k] != L'\'')
                        continue;
                    const size_t close = t.find(t[k], k + 1);
                    if (t.find(L'<', k + 1) < close)
                        return fault(i, L"An attribute value holds a '<' (write it as '&lt;').");
                    if (strayAmpersand(k + 1, close) != std::wstring::npos)
                        return fault(i, ampersand);
                    k = close;
                }
                if (t[next - 2] != L'/')
                    open.emplace_back(name, i);
            }
        }
        i = textFrom = next;
    }
    if (!open.empty())
        return fault(open.back().second, L"The element '" + open.back().first + L"' is not closed.");
    return false;
}
