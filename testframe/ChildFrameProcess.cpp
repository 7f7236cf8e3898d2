#include "ChildFrameProcess.h"

#include "foundation/UniqueHandle.h"

#include <cstdlib>
#include <cstring>
#include <thread>

namespace frame {

CChildFrameProcess::Result CChildFrameProcess::Run(const std::wstring& arguments, DWORD limitMs)
{
    Result result;
    wchar_t program[MAX_PATH] = {};
    if (!::GetModuleFileNameW(nullptr, program, MAX_PATH)) {
        result.failure = L"the frame's own program was not found";
        return result;
    }
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    CUniqueHandle readEnd, writeEnd;
    if (!::CreatePipe(readEnd.Put(), writeEnd.Put(), &inherit, 0)) {
        result.failure = L"no pipe for its output";
        return result;
    }
    ::SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd.Get();
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    std::wstring commandLine = L"\"" + std::wstring(program) + L"\" " + arguments;
    PROCESS_INFORMATION process = {};
    const BOOL started = ::CreateProcessW(program, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                          &startup, &process);
    // Our copy of the write end goes at once: the pipe breaks when the program's copies are gone.
    writeEnd.Reset();
    if (!started) {
        result.failure = L"it could not be started";
        return result;
    }
    const CUniqueHandle processHandle(process.hProcess);
    const CUniqueHandle threadHandle(process.hThread);
    // Its output is read beside the wait, so that a full pipe never stops it.
    std::thread reader([&] {
        char buffer[4096];
        DWORD read = 0;
        // Only a failed read ends the output (the pipe is broken once the program and every
        // process that inherited its end are gone); a write of no bytes reads as none.
        while (::ReadFile(readEnd.Get(), buffer, sizeof(buffer), &read, nullptr))
            result.output.append(buffer, read);
    });
    if (::WaitForSingleObject(process.hProcess, limitMs) == WAIT_OBJECT_0) {
        result.ended = true;
        ::GetExitCodeProcess(process.hProcess, &result.exitCode);
    } else {
        ::TerminateProcess(process.hProcess, 1);
        ::WaitForSingleObject(process.hProcess, INFINITE);
        result.failure = L"it did not end within " + std::to_wstring(limitMs / 60000) + L" minutes";
    }
    reader.join();
    return result;
}

bool CChildFrameProcess::ReadFigures(const std::string& output, const char* tag, double* figures, size_t count)
{
    const size_t tagLength = std::strlen(tag);
    for (size_t line = 0; line < output.size();) {
        size_t end = output.find('\n', line);
        if (end == std::string::npos)
            end = output.size();
        if (output.compare(line, tagLength, tag) == 0) {
            const std::string text = output.substr(line + tagLength, end - line - tagLength);
            const char* at = text.c_str();
            for (size_t i = 0; i < count; ++i) {
                char* next = nullptr;
                figures[i] = std::strtod(at, &next);
                if (next == at)
                    return false;
                at = next;
            }
            return true;
        }
        line = end + 1;
    }
    return false;
}

} // namespace frame
