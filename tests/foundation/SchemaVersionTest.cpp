// Schema versions: parsing with its logged failures, comparison.
#include "foundation/Logger.h"
#include "foundation/SchemaVersion.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

class SchemaVersionParse : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::ComApartment apartment;
        s_path = testsupport::MakeTempFolder(L"schema") + L"\\log.txt";
        ASSERT_TRUE(GetLogger()->Configure((L"<Configuration outFile='" + s_path + L"' truncate='1'/>").c_str()));
    }
    void SetUp() override { m_start = ReadLog().size(); }

    static std::string ReadLog()
    {
        std::ifstream in(s_path.c_str(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
    std::string Logged() const { return ReadLog().substr(m_start); }

    static std::wstring s_path;
    size_t m_start = 0;
};
std::wstring SchemaVersionParse::s_path;

struct ParseCase {
    const wchar_t* text;
    unsigned long major, minor, release, build;  // starting from 9.9.9.9
    const char* logged;                          // null: nothing logged
};

TEST_F(SchemaVersionParse, Cases)
{
    const ParseCase cases[] = {
        {L"1.21", 1, 2, 1, 9, nullptr},
        {L"2.0", 2, 0, 9, 9, nullptr},
        {L"1.2.1", 1, 1, 9, 9, nullptr},
        {L"1.a", 1, 0, 9, 9, nullptr},
        {L"3.1234", 3, 1, 2, 3, nullptr},
        {L"10.", 10, 9, 9, 9, nullptr},
        {L"-1.2", 0xFFFFFFFFul, 2, 9, 9, nullptr},
        {L"2", 9, 9, 9, 9, "Schema version error"},
        {L"", 9, 9, 9, 9, "Schema version error"},
        {L".5", 9, 9, 9, 9, "Input is empty"},
        {L"x.5", 9, 9, 9, 9, "Input format is not valid"},
        {L"99999999999.5", 9, 9, 9, 9, "Value is out of range"},
    };
    for (const ParseCase& c : cases) {
        m_start = ReadLog().size();
        SchemaVersion v;
        v.Set(9, 9, 9, 9);
        v.Parse(c.text);
        const std::string label(c.text, c.text + wcslen(c.text));
        EXPECT_EQ(c.major, v.major) << label;
        EXPECT_EQ(c.minor, v.minor) << label;
        EXPECT_EQ(c.release, v.release) << label;
        EXPECT_EQ(c.build, v.build) << label;
        const std::string log = Logged();
        if (!c.logged) {
            EXPECT_EQ("", log) << label;
        } else {
            EXPECT_NE(std::string::npos, log.find("Level: 1\r\n")) << label << log;
            EXPECT_NE(std::string::npos, log.find(c.logged)) << label << log;
        }
    }
}

TEST(SchemaVersionCompare, FirstDifferenceDecides)
{
    SchemaVersion v;
    v.Set(1, 2, 0, 0);
    EXPECT_LT(v.Compare(1, 3, 0, 0), 0);
    EXPECT_EQ(0, v.Compare(1, 2, 0, 0));
    EXPECT_GT(v.Compare(1, 1, 9, 9), 0);
    EXPECT_EQ(-1, v.Compare(1, 2, 0, 1));
    EXPECT_EQ(1, v.Compare(0, 9, 9, 9));
    SchemaVersion other;
    other.Assign(v);
    EXPECT_EQ(0, v.CompareTo(other));
    other.Clear();
    EXPECT_EQ(0u, other.major + other.minor + other.release + other.build);
    EXPECT_EQ(1, v.CompareTo(other));
}

} // namespace
