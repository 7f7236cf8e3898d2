#include "FuzzMutator.h"

#include <algorithm>

namespace frame {

namespace {

// What XML readers and the DTM's value parsers stumble over.
const wchar_t* const kTextDictionary[] = {
    L"<", L">", L"/>", L"'", L"\"", L"&", L"&amp;", L"&#0;", L"&#xD800;", L"&#xFFFF;", L"&unknown;",
    L"<!--", L"-->", L"<![CDATA[", L"]]>", L"<?xml version='1.0'?>", L"<!DOCTYPE FDT [<!ENTITY e 'eeeeeeee'>]>",
    L"xmlns='x-schema:Unknown.xml'", L"xmlns=''", L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'",
    L"<FDT>", L"</FDT>", L"<fdt:Unknown/>", L" a='1'", L" a='1' a='2'", L"-1", L"0", L"4294967296",
    L"-2147483649", L"2147483647", L"1e309", L"NaN", L"0x10", L" ", L"\t\r\n", L"\x00e9\x4e2d", L"\xffff",
    L"planningEngineer", L"maintenance", L"observer", L"administrator", L"1", L"2", L"3", L"4", L"1000",
    L"036D1498-387B-11D4-86E1-00E0987270B9", L"{00000000-0000-0000-0000-000000000000}", L"Tav II URX HART",
};

const uint32_t kBoundaries32[] = {0u, 1u, 2u, 3u, 4u, 0x7Fu, 0x80u, 0xFFu, 0x100u, 0xFFFFu, 0x10000u,
                                  0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};

} // namespace

std::wstring CFuzzMutator::MutateText(const std::wstring& seed, const std::vector<std::wstring>& others)
{
    std::wstring text = seed;
    const uint32_t changes = 1 + Next(4);
    for (uint32_t i = 0; i < changes; ++i)
        ChangeText(text, others);
    return text;
}

void CFuzzMutator::ChangeText(std::wstring& text, const std::vector<std::wstring>& others)
{
    const size_t size = text.size();
    const size_t at = Next(static_cast<uint32_t>(size + 1));
    const size_t span = std::min<size_t>(size - at, 1 + Next(Next(2) ? 8 : 64));
    switch (Next(9)) {
    case 0: // cut a span
        text.erase(at, span);
        break;
    case 1: // repeat a span, sometimes many times (deep or long documents)
        if (span) {
            const std::wstring piece = text.substr(at, span);
            const uint32_t times = Next(8) ? 1 : 200;
            for (uint32_t t = 0; t < times; ++t)
                text.insert(at, piece);
        }
        break;
    case 2: // a character replaced by any UTF-16 unit, the NUL and surrogates included
        if (at < size)
            text[at] = static_cast<wchar_t>(Next(4) ? Next(0x80) : Next(0x10000));
        break;
    case 3:
    case 4: { // a dictionary entry put in
        const size_t count = sizeof(kTextDictionary) / sizeof(kTextDictionary[0]);
        text.insert(at, kTextDictionary[Next(static_cast<uint32_t>(count))]);
        break;
    }
    case 5:
    case 6: { // an attribute's value replaced
        std::vector<size_t> values;
        for (size_t p = text.find(L"='"); p != std::wstring::npos; p = text.find(L"='", p + 2))
            values.push_back(p + 2);
        if (values.empty())
            break;
        const size_t start = values[Next(static_cast<uint32_t>(values.size()))];
        const size_t end = text.find(L'\'', start);
        if (end == std::wstring::npos)
            break;
        const size_t count = sizeof(kTextDictionary) / sizeof(kTextDictionary[0]);
        std::wstring value = Next(6) ? std::wstring(kTextDictionary[Next(static_cast<uint32_t>(count))])
                                     : std::wstring(Next(2) ? 70000 : 300, L'9');
        text.replace(start, end - start, value);
        break;
    }
    case 7: // the end cut off
        text.resize(at);
        break;
    default: // a span of another document put in
        if (!others.empty()) {
            const std::wstring& other = others[Next(static_cast<uint32_t>(others.size()))];
            const size_t from = Next(static_cast<uint32_t>(other.size() + 1));
            text.insert(at, other.substr(from, 1 + Next(128)));
        }
        break;
    }
}

std::vector<uint8_t> CFuzzMutator::MutateBytes(const std::vector<uint8_t>& seed)
{
    std::vector<uint8_t> bytes = seed;
    const uint32_t changes = 1 + Next(4);
    for (uint32_t i = 0; i < changes; ++i)
        ChangeBytes(bytes);
    return bytes;
}

void CFuzzMutator::ChangeBytes(std::vector<uint8_t>& bytes)
{
    const size_t size = bytes.size();
    const size_t at = Next(static_cast<uint32_t>(size + 1));
    const size_t span = std::min<size_t>(size - at, 1 + Next(Next(2) ? 8 : 256));
    switch (Next(7)) {
    case 0:
        if (at < size)
            bytes[at] ^= static_cast<uint8_t>(1u << Next(8));
        break;
    case 1:
        if (at < size)
            bytes[at] = static_cast<uint8_t>(kBoundaries32[Next(sizeof(kBoundaries32) / sizeof(kBoundaries32[0]))]);
        break;
    case 2: // a 32-bit count or length, little-endian as the stream stores them
        if (size >= 4) {
            const size_t p = Next(static_cast<uint32_t>(size - 3));
            const uint32_t value = kBoundaries32[Next(sizeof(kBoundaries32) / sizeof(kBoundaries32[0]))];
            for (int b = 0; b < 4; ++b)
                bytes[p + b] = static_cast<uint8_t>(value >> (8 * b));
        }
        break;
    case 3:
        bytes.erase(bytes.begin() + at, bytes.begin() + at + span);
        break;
    case 4: {
        const std::vector<uint8_t> piece(bytes.begin() + at, bytes.begin() + at + span);
        bytes.insert(bytes.begin() + at, piece.begin(), piece.end());
        break;
    }
    case 5:
        for (size_t i = 0; i < span; ++i)
            bytes[at + i] = static_cast<uint8_t>(Next(256));
        break;
    default:
        bytes.resize(at);
        break;
    }
}

} // namespace frame
