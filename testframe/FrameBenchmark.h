#pragma once
// The frame's benchmark of the real DTM: what it costs beside the HART wire (CPU per transaction,
// an upload against its wire time, the latency of its notices, its start and release, many DTMs in
// one frame) and a soak of many online sessions in one frame process.
#include <windows.h>

#include <string>
#include <vector>

#include "ProcessMeter.h"

namespace frame {

struct SoakFigures {
    unsigned processes = 0; // the frame processes it ran in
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
// Wine keeps the remoting endpoint of every apartment that marshalled an object (a named pipe and
// its event) for the life of the process; each online session's communication thread is a new
// apartment that registers the DTM's channel callback, so each session leaves these two handles.
constexpr long kApartmentEndpointHandles = 2;
// The handle bound of a soak of that many cycles (growth after the tenth).
long SoakHandleBound(unsigned cycles);
// Wine's RPC server waits on the endpoints of all apartments that ever marshalled in a process with
// one wait of at most 64 handles; beyond that it stops, and the next marshalling waits for ever. So
// the benchmark's soak runs in processes of this many sessions. With about 29 DTMs online at once
// Wine's COM no longer serves the calls that come into the frame's thread while it calls out (seen
// at 25 once): the largest scale run stays below that.
constexpr unsigned kSoakCyclesPerProcess = 40;
constexpr unsigned kScaleCounts[3] = {1, 10, 20};

// The times of one online session, in ms.
struct SessionTimes {
    double createToConfigured = 0;
    double createToOnline = 0; // to the report that the device is identified
    double offline = 0;        // PrepareToReleaseCommunication to ReleaseCommunication
    double release = 0;        // PrepareToRelease to the last reference let go
};

class CFrameBenchmark {
public:
    // cycles sessions of a new DTM in this process, each: create, IPersistStreamInit::InitNew,
    // Environment, InitNew, Config, a control, going online, a poll, an upload, going offline,
    // release (the simulated device answering at once).
    static SoakFigures Soak(unsigned cycles);
    // One such session; answers the step that failed, empty when none did.
    static std::wstring Session(SessionTimes* times = nullptr);
};

// The "bench" command: FdtTestFrame bench [--soak N]; one table and one JSON line.
int RunBenchmark(int argc, wchar_t** argv);
// The parts of it that run in a process of their own: "soak N", "scale N" and "signature N" (a
// signature file of N rows read by Load From File), each printing its figures as one line.
int RunBenchmarkPart(int argc, wchar_t** argv);

} // namespace frame
