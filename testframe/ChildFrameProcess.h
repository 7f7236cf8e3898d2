#pragma once
// This test frame run again as a process of its own, for the parts of the benchmark that need a
// fresh process: under Wine a process can serve only about sixty apartments that ever marshalled an
// object (its RPC server waits on all their endpoints at once, and Wine never frees one), and every
// online DTM session brings such apartments.
#include <windows.h>

#include <string>

namespace frame {

class CChildFrameProcess {
public:
    struct Result {
        bool ended = false;     // false: not started, or stopped at the time limit
        DWORD exitCode = 0;
        std::string output;     // what it wrote to its standard output
        std::wstring failure;   // why it did not end by itself
    };
    // Runs this program with arguments (e.g. L"soak 40") and waits at most limitMs for its end.
    static Result Run(const std::wstring& arguments, DWORD limitMs);
    // The numbers after the first output line that starts with tag, in their order.
    static bool ReadFigures(const std::string& output, const char* tag, double* figures, size_t count);
};

} // namespace frame
