#pragma once
// The frame's benchmark of the real DTM: what its life cycle costs beside the HART wire, and a
// soak of many sessions in one frame process. Figures that need what the DTM cannot do yet are
// reported as missing, never estimated.
#include <windows.h>

#include <string>
#include <vector>

#include "ProcessMeter.h"

namespace frame {

struct SoakFigures {
    unsigned cycles = 0;
    unsigned failed = 0;
    std::wstring firstFailure;
    long handleGrowth = 0; // after the last cycle against after the tenth
    long threadGrowth = 0;
    double privateMbGrowth = 0;
};

// The bounds a soak stays within (after the last cycle against after the tenth).
constexpr long kSoakHandleBound = 64;
constexpr long kSoakThreadBound = 2;
constexpr double kSoakPrivateMbBound = 8.0;

class CFrameBenchmark {
public:
    // cycles sessions of a new DTM: create, IPersistStreamInit::InitNew, Environment, InitNew,
    // Config, Save, release, each on a new instance in this process.
    static SoakFigures Soak(unsigned cycles);
    // One session as above; answers the step that failed, empty when none did. Times in ms.
    static std::wstring Session(double* createMs = nullptr, double* releaseMs = nullptr);
};

// The "bench" command: FdtTestFrame bench [--soak N]; one table and one JSON line.
int RunBenchmark(int argc, wchar_t** argv);

} // namespace frame
