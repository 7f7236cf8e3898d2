// The main job as a user runs it: the test frame's "run" command in a process of its own against
// the simulated positioner, its exit code and what it prints.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "FrameRegistration.h"
#include "TestSupport.h"

namespace {

struct Outcome {
    DWORD exitCode = ~0u;
    std::string output; // stdout and stderr
};

// FdtTestFrame run <arguments>, its output and exit code.
Outcome RunMainJob(const std::wstring& arguments)
{
    Outcome outcome;
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return outcome;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW start = {};
    start.cb = sizeof(start);
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = writeEnd;
    start.hStdError = writeEnd;
    std::wstring command = L"\"" + frame::BuildRoot() + L"\\testframe\\FdtTestFrame.exe\" run " + arguments;
    PROCESS_INFORMATION process = {};
    const BOOL started =
        CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process);
    CloseHandle(writeEnd);
    if (started) {
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) && read)
            outcome.output.append(buffer, read);
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &outcome.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(readEnd);
    return outcome;
}

std::wstring TempFile(const wchar_t* name)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + name;
}

TEST(MainJob, RunsOnlineThroughTheDeviceAndShowsTheSavedValuesLoadedAgain)
{
    for (const wchar_t* fdt : {L"", L"--fdt 1.2 "}) {
        const std::wstring project = TempFile(L"mainjob-project.dtm");
        DeleteFileW(project.c_str());
        const Outcome outcome = RunMainJob(std::wstring(fdt) + L"--project \"" + project + L"\"");
        EXPECT_EQ(0u, outcome.exitCode) << outcome.output;
        // In the order the job runs: online with the identity, the upload's progress and values,
        // the test with its curves, the download that stuck, the project loaded offline.
        size_t at = 0;
        for (const char* line :
             {"created Tav2UrxBasicDTM.DTMCore", "InitNew: device type Tav II URX HART", "device identified",
              "device id                    41394", "progress: 10 30 50 90 100", "uploaded: Pelgar Trelun Tav II URX",
              "PID P                        100", "partial stroke test: passed", "result (0: passed)           0",
              "curves: 20 samples in the exhaust curve, 20 in the fill curve", "mode: setup", "progress: 0 30 50 70 100",
              "descriptor                   MAIN JOB", "PID P                        120",
              "the device holds the downloaded descriptor and PID P", "offline: the communication released",
              "IPersistStreamInit::Load", "descriptor                   MAIN JOB", "PID P                        120",
              "the loaded project holds the saved values", "summary: ", "main job done"}) {
            const size_t found = outcome.output.find(line, at);
            EXPECT_NE(std::string::npos, found) << line << "\n" << outcome.output;
            if (found != std::string::npos)
                at = found + 1;
        }
        const char* environment = fdt[0] ? "Environment (FDT 1.2): TAV-1" : "Environment2 (FDT 1.2.1): TAV-1";
        EXPECT_NE(std::string::npos, outcome.output.find(environment)) << outcome.output;
        // The summary counts the device's transactions: identification, two uploads of 18, the
        // test, the download and the polls between.
        unsigned transactions = 0;
        const size_t summary = outcome.output.find("summary: ");
        if (summary != std::string::npos)
            transactions = static_cast<unsigned>(std::strtoul(outcome.output.c_str() + summary + 9, nullptr, 10));
        EXPECT_GT(transactions, 70u) << outcome.output;
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(project.c_str()));
        DeleteFileW(project.c_str());
    }
}

TEST(MainJob, AFailureEndsWithItsMessageAndAnErrorCode)
{
    const Outcome unwritable = RunMainJob(L"--project \"" + TempFile(L"no-such-folder\\project.dtm") + L"\"");
    EXPECT_EQ(1u, unwritable.exitCode) << unwritable.output;
    EXPECT_NE(std::string::npos, unwritable.output.find("main job failed: creating the project file"))
        << unwritable.output;
    EXPECT_EQ(std::string::npos, unwritable.output.find("main job done"));

    const Outcome misused = RunMainJob(L"--fdt 9.9");
    EXPECT_EQ(2u, misused.exitCode) << misused.output;
    EXPECT_NE(std::string::npos, misused.output.find("usage: FdtTestFrame run")) << misused.output;
}

} // namespace
