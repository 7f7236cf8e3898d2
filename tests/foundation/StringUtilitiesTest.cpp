// Text operations and path helpers, by tables of cases.
#include "foundation/PathUtilities.h"
#include "foundation/StringUtilities.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::Text;

std::string Label(const wchar_t* a, const wchar_t* b)
{
    std::wstring w = std::wstring(a ? a : L"(null)") + L" | " + (b ? b : L"(null)");
    return std::string(w.begin(), w.end());
}

struct PairCase {
    const wchar_t* a;
    const wchar_t* b;
    bool expected;
};

TEST(Equals, Cases)
{
    const PairCase exact[] = {
        {L"abc", L"abc", true}, {L"abc", L"ABC", false}, {L"abc", L"abcd", false},
        {L"", L"", true},       {nullptr, L"", true},     {nullptr, nullptr, true}, {L"a", nullptr, false},
    };
    for (const PairCase& c : exact)
        EXPECT_EQ(c.expected, CStringUtilities::Equals(c.a, c.b, false)) << Label(c.a, c.b);
    const PairCase folded[] = {
        {L"abc", L"ABC", true}, {L"Functions.XML", L"functions.xml", true}, {L"abc", L"abd", false},
        {L"abc", L"ABCD", false}, {L"", nullptr, true},
    };
    for (const PairCase& c : folded)
        EXPECT_EQ(c.expected, CStringUtilities::Equals(c.a, c.b, true)) << Label(c.a, c.b);
}

TEST(ContainsAndStartsWith, Cases)
{
    const PairCase contains[] = {
        {L"1.21", L".", true}, {L"abc", L"bc", true}, {L"abc", L"cb", false},
        {L"abc", L"", true},   {L"", L"", true},      {nullptr, L"a", false}, {L"", L"a", false},
    };
    for (const PairCase& c : contains)
        EXPECT_EQ(c.expected, CStringUtilities::Contains(c.a, c.b)) << Label(c.a, c.b);
    const PairCase starts[] = {
        {L"x-schema:fdt", L"x-schema:", true}, {L"ax-schema:", L"x-schema:", false}, {L"abc", L"", true},
        {L"ab", L"abc", false}, {L"abab", L"ab", true},
    };
    for (const PairCase& c : starts)
        EXPECT_EQ(c.expected, CStringUtilities::StartsWith(c.a, c.b)) << Label(c.a, c.b);
}

TEST(EndsWith, Cases)
{
    const PairCase cases[] = {
        {L"schema.xml", L".xml", true},   {L"a.xml.xml", L".xml", true}, {L"a.xml.bak", L".xml", false},
        {L"a.XML", L".xml", false},       {L"xml", L".xml", false},      {L"", L".xml", false},
        {L"aaa", L"aa", true},            {L".xml", L".xml", true},      {nullptr, L".xml", false},
    };
    for (const PairCase& c : cases)
        EXPECT_EQ(c.expected, CStringUtilities::EndsWith(c.a, c.b)) << Label(c.a, c.b);
    EXPECT_TRUE(CStringUtilities::EndsWith(CStringUtilities::ToLower(L"DTMSchema.XML"), L".xml"));
}

TEST(ToLower, UsesThePlatformLowering)
{
    EXPECT_EQ(L"abc.xml", Text(CStringUtilities::ToLower(L"AbC.XML")));
    EXPECT_EQ(L"\x00e4\x00f6", Text(CStringUtilities::ToLower(L"\x00c4\x00d6")));
    EXPECT_EQ(L"", Text(CStringUtilities::ToLower(_bstr_t())));
}

struct SplitCase {
    const wchar_t* text;
    const wchar_t* separators;
    const wchar_t* before;
    const wchar_t* after;
};

TEST(BeforeFirstAndAfterLast, Cases)
{
    const SplitCase cases[] = {
        {L"1.21", L".", L"1", L"21"},
        {L"1.2.1", L".", L"1", L"1"},
        {L"12", L".", L"12", L"12"},
        {L"a/b\\c", L"/\\", L"a", L"c"},
        {L".x", L".", L"", L"x"},
        {L"x.", L".", L"x", L""},
        {L"abc", L"", L"abc", L"abc"},
        {L"", L".", L"", L""},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(std::wstring(c.before), Text(CStringUtilities::GetBeforeFirst(c.text, c.separators)))
            << Label(c.text, c.separators);
        EXPECT_EQ(std::wstring(c.after), Text(CStringUtilities::GetAfterLast(c.text, c.separators)))
            << Label(c.text, c.separators);
    }
}

TEST(ReplaceFirst, Cases)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* what;
        const wchar_t* with;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"xmlns:{0}='{1}'", L"{0}", L"fdt", L"xmlns:fdt='{1}'"},
        {L"aXbXc", L"X", L"--", L"a--bXc"},
        {L"abc", L"z", L"y", L"abc"},
        {L"HRESULT={0}", L"{0}", L"", L"HRESULT="},
        {L"", L"a", L"b", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.expected), Text(CStringUtilities::ReplaceFirst(c.text, c.what, c.with)))
            << Label(c.text, c.what);
}

TEST(CombinePath, Cases)
{
    const SplitCase cases[] = {
        // directory, file name, expected
        {L"C:\\dtm", L"log.txt", L"C:\\dtm\\log.txt"},
        {L"C:\\dtm\\", L"log.txt", L"C:\\dtm\\log.txt"},
        {L"", L"log.txt", L".\\log.txt"},
        {nullptr, L"x", L".\\x"},
        {L"C:\\dtm", L"", L"C:\\dtm\\"},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(std::wstring(c.before), Text(CombinePath(c.text, c.separators))) << Label(c.text, c.separators);
}

TEST(AppendPathSegment, Cases)
{
    const SplitCase cases[] = {
        {L"DTM", L"Channel1", L"DTM/Channel1"},
        {L"DTM/", L"Channel1", L"DTM/Channel1"},
        {L"", L"Channel1", L"/Channel1"},
        {L"a/b", L"", L"a/b/"},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(std::wstring(c.before), Text(AppendPathSegment(c.text, c.separators))) << Label(c.text, c.separators);
}

TEST(FileExists, CountsFilesAndFolders)
{
    const std::wstring folder = testsupport::MakeTempFolder(L"paths");
    const std::wstring file = folder + L"\\present.txt";
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    CloseHandle(h);
    EXPECT_TRUE(FileExists(file.c_str()));
    EXPECT_TRUE(FileExists(folder.c_str()));
    EXPECT_FALSE(FileExists((folder + L"\\absent.txt").c_str()));
    EXPECT_FALSE(FileExists(L""));
    EXPECT_FALSE(FileExists(_bstr_t()));
    DeleteFileW(file.c_str());
}

TEST(GetModuleDirectory, IsTheModulesFolderWithABackslash)
{
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring expected(exe);
    expected = expected.substr(0, expected.find_last_of(L'\\') + 1);
    const std::wstring directory = Text(GetModuleDirectory(nullptr));
    EXPECT_EQ(expected, directory);
    EXPECT_EQ(L'\\', directory.back());
    EXPECT_TRUE(FileExists(CombinePath(directory.c_str(), L"test_foundation_StringUtilitiesTest.exe")));
    EXPECT_EQ(L"", Text(GetModuleDirectory(reinterpret_cast<HMODULE>(static_cast<ULONG_PTR>(0x10)))));
}

} // namespace
