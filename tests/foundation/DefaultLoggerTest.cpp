// The logger against real files, real MSXML and the real debugger channel.
#include "foundation/DefaultLogger.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <new>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::ComApartment;

// Drives CDefaultLogger through its configuration text, then checks what reached the log file or
// the debugger channel. Most tests use the LogFile fixture, which gives each test its own path,
// and read the file back as raw bytes with the variable headers replaced by a marker. A logger
// must be configured before it writes, and the first configuration that succeeds stays in force.
// Later tests cover concurrent callers, calls during and after destruction, and the logger shared
// by the whole process. DebuggerOutput captures debugger text by way of a vectored exception
// handler.
std::string ReadFileBytes(const std::wstring& path)
{
    // Binary mode keeps the \r\n line ends visible to the comparisons. A file that does not exist
    // gives an empty string, which LevelFiltersEntries takes as nothing written.
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes)
{
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::wstring Configuration(const std::wstring& attributes)
{
    return L"<Configuration " + attributes + L" />";
}

// Strips the time and thread header, which must stand before the first line of each entry only.
std::string WithoutHeaders(const std::string& text)
{
    // The hour may start with a blank, so "[2024-01-05  3:04:09.007] [TID=12] " also becomes
    // "<H>". A header repeated on a later line of an entry would show up as an extra marker. The
    // expression is static because building it on each call is costly.
    static const std::regex header(R"(\[\d{4}-\d{2}-\d{2} [ \d]\d:\d{2}:\d{2}\.\d{3}\] \[TID=\d+\] )");
    return std::regex_replace(text, header, "<H>");
}

// The apartment is a member, so it is set up before SetUp runs and outlasts any logger local to a
// test body.
class LogFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::MakeTempFolder(L"logger");
        // The name of the running test becomes the file name, which keeps the tests of this
        // fixture from sharing a log.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        path = folder + L"\\" + std::wstring(name.begin(), name.end()) + L".txt";
        // The logger appends by default, so a file left by an earlier run would spoil the exact
        // comparisons.
        DeleteFileW(path.c_str());
    }
    void TearDown() override { DeleteFileW(path.c_str()); }

    bool ConfigureFile(CDefaultLogger& logger, const std::wstring& more = L"")
    {
        // The path stands between single quotes, so it must not contain one itself. The additional
        // attributes follow as complete text with their own quotes.
        return logger.Configure(Configuration(L"outFile='" + path + L"' " + more).c_str());
    }

    ComApartment apartment;
    std::wstring folder;
    std::wstring path;
};

TEST_F(LogFile, NothingIsWrittenBeforeConfiguration)
{
    CDefaultLogger logger;
    // Both ways of writing report by their result that nothing was logged. The level is already 2
    // at this point.
    EXPECT_FALSE(logger.Log(1, L"tag", L"where", L"one", L"two"));
    EXPECT_FALSE(logger.Write(L"text"));
    EXPECT_FALSE(logger.IsEnabled());
    EXPECT_EQ(2, logger.GetLevel());
}

TEST_F(LogFile, EntrySpansLinesWithOneHeader)
{
    {
        CDefaultLogger logger;
        // The most detailed level is needed for the entry of level 5 below to pass the filter.
        ASSERT_TRUE(ConfigureFile(logger, L"logLevel='LOG_LEVEL_LIBRARY_TRACE'"));
        EXPECT_TRUE(logger.Log(1, L"TAG-1", L"CDTMBase::_Environment (file.cpp:12)", L"text one", L"text two"));
        // An empty tag drops the comma after the level as well, while the empty texts still take a
        // line each.
        EXPECT_TRUE(logger.Log(5, L"", L"loc", L"", L""));
        EXPECT_TRUE(logger.Write(L"plain"));
    }
    const std::string content = ReadFileBytes(path);
    EXPECT_EQ("<H>Level: 1, TAG-1\r\nCDTMBase::_Environment (file.cpp:12)\r\ntext one\r\ntext two\r\n"
              "<H>Level: 5\r\nloc\r\n\r\n\r\n"
              "<H>plain\r\n",
              WithoutHeaders(content));
    // The marker hides the header's content, so the raw bytes are checked once for its form and
    // for the id of the thread that called Log.
    EXPECT_TRUE(std::regex_search(content, std::regex(R"(^\[\d{4}-\d{2}-\d{2} [ \d]\d:\d{2}:\d{2}\.\d{3}\] \[TID=)" +
                                                      std::to_string(GetCurrentThreadId()) + R"(\] Level: 1)")));
}

