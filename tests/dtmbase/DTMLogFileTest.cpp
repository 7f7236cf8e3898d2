// The DTM's own log beside its library, as a frame's process sees it: a DTM created after the
// process's only DTM was released is logged like the first, whether the frame kept the library
// loaded or unloaded it in between (a frame frees unused libraries whenever it likes).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

#include "OnlineDtm.h"
#include "TestFrame.h"
#include "TestSupport.h"

namespace {

constexpr const wchar_t* kDtmLibrary = L"Tav2UrxBasicDTM.dll";

// Other test programs append to the same file meanwhile: only what follows a mark is read.
class DtmLog {
public:
    DtmLog() : m_mark(Size()) {}

    std::string Since() const
    {
        std::ifstream in(Path().c_str(), std::ios::binary);
        in.seekg(static_cast<std::streamoff>(m_mark));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    static std::wstring Path() { return testsupport::BuildPath(L"device\\log.txt"); }
    static std::streamoff Size()
    {
        std::ifstream in(Path().c_str(), std::ios::binary | std::ios::ate);
        return in ? static_cast<std::streamoff>(in.tellg()) : 0;
    }
    std::streamoff m_mark;
};

// The entry traces of Environment written on this thread: the frame's calls of an apartment
// DTM run on it, and no other live thread of the prefix has its id.
size_t EnvironmentTraces(const std::string& text)
{
    const std::regex entry("\\[TID=" + std::to_string(GetCurrentThreadId()) +
                           "\\] Level: 5[^\r\n]*\r\nCDTMBase::_Environment[ \r]");
    return static_cast<size_t>(std::distance(std::sregex_iterator(text.begin(), text.end(), entry),
                                             std::sregex_iterator()));
}

// One DTM of the frame from creation to its release, online on a simulated device or not.
std::wstring RunDtm(const wchar_t* tag, bool online)
{
    if (online) {
        frame::COnlineDtm dtm;
        const std::wstring failure = dtm.Open(tag);
        const std::wstring closed = dtm.Close();
        return failure.empty() ? closed : failure;
    }
    frame::CTestFrame frameApp;
    const std::wstring failure = frame::ConfigureDtm(frameApp, tag);
    return failure.empty() ? frame::ReleaseDtm(frameApp) : failure;
}

// Frees the library as a frame does; a thread that still holds it (the communication thread
// waits for the frame's last release of its callback) lets it go shortly after.
bool UnloadLibrary(frame::CTestFrame& pump)
{
    return pump.PumpUntil(60000, [] {
        CoFreeUnusedLibrariesEx(0, 0);
        return GetModuleHandleW(kDtmLibrary) == nullptr;
    });
}

struct LogCase {
    const char* name;
    bool online;
    bool unloaded;
};

class DtmLogAfterRelease : public ::testing::TestWithParam<LogCase> {};

TEST_P(DtmLogAfterRelease, TheNextDtmIsLoggedLikeTheFirst)
{
    testsupport::ComApartment com;
    const LogCase& c = GetParam();
    DtmLog log;

    ASSERT_EQ(L"", RunDtm(L"LOGFIRST", c.online));
    ASSERT_EQ(1u, EnvironmentTraces(log.Since()));
    if (c.unloaded) {
        frame::CTestFrame pump;
        ASSERT_TRUE(UnloadLibrary(pump)) << "the library stays loaded after its only DTM was released";
    }
    ASSERT_EQ(L"", RunDtm(L"LOGSECOND", c.online));
    EXPECT_EQ(2u, EnvironmentTraces(log.Since()));
}

const LogCase kLogCases[] = {
    {"OfflineLibraryKept", false, false},
    {"OfflineLibraryUnloaded", false, true},
    {"OnlineLibraryKept", true, false},
    {"OnlineLibraryUnloaded", true, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, DtmLogAfterRelease, ::testing::ValuesIn(kLogCases),
                         [](const ::testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

} // namespace
