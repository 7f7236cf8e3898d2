#include "FrameBenchmark.h"

#include <comdef.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <thread>

#include "ChildFrameProcess.h"
#include "OnlineDtm.h"
#include "gui/screens/CDiagGraph.h"
#include "gui/screens/CVelkUrxDataFileSvr.h"
#include "gui/screens/PSTRoutines.h"

namespace frame {

namespace {

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = static_cast<size_t>(fraction * (values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

struct PollFigures {
    double cpuPerTransactionMs = 0;
    double wirePerTransactionMs = 0;
    double notifyP50 = 0, notifyP99 = 0;
    size_t notices = 0;
};

// CPU of the process over `transactions` poll transactions of one online DTM, the device
// answering at once; and the latency from the device's answer to the poll's last command (136)
// to the control's Update with the poll's report.
std::wstring MeasurePolling(unsigned transactions, PollFigures& figures)
{
    COnlineDtm dtm;
    std::wstring failure = dtm.Open(L"POLL");
    if (failure.empty() && !dtm.session->WaitForReports(DeviceNotice::NoticeOf(DeviceOperation::kPoll), 2))
        failure = L"no poll";
    if (!failure.empty()) {
        dtm.Close();
        return failure;
    }
    const size_t firstTransaction = dtm.tap->Count();
    const size_t firstUpdate = dtm.session->Updates().size();
    const size_t firstRecord = dtm.device->Received().size();
    const double cpu = CProcessMeter::CpuMs();
    if (!dtm.frame->PumpUntil(300000, [&] { return dtm.tap->Count() >= firstTransaction + transactions; }))
        failure = L"polling stopped";
    const double used = CProcessMeter::CpuMs() - cpu;
    const std::vector<TappedTransaction> tapped = dtm.tap->Transactions();
    const std::vector<ControlUpdate> updates = dtm.session->Updates();
    const std::vector<sim::ReceivedCommand> received = dtm.device->Received();
    const size_t counted = tapped.size() - firstTransaction;
    double wire = 0;
    for (size_t i = firstRecord; i < received.size(); ++i)
        wire += received[i].wireTimeMs;
    figures.cpuPerTransactionMs = counted ? used / counted : 0;
    figures.wirePerTransactionMs = received.size() > firstRecord ? wire / (received.size() - firstRecord) : 0;
    std::vector<double> latencies;
    for (size_t u = firstUpdate; u < updates.size(); ++u) {
        if (updates[u].code != DeviceNotice::NoticeOf(DeviceOperation::kPoll))
            continue;
        // The answer it follows: the last command 136 answered before it.
        for (size_t t = tapped.size(); t-- > firstTransaction;) {
            if (tapped[t].command == 136 && tapped[t].answeredMs <= updates[u].timeMs) {
                latencies.push_back(updates[u].timeMs - tapped[t].answeredMs);
                break;
            }
        }
    }
    figures.notices = latencies.size();
    figures.notifyP50 = Percentile(latencies, 0.5);
    figures.notifyP99 = Percentile(latencies, 0.99);
    const std::wstring closed = dtm.Close();
    return failure.empty() ? closed : failure;
}

struct UploadFigures {
    double elapsedMs = 0;
    double wireMs = 0;
    size_t commands = 0;
    // Where the time beyond the wire goes: from each answer's due time to the next request (the
    // channel's timer, the answer's way to the DTM and the DTM's work), and from the last answer
    // to the control's report.
    double betweenMs = 0;
    double betweenMedianMs = 0;
    double tailMs = 0;
};

// A full upload with the device answering at HART speed: from the DTM's busy check that starts
// the request to the control's report of the upload's end, against the summed wire time of the
// busy check and the upload's commands.
std::wstring MeasureUpload(UploadFigures& figures)
{
    COnlineDtm dtm;
    std::wstring failure = dtm.Open(L"UPLOAD", true);
    if (failure.empty()) {
        dtm.tap->Clear();
        dtm.device->ClearRecord();
        const size_t firstUpdate = dtm.session->Updates().size();
        failure = dtm.session->Transfer(true, 120000);
        const std::vector<TappedTransaction> tapped = dtm.tap->Transactions();
        const std::vector<sim::ReceivedCommand> received = dtm.device->Received();
        const std::vector<ControlUpdate> updates = dtm.session->Updates();
        double endMs = 0;
        for (size_t u = firstUpdate; u < updates.size() && endMs == 0; ++u) {
            if (updates[u].code == DeviceNotice::NoticeOf(DeviceOperation::kUpload))
                endMs = updates[u].timeMs;
        }
        // The poll running when the request came ends first: the request starts at its busy check.
        size_t start = 0;
        while (start < tapped.size() && tapped[start].command != 251)
            ++start;
        if (failure.empty() && (start == tapped.size() || endMs == 0))
            failure = L"the upload's busy check or report was not seen";
        if (failure.empty()) {
            figures.elapsedMs = endMs - tapped[start].askedMs;
            // The upload's last command; the poll that resumes before its report reaches the control
            // is not part of it.
            const uint8_t lastUploadCommand = 219;
            std::vector<double> gaps;
            for (size_t i = start; i < tapped.size() && tapped[i].askedMs < endMs; ++i) {
                figures.wireMs += received[i].wireTimeMs;
                figures.commands += i > start ? 1 : 0;
                if (i > start)
                    gaps.push_back(tapped[i].askedMs - tapped[i - 1].answeredMs);
                if (i > start && tapped[i].command == lastUploadCommand) {
                    figures.tailMs = endMs - tapped[i].answeredMs;
                    break;
                }
            }
            for (double gap : gaps)
                figures.betweenMs += gap;
            figures.betweenMedianMs = Median(gaps);
        }
    }
    const std::wstring closed = dtm.Close();
    return failure.empty() ? closed : failure;
}

struct ScaleFigures {
    unsigned dtms = 0;
    double cpuPerTransactionMs = 0;
    double privateMbPerDtm = 0;
    double stackMbPerDtm = 0;
    double heapMbPerDtm = 0;
    double threadsPerDtm = 0;
    double residentMbPerDtm = 0;
    // CPU a second of a DTM configured with its control open but offline, beside the frame's own.
    double idleCpuMsPerDtmS = 0;
    // The CPU per transaction split by who spends it: the frame's thread (its pump, the channels
    // and devices it serves), the threads made since the DTMs were created (theirs and COM's for
    // them), the threads there before, and Wine's server process (-1: not measured).
    double frameThreadMs = 0;
    double dtmThreadsMs = 0;
    double earlierThreadsMs = 0;
    double serverMs = -1;
};

// Process CPU a second while the frame only pumps its messages for that long.
double IdleCpuMsPerSecond(CTestFrame& frameApp, DWORD ms)
{
    const double cpu = CProcessMeter::CpuMs();
    const double start = CProcessMeter::ClockMs();
    frameApp.PumpUntil(ms, [] { return false; });
    const double seconds = (CProcessMeter::ClockMs() - start) / 1000.0;
    return seconds > 0 ? (CProcessMeter::CpuMs() - cpu) / seconds : 0;
}

constexpr DWORD kIdleMeasureMs = 3000;
constexpr unsigned kIdleThreadsMeasured = 20;

// count DTMs online in this frame process, each on its own device and polling.
std::wstring MeasureScale(unsigned count, unsigned transactions, ScaleFigures& figures)
{
    figures.dtms = count;
    const double started = CProcessMeter::ClockMs();
    const ProcessFigures before = CProcessMeter::Now();
    const std::map<DWORD, double> threadsBefore = CProcessMeter::ThreadCpuMs();
    std::vector<std::unique_ptr<COnlineDtm>> dtms;
    std::wstring failure;
    {
        // The frame's own idle cost first, then with the DTMs configured and offline: what a DTM
        // costs while it waits, apart from what it costs per transaction.
        CTestFrame idleFrame;
        const double frameIdle = IdleCpuMsPerSecond(idleFrame, kIdleMeasureMs);
        for (unsigned i = 0; i < count && failure.empty(); ++i) {
            dtms.emplace_back(new COnlineDtm);
            failure = dtms.back()->Configure((L"SCALE-" + std::to_wstring(i)).c_str());
            if (!failure.empty())
                failure = L"DTM " + std::to_wstring(i + 1) + L" of " + std::to_wstring(count) + L": " + failure;
        }
        // What the configuring set going (the control's first updates) ends first.
        if (failure.empty())
            idleFrame.PumpUntil(1000, [] { return false; });
        if (failure.empty())
            figures.idleCpuMsPerDtmS =
                std::max(0.0, IdleCpuMsPerSecond(idleFrame, kIdleMeasureMs) - frameIdle) / count;
    }
    for (unsigned i = 0; i < count && failure.empty(); ++i) {
        failure = dtms[i]->GoOnline();
        if (!failure.empty())
            failure = L"DTM " + std::to_wstring(i + 1) + L" of " + std::to_wstring(count) + L": " + failure;
    }
    auto total = [&] {
        size_t sum = 0;
        for (const auto& dtm : dtms)
            sum += dtm->tap->Count();
        return sum;
    };
    if (failure.empty()) {
        // Every DTM polling before the figures are taken.
        for (const auto& dtm : dtms) {
            if (!dtm->session->WaitForReports(DeviceNotice::NoticeOf(DeviceOperation::kPoll), 1, 120000))
                failure = L"a DTM did not poll";
        }
    }
    std::fprintf(stderr, "bench: %u DTMs online after %.0f s\n", count, (CProcessMeter::ClockMs() - started) / 1000);
    if (failure.empty()) {
        const ProcessFigures online = CProcessMeter::Now();
        figures.privateMbPerDtm = (online.privateMb - before.privateMb) / count;
        figures.stackMbPerDtm = (online.stackMb - before.stackMb) / count;
        figures.heapMbPerDtm = (online.heapMb - before.heapMb) / count;
        figures.threadsPerDtm = (static_cast<double>(online.threads) - before.threads) / count;
        figures.residentMbPerDtm = (online.residentMb - before.residentMb) / count;
        const size_t first = total();
        const std::map<DWORD, double> threadsStart = CProcessMeter::ThreadCpuMs();
        const double serverStart = CProcessMeter::WineServerCpuMs();
        const double cpu = CProcessMeter::CpuMs();
        // Any frame of this thread pumps the messages of all.
        if (!dtms.front()->frame->PumpUntil(600000, [&] { return total() >= first + transactions; }))
            failure = L"polling stopped";
        const double done = static_cast<double>(total() - first);
        figures.cpuPerTransactionMs = (CProcessMeter::CpuMs() - cpu) / done;
        const double serverEnd = CProcessMeter::WineServerCpuMs();
        if (serverStart >= 0 && serverEnd >= serverStart)
            figures.serverMs = (serverEnd - serverStart) / done;
        for (const auto& [thread, ms] : CProcessMeter::ThreadCpuMs()) {
            const auto start = threadsStart.find(thread);
            const double spent = ms - (start == threadsStart.end() ? 0 : start->second);
            if (thread == GetCurrentThreadId())
                figures.frameThreadMs += spent / done;
            else if (threadsBefore.count(thread))
                figures.earlierThreadsMs += spent / done;
            else
                figures.dtmThreadsMs += spent / done;
        }
    }
    for (auto& dtm : dtms) {
        const std::wstring closed = dtm->Close();
        if (failure.empty())
            failure = closed;
    }
    return failure;
}

} // namespace

std::wstring CFrameBenchmark::Session(SessionTimes* times)
{
    CTestFrame frameApp;
    const double start = CProcessMeter::ClockMs();
    std::wstring failure = ConfigureDtm(frameApp, L"BENCH");
    if (!failure.empty())
        return failure;
    const double configured = CProcessMeter::ClockMs();
    auto device = std::make_shared<sim::CSimulatedDevice>();
    double online = 0, offline = 0;
    {
        COnlineSession session(frameApp, device);
        failure = session.OpenControl();
        if (failure.empty())
            failure = session.GoOnline();
        if (failure.empty()) {
            for (const ControlUpdate& update : session.Updates()) {
                if (update.code == DeviceNotice::NoticeOf(DeviceOperation::kGoOnline) && online == 0)
                    online = update.timeMs;
            }
            if (!session.WaitForReports(DeviceNotice::NoticeOf(DeviceOperation::kPoll), 1))
                failure = L"poll";
        }
        if (failure.empty())
            failure = session.Transfer(true);
        const double offlineStart = CProcessMeter::ClockMs();
        if (failure.empty())
            failure = session.GoOffline();
        offline = CProcessMeter::ClockMs() - offlineStart;
        session.CloseControl();
    }
    if (!failure.empty())
        return failure;
    const double releasing = CProcessMeter::ClockMs();
    failure = ReleaseDtm(frameApp);
    if (!failure.empty())
        return failure;
    if (times) {
        times->createToConfigured = configured - start;
        times->createToOnline = online - start;
        times->offline = offline;
        times->release = CProcessMeter::ClockMs() - releasing;
    }
    return L"";
}

long SoakHandleBound(unsigned cycles)
{
    const unsigned counted = cycles > 10 ? cycles - 10 : 0;
    return kSoakHandleBound + static_cast<long>(kApartmentEndpointHandles * counted);
}

SoakFigures CFrameBenchmark::Soak(unsigned cycles)
{
    SoakFigures figures;
    ProcessFigures tenth = {};
    for (unsigned i = 1; i <= cycles; ++i) {
        const std::wstring failure = Session();
        ++figures.cycles;
        if (!failure.empty() && figures.failed++ == 0)
            figures.firstFailure = L"cycle " + std::to_wstring(i) + L": " + failure;
        if (i == std::min(10u, cycles))
            tenth = CProcessMeter::Now();
    }
    const ProcessFigures last = CProcessMeter::Now();
    figures.handleGrowth = static_cast<long>(last.handles) - static_cast<long>(tenth.handles);
    figures.threadGrowth = static_cast<long>(last.threads) - static_cast<long>(tenth.threads);
    figures.privateMbGrowth = last.privateMb - tenth.privateMb;
    return figures;
}

namespace {

// How long one process of the soak or of the scale run may take before the benchmark reports
// without it.
constexpr DWORD kChildBudgetMs = 15 * 60000;

// The soak in processes of kSoakCyclesPerProcess cycles each: the cycles, the failures, and the
// largest growth a process showed.
SoakFigures SoakInProcesses(unsigned cycles)
{
    SoakFigures figures;
    figures.handleGrowth = figures.threadGrowth = 0;
    while (figures.cycles < cycles) {
        const unsigned batch = std::min(kSoakCyclesPerProcess, cycles - figures.cycles);
        const CChildFrameProcess::Result child = CChildFrameProcess::Run(L"soak " + std::to_wstring(batch), kChildBudgetMs);
        double read[5] = {};
        const bool reported = child.ended && CChildFrameProcess::ReadFigures(child.output, "soak-figures", read, 5);
        const unsigned failed = reported ? static_cast<unsigned>(read[1]) : batch;
        if (failed && figures.failed == 0) {
            const size_t at = child.output.find("soak-failure ");
            figures.firstFailure = L"process " + std::to_wstring(figures.cycles / kSoakCyclesPerProcess + 1) + L": ";
            if (!reported)
                figures.firstFailure += child.failure.empty() ? L"it reported no figures" : child.failure;
            else if (at != std::string::npos)
                figures.firstFailure += std::wstring(child.output.begin() + static_cast<long>(at) + 13,
                                                     child.output.begin() + static_cast<long>(child.output.find('\n', at)));
        }
        figures.cycles += batch;
        figures.failed += failed;
        if (reported) {
            figures.handleGrowth = std::max(figures.handleGrowth, static_cast<long>(read[2]));
            figures.threadGrowth = std::max(figures.threadGrowth, static_cast<long>(read[3]));
            figures.privateMbGrowth = std::max(figures.privateMbGrowth, read[4]);
        }
        ++figures.processes;
    }
    return figures;
}

// Why a part run in a process of its own gave no figures: its "<part>-failure" line, else why the
// process did not end by itself.
std::wstring ChildFailure(const CChildFrameProcess::Result& child, const std::string& part)
{
    const std::string tag = part + "-failure ";
    const size_t at = child.output.find(tag);
    if (at == std::string::npos)
        return child.failure.empty() ? L"it reported no figures" : child.failure;
    const size_t end = child.output.find('\n', at);
    return std::wstring(child.output.begin() + static_cast<long>(at + tag.size()),
                        end == std::string::npos ? child.output.end() : child.output.begin() + static_cast<long>(end));
}

// One scale run in a process of its own.
std::wstring ScaleInProcess(unsigned count, ScaleFigures& figures)
{
    const CChildFrameProcess::Result child = CChildFrameProcess::Run(L"scale " + std::to_wstring(count), kChildBudgetMs);
    double read[12] = {};
    if (child.ended && child.exitCode == 0 && CChildFrameProcess::ReadFigures(child.output, "scale-figures", read, 12)) {
        figures.dtms = static_cast<unsigned>(read[0]);
        figures.cpuPerTransactionMs = read[1];
        figures.privateMbPerDtm = read[2];
        figures.threadsPerDtm = read[3];
        figures.stackMbPerDtm = read[4];
        figures.heapMbPerDtm = read[5];
        figures.residentMbPerDtm = read[6];
        figures.idleCpuMsPerDtmS = read[7];
        figures.frameThreadMs = read[8];
        figures.dtmThreadsMs = read[9];
        figures.earlierThreadsMs = read[10];
        figures.serverMs = read[11];
        return L"";
    }
    return ChildFailure(child, "scale");
}

struct SignatureFigures {
    double rows = 0;
    double fileMb = 0;
    double readMs = 0;       // the reader's ReadRecord alone
    double loadMs = 0;       // Load From File up to the graph's window: the record read and drawn into the graph
    double heldMb = 0;       // what the read record's columns hold
    double peakPrivateMb = 0; // the process's private bytes at their highest during the load, above before it
};

// One PST record of that many rows a curve, written as the graph dialog saves it, then read as
// Load From File reads it.
std::wstring MeasureSignatureFile(unsigned rows, SignatureFigures& figures)
{
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"bench-signature-" + std::to_wstring(::GetCurrentProcessId()) + L".dgn";
    ::DeleteFileW(path.c_str());
    {
        std::vector<float> positions(rows), pressures(rows);
        for (unsigned i = 0; i < rows; ++i) {
            positions[i] = 100.0f * static_cast<float>(i) / static_cast<float>(rows);
            pressures[i] = 20.0f + 40.0f * static_cast<float>(i) / static_cast<float>(rows);
        }
        CVelkUrxDataFileSvr writer;
        writer.SetFilePath(path.c_str());
        writer.OpenFile(CVelkUrxDataFileSvr::OpenMode::Save);
        writer.WriteFileId();
        CVelkUrxDataFileSvr::RecordValues values = {1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 6,
                                                    static_cast<int>(rows), static_cast<int>(rows)};
        if (writer.WriteRecord(0, L"BENCH", values, positions, pressures, positions, pressures) != 0)
            return L"the record was not written";
    }
    std::vector<_bstr_t> types, stamps, ids, tags;
    {
        CVelkUrxDataFileSvr lister;
        lister.SetFilePath(path.c_str());
        lister.OpenFile(CVelkUrxDataFileSvr::OpenMode::Load);
        lister.ListRecords(types, stamps, ids, tags);
    }
    if (types.size() != 1)
        return L"the record was not listed";
    WIN32_FILE_ATTRIBUTE_DATA attributes = {};
    ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes);
    figures.rows = rows;
    figures.fileMb = (static_cast<double>(attributes.nFileSizeHigh) * 4294967296.0 + attributes.nFileSizeLow) / (1024.0 * 1024.0);
    {
        CVelkUrxDataFileSvr reader;
        reader.SetFilePath(path.c_str());
        reader.OpenFile(CVelkUrxDataFileSvr::OpenMode::Load);
        CSampleColumn exhaustPressures, exhaustPositions, fillPressures, fillPositions;
        std::vector<long> values;
        const double start = CProcessMeter::ClockMs();
        reader.ReadRecord(tags[0], ids[0], types[0], stamps[0], exhaustPressures, exhaustPositions, fillPressures,
                          fillPositions, values);
        figures.readMs = CProcessMeter::ClockMs() - start;
        figures.heldMb = (exhaustPressures.StorageBytes() + exhaustPositions.StorageBytes() +
                          fillPressures.StorageBytes() + fillPositions.StorageBytes()) / (1024.0 * 1024.0);
        if (fillPositions.size() != rows || exhaustPressures.size() != rows)
            return L"the record read back short";
    }
    const double before = CProcessMeter::Now().privateMb;
    std::atomic<bool> loading{true};
    double peak = before;
    std::thread sampler([&] {
        while (loading) {
            peak = std::max(peak, CProcessMeter::Now().privateMb);
            ::Sleep(20);
        }
    });
    const double start = CProcessMeter::ClockMs();
    _bstr_t refusal;
    std::unique_ptr<CDiagGraph> graph;
    try {
        graph = BuildFileRecordGraph(nullptr, path.c_str(), tags[0], ids[0], stamps[0], types[0], refusal);
    } catch (const std::exception&) {
    }
    figures.loadMs = CProcessMeter::ClockMs() - start;
    loading = false;
    sampler.join();
    figures.peakPrivateMb = std::max(peak, CProcessMeter::Now().privateMb) - before;
    ::DeleteFileW(path.c_str());
    if (!graph || graph->FillPoints() != rows || graph->ExhaustPoints() != rows)
        return L"the graph did not get every sample";
    return L"";
}

constexpr unsigned kSignatureRows = 1000000;

// The signature file's figures in a process of its own, so that the peak is its own.
std::wstring SignatureInProcess(SignatureFigures& figures)
{
    const CChildFrameProcess::Result child = CChildFrameProcess::Run(L"signature " + std::to_wstring(kSignatureRows), kChildBudgetMs);
    double read[6] = {};
    if (child.ended && child.exitCode == 0 && CChildFrameProcess::ReadFigures(child.output, "signature-figures", read, 6)) {
        figures = {read[0], read[1], read[2], read[3], read[4], read[5]};
        return L"";
    }
    return ChildFailure(child, "signature");
}

const char* Met(bool met) { return met ? "met" : "MISSED"; }

} // namespace

int RunBenchmark(int argc, wchar_t** argv)
{
    unsigned soakCycles = 1000;
    for (int i = 2; i < argc; ++i) {
        if (wcscmp(argv[i], L"--soak") == 0 && i + 1 < argc) {
            soakCycles = static_cast<unsigned>(wcstoul(argv[++i], nullptr, 10));
        } else {
            std::fprintf(stderr, "usage: FdtTestFrame bench [--soak N]\n");
            return 2;
        }
    }
    auto fail = [](const char* what, const std::wstring& failure) {
        std::fprintf(stderr, "bench: %s failed at %ls\n", what, failure.c_str());
        return 1;
    };
    auto phase = [](const char* what) {
        std::fprintf(stderr, "bench: %s\n", what);
        std::fflush(stderr);
    };
    // Create to configured and to online, going offline and release, over sessions after a
    // warm-up one.
    phase("sessions");
    std::vector<double> configured, online, offline, released;
    for (int i = 0; i < 21; ++i) {
        SessionTimes times;
        const std::wstring failure = CFrameBenchmark::Session(&times);
        if (!failure.empty())
            return fail("a session", failure);
        if (i > 0) {
            configured.push_back(times.createToConfigured);
            online.push_back(times.createToOnline);
            offline.push_back(times.offline);
            released.push_back(times.release);
        }
    }
    // What the platform holds resident for a thread of its own, apart from what the thread does:
    // the share of the DTMs' resident memory that comes with their number of threads.
    phase("idle threads");
    const double wineThreadMb = CProcessMeter::ResidentMbPerIdleThread(kIdleThreadsMeasured);
    phase("polling");
    PollFigures poll;
    std::wstring failure = MeasurePolling(2000, poll);
    if (!failure.empty())
        return fail("polling", failure);
    phase("upload at HART speed");
    UploadFigures upload;
    failure = MeasureUpload(upload);
    if (!failure.empty())
        return fail("the upload with wire timing", failure);
    phase("soak");
    const SoakFigures soak = SoakInProcesses(soakCycles);
    ScaleFigures scale[3];
    // A scale run that fails is reported with the rest, not instead of it; so is one that hangs.
    std::wstring scaleFailure;
    for (int i = 0; i < 3 && scaleFailure.empty(); ++i) {
        phase(("scale " + std::to_string(kScaleCounts[i])).c_str());
        failure = ScaleInProcess(kScaleCounts[i], scale[i]);
        if (!failure.empty())
            scaleFailure = L"scale " + std::to_wstring(kScaleCounts[i]) + L": " + failure;
    }
    phase("signature file");
    SignatureFigures signature;
    const std::wstring signatureFailure = SignatureInProcess(signature);
    {
        const double cpuRatio = poll.wirePerTransactionMs ? poll.cpuPerTransactionMs / poll.wirePerTransactionMs : 0;
        const double uploadRatio = upload.wireMs ? upload.elapsedMs / upload.wireMs : 0;
        const double createToOnline = Median(online);
        const double createToConfigured = Median(configured);
        const double releaseMs = Median(released);
        const double offlineMs = Median(offline);
        const double scaleRatio = scale[0].cpuPerTransactionMs ? scale[2].cpuPerTransactionMs / scale[0].cpuPerTransactionMs : 0;
        const ScaleFigures& largest = scale[2];
        const long handleBound = SoakHandleBound(std::min(kSoakCyclesPerProcess, soak.cycles));
        const bool soakHeld = soak.failed == 0 && soak.handleGrowth <= handleBound &&
                              soak.threadGrowth <= kSoakThreadBound && soak.privateMbGrowth <= kSoakPrivateMbBound;
        const bool met[] = {cpuRatio < 0.01,
                            uploadRatio <= 1.02,
                            upload.commands == 18,
                            poll.notifyP99 < 50,
                            createToOnline < 200,
                            releaseMs < 200,
                            scaleFailure.empty() && scaleRatio <= 1.2 && scaleRatio >= 0.8,
                            largest.residentMbPerDtm <= 4,
                            largest.threadsPerDtm <= 8,
                            soakHeld,
                            signatureFailure.empty() && signature.loadMs < 10000,
                            signatureFailure.empty() && signature.peakPrivateMb <= 4 * signature.fileMb};

        const ProcessFigures end = CProcessMeter::Now();
        std::printf("%-40s %-22s %-12s %s\n", "figure", "measured", "target", "");
        std::printf("%-40s %-22.3f %-12s %s\n", "cpu per poll transaction / wire (%)", cpuRatio * 100, "< 1 %", Met(met[0]));
        std::printf("%-40s %.3f ms cpu, %.1f ms wire (%u transactions)\n", "  per transaction", poll.cpuPerTransactionMs,
                    poll.wirePerTransactionMs, 2000u);
        std::printf("%-40s %-22.4f %-12s %s\n", "upload elapsed / wire time", uploadRatio, "<= 1.02", Met(met[1]));
        std::printf("%-40s %.0f ms elapsed, %.0f ms wire\n", "  upload (busy check and its commands)", upload.elapsedMs,
                    upload.wireMs);
        std::printf("%-40s %.0f ms between answers and requests (median %.1f), %.0f ms to the report\n",
                    "  of the rest", upload.betweenMs, upload.betweenMedianMs, upload.tailMs);
        std::printf("%-40s %-22zu %-12s %s\n", "upload commands", upload.commands, "18", Met(met[2]));
        std::printf("%-40s %-22s %-12s %s\n", "notification p50 / p99 (ms)",
                    (std::to_string(poll.notifyP50).substr(0, 6) + " / " + std::to_string(poll.notifyP99).substr(0, 6)).c_str(),
                    "p99 < 50 ms", Met(met[3]));
        std::printf("%-40s %zu poll reports\n", "  notices measured", poll.notices);
        std::printf("%-40s %-22.1f %-12s %s\n", "create to online (ms, median)", createToOnline, "< 200 ms", Met(met[4]));
        std::printf("%-40s %-22.1f %-12s %s\n", "  of it create to configured (ms)", createToConfigured, "-", "");
        std::printf("%-40s %-22.1f %-12s %s\n", "release to destroyed (ms, median)", releaseMs, "< 200 ms", Met(met[5]));
        std::printf("%-40s %-22.1f %-12s %s\n", "  going offline before it (ms, median)", offlineMs, "-", "");
        for (const ScaleFigures& s : scale)
            std::printf("  %2u DTMs online: %.3f ms cpu per transaction, %.2f MB resident, %.2f MB private (%.2f of it "
                        "thread stacks, %.2f in heaps) and %.1f threads per DTM; offline %.3f ms cpu a second per DTM\n",
                        s.dtms, s.cpuPerTransactionMs, s.residentMbPerDtm, s.privateMbPerDtm, s.stackMbPerDtm,
                        s.heapMbPerDtm, s.threadsPerDtm, s.idleCpuMsPerDtmS);
        for (const ScaleFigures& s : scale)
            std::printf("  %2u DTMs, cpu per transaction by thread: frame's thread %.3f ms, DTMs' threads %.3f ms, "
                        "threads there before %.3f ms; Wine's server %s ms\n",
                        s.dtms, s.frameThreadMs, s.dtmThreadsMs, s.earlierThreadsMs,
                        s.serverMs < 0 ? "not measured" : std::to_string(s.serverMs).substr(0, 5).c_str());
        if (!scaleFailure.empty())
            std::printf("  scale run FAILED: %ls\n", scaleFailure.c_str());
        std::printf("  50 DTMs in one process: not under Wine, whose RPC server serves about 62 apartments that\n"
                    "  marshalled in a process's life and whose COM stops serving the frame's thread at about 29\n"
                    "  DTMs online; %u is the largest run here\n",
                    kScaleCounts[2]);
        const std::string largestLabel = " (" + std::to_string(kScaleCounts[2]) + ")";
        std::printf("%-40s %-22.3f %-12s %s\n", ("cpu per transaction," + largestLabel + " against 1 DTM").c_str(),
                    scaleRatio, "within 20 %", Met(met[6]));
        std::printf("%-40s %-22.2f %-12s %s\n", ("resident MB per online DTM" + largestLabel).c_str(),
                    largest.residentMbPerDtm, "<= 4 MB", Met(met[7]));
        std::printf("%-40s %s\n", "  as the machine holds it",
                    "the working set, which Wine takes from the kernel's resident set of the process");
        std::printf("%-40s %.2f MB Wine's own for its %.1f threads (%.2f MB resident a thread that only waits), "
                    "%.2f MB the rest\n",
                    "  of it", wineThreadMb * largest.threadsPerDtm, largest.threadsPerDtm, wineThreadMb,
                    largest.residentMbPerDtm - wineThreadMb * largest.threadsPerDtm);
        std::printf("%-40s %-22.2f %-12s %s\n", ("private MB per online DTM" + largestLabel).c_str(),
                    largest.privateMbPerDtm, "-", "");
        std::printf("%-40s %.2f MB thread stacks (Wine commits them whole), %.2f MB in heaps (DTM, its control, "
                    "the frame's objects and device for it), %.2f MB the rest\n",
                    "  of it", largest.stackMbPerDtm, largest.heapMbPerDtm,
                    largest.privateMbPerDtm - largest.stackMbPerDtm - largest.heapMbPerDtm);
        std::printf("%-40s %-22.1f %-12s %s\n", ("threads per online DTM" + largestLabel).c_str(), largest.threadsPerDtm,
                    "<= 8", Met(met[8]));
        std::printf("%-40s %-22u %-12s %u frame processes of up to %u cycles (the same limit)\n",
                    "soak cycles (online sessions)", soak.cycles, "1000", soak.processes, kSoakCyclesPerProcess);
        std::printf("%-40s %-22u %-12s %ls\n", "soak failed cycles", soak.failed, "0", soak.firstFailure.c_str());
        std::printf("%-40s %-22ld %-12ld %s\n", "soak handle growth (largest of a process)", soak.handleGrowth,
                    handleBound, "(2 a session are Wine's apartment endpoints)");
        std::printf("%-40s %-22ld %-12ld %s\n", "soak thread growth", soak.threadGrowth, kSoakThreadBound, "");
        std::printf("%-40s %-22.2f %-12.1f %s\n", "soak private MB growth", soak.privateMbGrowth, kSoakPrivateMbBound,
                    soakHeld ? "soak held" : "SOAK FAILED");
        std::printf("%-40s %-22.2f %-12s %s\n", "signature file load, 10^6 rows (s)", signature.loadMs / 1000, "< 10 s",
                    Met(met[10]));
        std::printf("%-40s %.0f rows a curve, %.1f MB file; the reader alone %.2f s\n", "  of it", signature.rows,
                    signature.fileMb, signature.readMs / 1000);
        std::printf("%-40s %-22.2f %-12s %s\n", "signature file peak private MB / file MB",
                    signature.fileMb ? signature.peakPrivateMb / signature.fileMb : 0, "<= 4", Met(met[11]));
        std::printf("%-40s %.1f MB peak above before the load; the read record's columns hold %.1f MB\n", "  of it",
                    signature.peakPrivateMb, signature.heldMb);
        if (!signatureFailure.empty())
            std::printf("  signature file FAILED: %ls\n", signatureFailure.c_str());
        std::printf("%-40s %lu handles, %lu threads, %.1f MB private\n", "benchmark's frame process at the end",
                    end.handles, end.threads, end.privateMb);
        std::printf("{\"cpu_per_transaction_ratio\": %.5f, \"upload_wire_ratio\": %.4f, \"upload_commands\": %zu, "
                    "\"notify_p50_ms\": %.2f, \"notify_p99_ms\": %.2f, \"create_to_online_ms\": %.1f, "
                    "\"create_to_configured_ms\": %.1f, \"release_ms\": %.1f, \"offline_ms\": %.1f, "
                    "\"cpu_scale_50_vs_1\": null, \"cpu_scale_largest_vs_1\": %.3f, \"scale_largest_dtms\": %u, "
                    "\"private_mb_per_dtm\": %.2f, \"resident_mb_per_dtm\": %.2f, \"resident_mb_per_idle_thread\": %.3f, "
                    "\"idle_cpu_ms_per_dtm_s\": %.3f, "
                    "\"stack_mb_per_dtm\": %.2f, \"heap_mb_per_dtm\": %.2f, \"threads_per_dtm\": %.1f, \"soak_processes\": %u, "
                    "\"soak_cycles\": %u, \"soak_failed\": %u, \"soak_handle_growth\": %ld, \"soak_thread_growth\": %ld, "
                    "\"soak_private_mb_growth\": %.2f, \"soak_kind\": \"online\", \"signature_rows\": %.0f, "
                    "\"signature_file_mb\": %.2f, \"signature_load_ms\": %.0f, \"signature_read_ms\": %.0f, "
                    "\"signature_peak_private_mb\": %.2f, \"signature_held_mb\": %.2f}\n",
                    cpuRatio, uploadRatio, upload.commands, poll.notifyP50, poll.notifyP99, createToOnline,
                    createToConfigured, releaseMs, offlineMs, scaleRatio, largest.dtms, largest.privateMbPerDtm,
                    largest.residentMbPerDtm, wineThreadMb, largest.idleCpuMsPerDtmS, largest.stackMbPerDtm, largest.heapMbPerDtm, largest.threadsPerDtm, soak.processes, soak.cycles, soak.failed, soak.handleGrowth, soak.threadGrowth, soak.privateMbGrowth, signature.rows, signature.fileMb, signature.loadMs, signature.readMs, signature.peakPrivateMb, signature.heldMb);
        for (bool m : met) {
            if (!m)
                return 1;
        }
        return 0;
    }
}

int RunBenchmarkPart(int argc, wchar_t** argv)
{
    const unsigned count = argc >= 3 ? static_cast<unsigned>(wcstoul(argv[2], nullptr, 10)) : 0;
    if (count && wcscmp(argv[1], L"soak") == 0) {
        const SoakFigures soak = CFrameBenchmark::Soak(count);
        std::printf("soak-figures %u %u %ld %ld %.3f\n", soak.cycles, soak.failed, soak.handleGrowth, soak.threadGrowth,
                    soak.privateMbGrowth);
        if (soak.failed)
            std::printf("soak-failure %ls\n", soak.firstFailure.c_str());
        return 0;
    }
    if (count && wcscmp(argv[1], L"scale") == 0) {
        ScaleFigures figures;
        const std::wstring failure = MeasureScale(count, 2000, figures);
        if (!failure.empty()) {
            std::printf("scale-failure %ls\n", failure.c_str());
            return 1;
        }
        std::printf("scale-figures %u %.4f %.3f %.2f %.3f %.3f %.3f %.4f %.4f %.4f %.4f %.4f\n", figures.dtms,
                    figures.cpuPerTransactionMs, figures.privateMbPerDtm, figures.threadsPerDtm, figures.stackMbPerDtm,
                    figures.heapMbPerDtm, figures.residentMbPerDtm, figures.idleCpuMsPerDtmS, figures.frameThreadMs,
                    figures.dtmThreadsMs, figures.earlierThreadsMs, figures.serverMs);
        return 0;
    }
    if (count && wcscmp(argv[1], L"signature") == 0) {
        SignatureFigures figures;
        const std::wstring failure = MeasureSignatureFile(count, figures);
        if (!failure.empty()) {
            std::printf("signature-failure %ls\n", failure.c_str());
            return 1;
        }
        std::printf("signature-figures %.0f %.3f %.1f %.1f %.3f %.3f\n", figures.rows, figures.fileMb, figures.readMs,
                    figures.loadMs, figures.heldMb, figures.peakPrivateMb);
        return 0;
    }
    std::fprintf(stderr, "usage: FdtTestFrame soak N | scale N | signature N\n");
    return 2;
}

} // namespace frame
