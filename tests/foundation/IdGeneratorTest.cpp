// Numeric ids and GUID texts.
#include "foundation/IdGenerator.h"
#include "foundation/Logger.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Must stay the first test of this executable: it sees the process's first id.
TEST(IdGenerator, FirstIdOfTheProcessIsTwo)
{
    EXPECT_EQ(2u, CIdGenerator::GetId());
    EXPECT_EQ(3u, CIdGenerator::GetId());
}

TEST(IdGenerator, WrapsAfterTheLastIdWithAWarning)
{
    testsupport::ComApartment apartment;
    const std::wstring path = testsupport::MakeTempFolder(L"ids") + L"\\log.txt";
    ASSERT_TRUE(GetLogger()->Configure((L"<Configuration outFile='" + path + L"' truncate='1'/>").c_str()));

    CIdGenerator::SetCounter(0xFFFFFFFEul);
    EXPECT_EQ(0xFFFFFFFFul, CIdGenerator::GetId());
    EXPECT_EQ(1u, CIdGenerator::GetId());
    EXPECT_EQ(2u, CIdGenerator::GetId());

    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    const std::string log = content.str();
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(Level: 2\r\nCIdGenerator::GetId \(.*:\d+\)\r\nId overflow -> 0\r\n\r\n)")))
        << log;
    EXPECT_EQ(log.find("Id overflow"), log.rfind("Id overflow"));
}

TEST(IdGenerator, IdsFromManyThreadsAreDistinct)
{
    CIdGenerator::SetCounter(100);
    std::vector<std::vector<unsigned long>> seen(4);
    std::vector<std::thread> threads;
    for (auto& list : seen)
        threads.emplace_back([&list] {
            for (int i = 0; i < 1000; ++i)
                list.push_back(CIdGenerator::GetId());
        });
    for (auto& t : threads)
        t.join();
    std::set<unsigned long> all;
    for (const auto& list : seen)
        all.insert(list.begin(), list.end());
    EXPECT_EQ(4000u, all.size());
    EXPECT_EQ(101u, *all.begin());
    EXPECT_EQ(4100u, *all.rbegin());
}

TEST(IdGenerator, GuidTextIsLowerCaseWithoutBraces)
{
    const _bstr_t first = CIdGenerator::NewGuidString();
    const _bstr_t second = CIdGenerator::NewGuidString();
    const std::wstring text(static_cast<const wchar_t*>(first));
    EXPECT_TRUE(std::regex_match(text, std::wregex(L"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
        << std::string(text.begin(), text.end());
    EXPECT_NE(text, std::wstring(static_cast<const wchar_t*>(second)));
}

} // namespace