TEST_F(LogFile, LocationChainTakesItsOwnLines)
{
    {
        CDefaultLogger logger;
        ASSERT_TRUE(ConfigureFile(logger));
        // Each \n inside the location is written as \r\n, like the other line ends of the file.
        EXPECT_TRUE(logger.Log(1, L"T", L"outer\nmiddle\nthrow site", L"description", L"details"));
    }
    EXPECT_EQ("<H>Level: 1, T\r\nouter\r\nmiddle\r\nthrow site\r\ndescription\r\ndetails\r\n",
              WithoutHeaders(ReadFileBytes(path)));
}

TEST(LogHeader, PadsTheHourWithABlankAndTheRestWithZeros)
{
    SYSTEMTIME time = {};
    time.wYear = 2024;
    time.wMonth = 1;
    time.wDay = 5;
    time.wHour = 3;
    time.wMinute = 4;
    time.wSecond = 9;
    time.wMilliseconds = 7;
    // The largest thread id shows that it is printed unsigned, as 4294967295 and not as -1.
    EXPECT_EQ(L"[2024-01-05  3:04:09.007] [TID=4294967295] ", CDefaultLogger::FormatHeader(time, 0xFFFFFFFF));
    time.wHour = 13;
    EXPECT_EQ(L"[2024-01-05 13:04:09.007] [TID=12] ", CDefaultLogger::FormatHeader(time, 12));
}

struct LevelCase {
    const wchar_t* attribute;  // the whole logLevel attribute, or empty for none
    int expected;
};

// These cases need no file: without an outFile attribute Configure succeeds with the debugger
// channel.
class ConfiguredLevel : public ::testing::TestWithParam<LevelCase> {
protected:
    ComApartment apartment;
};

TEST_P(ConfiguredLevel, IsReadFromNameOrNumber)
{
    CDefaultLogger logger;
    ASSERT_TRUE(logger.Configure(Configuration(GetParam().attribute).c_str()));
    EXPECT_EQ(GetParam().expected, logger.GetLevel());
}

// Names match with exact case, and numbers count from 1 to 5. Anything else in the attribute, such
// as '7', '3x' or an empty value, falls to 1, whereas leaving the attribute out gives the default
// of 2.
INSTANTIATE_TEST_SUITE_P(Cases, ConfiguredLevel,
                         ::testing::Values(LevelCase{L"logLevel='LOG_LEVEL_LIBRARY_TRACE'", 5},
                                           LevelCase{L"logLevel='LOG_LEVEL_TRACE'", 4},
                                           LevelCase{L"logLevel='LOG_LEVEL_INFO'", 3},
                                           LevelCase{L"logLevel='LOG_LEVEL_WARNING'", 2},
                                           LevelCase{L"logLevel='LOG_LEVEL_ERROR'", 1},
                                           LevelCase{L"logLevel='log_level_trace'", 1},
                                           LevelCase{L"logLevel='4'", 4},
                                           LevelCase{L"logLevel='1'", 1},
                                           LevelCase{L"logLevel='5'", 5},
                                           LevelCase{L"logLevel='7'", 1},
                                           LevelCase{L"logLevel='0'", 1},
                                           LevelCase{L"logLevel='300'", 1},
                                           LevelCase{L"logLevel=''", 1},
                                           LevelCase{L"logLevel='3x'", 1},
                                           LevelCase{L"", 2}));

