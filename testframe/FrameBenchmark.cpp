#include "FrameBenchmark.h"

#include <comdef.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "FrameDocuments.h"
#include "TestFrame.h"

namespace frame {

namespace {

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

std::wstring CFrameBenchmark::Session(double* createMs, double* releaseMs)
{
    CTestFrame frameApp;
    const double start = CProcessMeter::ClockMs();
    if (FAILED(frameApp.CreateDtm()))
        return L"create";
    IDtm* dtm = frameApp.Dtm();
    CComPtr<IPersistStreamInit> persist;
    persist.QueryFrom(dtm);
    if (!persist || persist->InitNew() != S_OK)
        return L"IPersistStreamInit::InitNew";
    VARIANT_BOOL result = VARIANT_FALSE;
    if (dtm->Environment(_bstr_t(L"BENCH"), frameApp.ContainerInterface(), &result) != S_OK || !result)
        return L"Environment";
    if (dtm->InitNew(_bstr_t(kDeviceTypeDocument), &result) != S_OK || !result)
        return L"InitNew";
    if (dtm->Config(_bstr_t(UserDocument(L"planningEngineer").c_str()), &result) != S_OK || !result)
        return L"Config";
    const double configured = CProcessMeter::ClockMs();
    CComPtr<IStream> stream;
    CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
    if (persist->Save(stream, TRUE) != S_OK)
        return L"Save";
    persist.Release();

    const double releasing = CProcessMeter::ClockMs();
    if (dtm->PrepareToRelease(&result) != S_OK || !result)
        return L"PrepareToRelease";
    CFrameCallLog& log = frameApp.Container().Log();
    if (!frameApp.PumpUntil(30000, [&] { return log.CountOf(L"IDtmEvents::OnPreparedToRelease") > 0; }))
        return L"OnPreparedToRelease";
    frameApp.ReleaseDtm();
    CTestFrame::PumpPending();
    if (createMs)
        *createMs = configured - start;
    if (releaseMs)
        *releaseMs = CProcessMeter::ClockMs() - releasing;
    return L"";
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
    // Create to configured and release to destroyed, over sessions after a warm-up one.
    std::vector<double> creates, releases;
    for (int i = 0; i < 21; ++i) {
        double createMs = 0, releaseMs = 0;
        const std::wstring failure = CFrameBenchmark::Session(&createMs, &releaseMs);
        if (!failure.empty()) {
            std::fprintf(stderr, "bench: a session failed at %ls\n", failure.c_str());
            return 1;
        }
        if (i > 0) {
            creates.push_back(createMs);
            releases.push_back(releaseMs);
        }
    }
    const SoakFigures soak = CFrameBenchmark::Soak(soakCycles);
    const double createMs = Median(creates);
    const double releaseMs = Median(releases);
    const bool soakHeld = soak.failed == 0 && soak.handleGrowth <= kSoakHandleBound &&
                          soak.threadGrowth <= kSoakThreadBound && soak.privateMbGrowth <= kSoakPrivateMbBound;

    const ProcessFigures end = CProcessMeter::Now();
    const char* const needsOnline = "missing: needs going online and polling";
    const char* const needsUpload = "missing: needs the upload";
    std::printf("%-34s %-14s %-10s %s\n", "figure", "measured", "target", "");
    std::printf("%-34s %-14s %-10s %s\n", "cpu per poll transaction / wire", "-", "< 1 %", needsOnline);
    std::printf("%-34s %-14s %-10s %s\n", "upload elapsed / wire time", "-", "<= 1.02", needsUpload);
    std::printf("%-34s %-14s %-10s %s\n", "upload commands", "-", "18", needsUpload);
    std::printf("%-34s %-14s %-10s %s\n", "notification p50 / p99", "-", "p99 < 50 ms", needsOnline);
    std::printf("%-34s %-14.1f %-10s %s\n", "create to configured (ms, median)", createMs, "-",
                "create to online: missing, needs going online");
    std::printf("%-34s %-14.1f %-10s %s\n", "release to destroyed (ms, median)", releaseMs, "< 200 ms",
                releaseMs < 200 ? "met" : "MISSED");
    std::printf("%-34s %-14s %-10s %s\n", "scale 1/10/50: cpu, MB, threads", "-", "flat, 4 MB, 8", needsOnline);
    std::printf("%-34s %-14u %-10s %s\n", "soak cycles (offline sessions)", soak.cycles, "1000", "");
    std::printf("%-34s %-14u %-10s %ls\n", "soak failed cycles", soak.failed, "0", soak.firstFailure.c_str());
    std::printf("%-34s %-14ld %-10ld %s\n", "soak handle growth", soak.handleGrowth, kSoakHandleBound, "");
    std::printf("%-34s %-14ld %-10ld %s\n", "soak thread growth", soak.threadGrowth, kSoakThreadBound, "");
    std::printf("%-34s %-14.2f %-10.1f %s\n", "soak private MB growth", soak.privateMbGrowth, kSoakPrivateMbBound,
                soakHeld ? "soak held" : "SOAK FAILED");
    std::printf("%-34s %lu handles, %lu threads, %.1f MB private\n", "frame process after the soak", end.handles,
                end.threads, end.privateMb);
    std::printf("{\"cpu_per_transaction_ratio\": null, \"upload_wire_ratio\": null, \"upload_commands\": null, "
                "\"notify_p50_ms\": null, \"notify_p99_ms\": null, \"create_to_online_ms\": null, "
                "\"create_to_configured_ms\": %.1f, \"release_ms\": %.1f, \"cpu_scale_50_vs_1\": null, "
                "\"private_mb_per_dtm\": null, \"threads_per_dtm\": null, \"soak_cycles\": %u, \"soak_failed\": %u, "
                "\"soak_handle_growth\": %ld, \"soak_thread_growth\": %ld, \"soak_private_mb_growth\": %.2f, "
                "\"soak_kind\": \"offline\", \"missing\": [\"cpu_per_transaction_ratio\", \"upload_wire_ratio\", "
                "\"upload_commands\", \"notify_p50_ms\", \"notify_p99_ms\", \"create_to_online_ms\", "
                "\"cpu_scale_50_vs_1\", \"private_mb_per_dtm\", \"threads_per_dtm\"]}\n",
                createMs, releaseMs, soak.cycles, soak.failed, soak.handleGrowth, soak.threadGrowth,
                soak.privateMbGrowth);
    return soakHeld && releaseMs < 200 ? 0 : 1;
}

} // namespace frame
