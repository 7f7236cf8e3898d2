// The main job as a user runs it: the test frame's "run" command in a process of its own, its
// exit code and what it prints.
#include <gtest/gtest.h>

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

TEST(MainJob, RunsThroughAndShowsTheSavedValuesLoadedAgain)
{
    for (const wchar_t* fdt : {L"", L"--fdt 1.2 "}) {
        const std::wstring project = TempFile(L"mainjob-project.dtm");
        DeleteFileW(project.c_str());
        const Outcome outcome = RunMainJob(std::wstring(fdt) + L"--project \"" + project + L"\"");
        EXPECT_EQ(0u, outcome.exitCode) << outcome.output;
        for (const char* line : {"created Tav2UrxBasicDTM.DTMCore", "InitNew: device type Tav II URX HART",
                                 "descriptor                   Main job", "PID P                        120",
                                 "IPersistStreamInit::Load", "the loaded project holds the saved values",
                                 "summary: ", "main job done"})
            EXPECT_NE(std::string::npos, outcome.output.find(line)) << line << "\n" << outcome.output;
        const char* environment = fdt[0] ? "Environment (FDT 1.2): TAV-1" : "Environment2 (FDT 1.2.1): TAV-1";
        EXPECT_NE(std::string::npos, outcome.output.find(environment)) << outcome.output;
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