TEST_F(LogFile, LevelFiltersEntries)
{
    struct Case {
        int configured;
        int entry;
        bool written;
    };
    // An entry is written when its level is not above the configured one: with 2 configured, 1
    // passes; with 4 configured, 5 does not.
    const Case cases[] = {{5, 5, true}, {4, 5, false}, {1, 1, true}, {1, 2, false}, {2, 1, true}, {3, 3, true}};
    for (const Case& c : cases) {
        // Without this an entry from an earlier row would remain in the file and make a filtered
        // one look written.
        DeleteFileW(path.c_str());
        {
            CDefaultLogger logger;
            ASSERT_TRUE(ConfigureFile(logger, L"logLevel='" + std::to_wstring(c.configured) + L"'"));
            // Log's result must tell the same as the file does after the logger is gone.
            EXPECT_EQ(c.written, logger.Log(c.entry, L"", L"loc", L"a", L"b"))
                << "configured " << c.configured << ", entry " << c.entry;
        }
        EXPECT_EQ(c.written, !ReadFileBytes(path).empty());
    }
}

TEST_F(LogFile, FirstConfigurationWins)
{
    const std::wstring other = folder + L"\\other.txt";
    DeleteFileW(other.c_str());
    {
        CDefaultLogger logger;
        ASSERT_TRUE(ConfigureFile(logger, L"logLevel='3'"));
        // The second configuration reports success although none of it takes effect: the level
        // stays 3 and the other file is not even created.
        EXPECT_TRUE(logger.Configure(Configuration(L"outFile='" + other + L"' logLevel='5'").c_str()));
        EXPECT_EQ(3, logger.GetLevel());
        EXPECT_TRUE(logger.Log(3, L"", L"loc", L"kept", L""));
        EXPECT_FALSE(logger.Log(4, L"", L"loc", L"filtered", L""));
    }
    EXPECT_NE(std::string::npos, ReadFileBytes(path).find("kept"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(other.c_str()));
}

TEST_F(LogFile, FileThatCannotBeOpenedLeavesLoggingOff)
{
    CDefaultLogger logger;
    const std::wstring missing = folder + L"\\no such folder\\log.txt";
    EXPECT_FALSE(logger.Configure(Configuration(L"outFile='" + missing + L"' logLevel='4'").c_str()));
    EXPECT_FALSE(logger.IsEnabled());
    EXPECT_EQ(4, logger.GetLevel());  // the level is read all the same
    EXPECT_FALSE(logger.Log(1, L"", L"loc", L"a", L"b"));
    // An empty outFile is a failure and does not select the debugger channel, as leaving the
    // attribute out would.
    EXPECT_FALSE(logger.Configure(Configuration(L"outFile=''").c_str()));

    // A later configuration may still succeed.
    EXPECT_TRUE(ConfigureFile(logger));
    EXPECT_TRUE(logger.Log(1, L"", L"loc", L"a", L"b"));
}

TEST_F(LogFile, BadConfigurationTextsLeaveLoggingOff)
{
    CDefaultLogger logger;
    // An empty text, one without markup, an unfinished tag and mismatched tags: none can be
    // parsed, so no level is read either and the default of 2 remains.
    const wchar_t* texts[] = {L"", L"not xml", L"<Configuration outFile='x'", L"<a><b></a>"};
    for (const wchar_t* text : texts) {
        EXPECT_FALSE(logger.Configure(text)) << text;
        EXPECT_FALSE(logger.Log(1, L"", L"loc", L"a", L"b"));
    }
    EXPECT_FALSE(logger.Configure(_bstr_t()));
    EXPECT_EQ(2, logger.GetLevel());
}

TEST_F(LogFile, TruncateOneEmptiesAndAnythingElseAppends)
{
    struct Case {
        const wchar_t* attribute;
        bool keepsOld;
    };
    const Case cases[] = {{L"truncate='1'", false}, {L"truncate='true'", true}, {L"truncate='0'", true}, {L"", true}};
    for (const Case& c : cases) {
        // Each pass starts from the same old content, since the pass before may have emptied or
        // extended the file.
        WriteFileBytes(path, "old line\r\n");
        {
            CDefaultLogger logger;
            ASSERT_TRUE(ConfigureFile(logger, c.attribute));
            EXPECT_TRUE(logger.Log(1, L"", L"loc", L"new", L""));
        }
        const std::string content = ReadFileBytes(path);
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the old line still opens the file.
        EXPECT_EQ(c.keepsOld, content.rfind("old line\r\n", 0) == 0) << c.attribute;
        EXPECT_NE(std::string::npos, content.find("new")) << c.attribute;
    }
}

TEST_F(LogFile, EntriesFromManyThreadsNeverInterleave)
{
    const int threads = 4, entries = 50;
    {
        CDefaultLogger logger;
        ASSERT_TRUE(ConfigureFile(logger));
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&logger, t] {
                // The thread number t is captured by value because the loop that starts the
                // threads goes on changing it. It forms the location, loc0 to loc3, and the single
                // \d in the pattern below relies on it staying below ten.
                for (int i = 0; i < entries; ++i)
                    logger.Log(1, L"ctx", (L"loc" + std::to_wstring(t)).c_str(), L"first", L"second");
            });
        // The workers use the logger by reference, so they must end before the scope destroys it.
        for (std::thread& w : workers)
            w.join();
    }
    const std::string content = WithoutHeaders(ReadFileBytes(path));
    std::string rebuilt;
    size_t count = 0;
    std::smatch match;
    const std::regex entry(R"(<H>Level: 1, ctx\r\nloc\d\r\nfirst\r\nsecond\r\n)");
    for (auto it = std::sregex_iterator(content.begin(), content.end(), entry); it != std::sregex_iterator(); ++it) {
        // Counting 200 matches would not notice stray text between them. Joined together, the
        // matches equal the whole content only if nothing else was written.
        rebuilt += it->str();
        ++count;
    }
    EXPECT_EQ(static_cast<size_t>(threads * entries), count);
    EXPECT_EQ(content, rebuilt);
}

