// The fuzz drivers against the real DTM: a short seeded pass of every target answers only as
// documented, and the drivers tell a taken input from a refused one.
#include <gtest/gtest.h>

#include "FrameFuzzer.h"
#include "TestSupport.h"

namespace {

using frame::CFrameFuzzer;

std::wstring FindingsFolder()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"fuzz-findings";
}

TEST(FrameFuzzer, ShortSeededPassOfEveryTargetAnswersAsDocumented)
{
    testsupport::ComApartment com;
    // A hang or a crash ends this test's process with the input kept in the findings folder.
    frame::CFuzzWatchdog watchdog(FindingsFolder(), 60000);
    CFrameFuzzer fuzzer(watchdog);
    for (const std::wstring& target : CFrameFuzzer::Targets()) {
        const frame::FuzzReport report = fuzzer.Run(target, 16, 30);
        EXPECT_EQ(30u, report.inputs) << target;
        for (const std::wstring& finding : report.findings)
            ADD_FAILURE() << target << ": " << finding;
    }
}

TEST(FrameFuzzer, TellsATakenInputFromARefusedOne)
{
    testsupport::ComApartment com;
    frame::CFuzzWatchdog watchdog(FindingsFolder(), 60000);
    CFrameFuzzer fuzzer(watchdog);
    const std::wstring user = L"<?xml version='1.0'?><FDT xmlns='x-schema:FDTUserInformationSchema.xml'>"
                              L"<UserInformation userName='Ann' userLevel='maintenance'/></FDT>";
    struct Case {
        const wchar_t* target;
        std::wstring document;
        bool taken;
    };
    const Case cases[] = {
        {L"config", user, true},
        {L"config", user.substr(0, user.size() - 7), false},
        {L"config", L"", false},
        {L"environment2", L"<FDT><FdtVersion major='1' minor='2' release='1' build='0'/></FDT>", true},
        {L"invokefunction", L"<FDT", false},
    };
    for (const Case& c : cases) {
        bool taken = !c.taken;
        EXPECT_EQ(L"", fuzzer.Apply(c.target, CFrameFuzzer::Bytes(c.document), &taken)) << c.target;
        EXPECT_EQ(c.taken, taken) << c.target << ": " << c.document;
    }
    // Bytes that are no saved project are refused with the documented failure.
    bool taken = true;
    EXPECT_EQ(L"", fuzzer.Apply(L"load", {1, 2, 3, 4, 5}, &taken));
    EXPECT_FALSE(taken);
}

} // namespace