TEST_F(LogFile, CallersStillLoggingWhileTheLoggerIsDestroyedAreTurnedAway)
{
    // As the process's logger at unloading: its storage stays, late threads go on calling.
    alignas(CDefaultLogger) static unsigned char storage[sizeof(CDefaultLogger)];
    // Placement new into static storage lets the test run the destructor by hand while the memory
    // stays in place for the workers.
    CDefaultLogger* logger = new (storage) CDefaultLogger;
    ASSERT_TRUE(ConfigureFile(*logger));
    std::atomic<bool> stop{false};
    std::atomic<long> calls{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            while (!stop) {
                logger->Log(1, L"ctx", L"loc", L"late", L"");
                ++calls;
            }
        });
    // Waiting for 400 calls makes sure that the workers are busy logging when the destructor
    // starts.
    while (calls < 400)
        SwitchToThread();
    logger->~CDefaultLogger();
    const long atDestruction = calls;
    // At most one call per worker can have been under way when the destructor returned, so nearly
    // all of these 4000 further calls start on a logger already destroyed.
    while (calls < atDestruction + 4000)
        SwitchToThread();
    stop = true;
    for (std::thread& worker : workers)
        worker.join();
    // A call after destruction must return false and leave no text in the file.
    EXPECT_FALSE(logger->Log(1, L"ctx", L"loc", L"after", L""));
    EXPECT_EQ(std::string::npos, ReadFileBytes(path).find("after"));
}

// Catches the debugger channel's exception on its way to the default handler; the same
// mechanism a debugger uses, so it works without one.
class DebuggerOutput {
public:
    // The 1 puts the handler first in the chain. s_current is set last, in the constructor's body,
    // so the handler cannot reach the text members before they are constructed.
    DebuggerOutput() : m_handle(AddVectoredExceptionHandler(1, &DebuggerOutput::Handler)) { s_current = this; }
    ~DebuggerOutput()
    {
        RemoveVectoredExceptionHandler(m_handle);
        s_current = nullptr;
    }
    // One output may arrive in both forms. Preferring the wide text keeps it from counting twice,
    // and the narrow one serves only when no wide text came.
    std::wstring Text() const { return m_wide.empty() ? Widen(m_narrow) : m_wide; }

private:
    static LONG CALLBACK Handler(EXCEPTION_POINTERS* info)
    {
        const EXCEPTION_RECORD* record = info->ExceptionRecord;
        // The text pointer is the second parameter, so records with fewer than two are left alone.
        // The exception code decides whether it points to wide or narrow characters.
        if (s_current && record->ExceptionCode == 0x4001000A && record->NumberParameters >= 2)
            s_current->m_wide += reinterpret_cast<const wchar_t*>(record->ExceptionInformation[1]);
        else if (s_current && record->ExceptionCode == DBG_PRINTEXCEPTION_C && record->NumberParameters >= 2)
            s_current->m_narrow += reinterpret_cast<const char*>(record->ExceptionInformation[1]);
        return EXCEPTION_CONTINUE_SEARCH;
    }
    static std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

    // The system calls the handler as a plain function without a context, so it finds its object
    // here. This allows only one DebuggerOutput at a time.
    static DebuggerOutput* s_current;
    PVOID m_handle;
    std::wstring m_wide;
    std::string m_narrow;
};
DebuggerOutput* DebuggerOutput::s_current = nullptr;

TEST(DebuggerChannel, ConfigurationWithoutFileLogsToTheDebugger)
{
    ComApartment apartment;
    CDefaultLogger logger;
    ASSERT_TRUE(logger.Configure(L"<Configuration logLevel='3'/>"));
    EXPECT_TRUE(logger.IsEnabled());
    EXPECT_EQ(3, logger.GetLevel());

    DebuggerOutput output;
    EXPECT_TRUE(logger.Log(3, L"tag", L"loc", L"message", L"details"));
    // Had this entry got through, its text would follow the first one and the match of the whole
    // output below would fail.
    EXPECT_FALSE(logger.Log(4, L"tag", L"loc", L"filtered", L""));
    const std::wstring text = output.Text();
    // On this channel lines end in \n alone, while the file gets \r\n.
    const std::wregex expected(LR"(^\[\d{4}-\d{2}-\d{2} [ \d]\d:\d{2}:\d{2}\.\d{3}\] \[TID=\d+\] )"
                               LR"(Level: 3, tag\nloc\nmessage\ndetails\n$)");
    EXPECT_TRUE(std::regex_match(text, expected)) << std::string(text.begin(), text.end());
}

TEST_F(LogFile, TheProcessLoggerIsTheDefaultLoggerAndStartsOff)
{
    // This holds only while nothing earlier in the process has configured the shared logger. The
    // other tests here use loggers of their own, and this test leaves the shared one configured.
    EXPECT_FALSE(GetDefaultLogger()->IsEnabled());
    EXPECT_FALSE(GetLogger()->Log(1, L"", L"loc", L"a", L"b"));
    // What the process's logger is told, the default logger does.
    ASSERT_TRUE(GetLogger()->Configure(Configuration(L"outFile='" + path + L"'").c_str()));
    EXPECT_TRUE(GetDefaultLogger()->IsEnabled());
    EXPECT_TRUE(GetDefaultLogger()->Log(1, L"", L"loc", L"through the default logger", L""));
    // The shared logger is still alive here, so the entry must be readable in the file as soon as
    // Log has returned.
    EXPECT_NE(std::string::npos, ReadFileBytes(path).find("through the default logger"));
}

} // namespace
