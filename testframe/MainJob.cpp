#include "MainJob.h"

#include <comdef.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ControlScreenshots.h"
#include "FrameDocuments.h"
#include "OnlineDtm.h"
#include "TestFrame.h"
#include "foundation/ScopeGuard.h"
#include "simulator/SimulatedDevice.h"

namespace frame {

namespace {

struct Shown {
    long id;
    const char* label;
};
// The main parameters, as the table shows them.
const Shown kMainParameters[] = {
    {1001, "tag"}, {1002, "descriptor"}, {3001, "message"}, {4000, "date"}, {1004, "final assembly number"},
    {1000, "mode (0 setup, 3 normal)"}, {3000, "air action (1: air to open)"}, {4003, "pressure unit"},
    {8000, "PID P"}, {8001, "PID I"}, {8002, "PID D"}, {16000, "PST travel"}, {16001, "PST minimum pressure"},
    {16002, "PST time"}, {12000, "current faults"},
};
// What going online tells of the device.
const Shown kIdentity[] = {{1001, "tag"}, {1002, "descriptor"}, {1003, "device id"}, {1004, "final assembly number"}};
// What the partial stroke test brings.
const Shown kPstResults[] = {
    {16022, "result (0: passed)"}, {16023, "friction"}, {16024, "lower spring range"},
    {16025, "upper spring range"}, {16026, "breakaway pressure"}, {16027, "droop"},
    {16028, "exhaust rate (per s)"}, {16029, "fill rate (per s)"},
};

// Find stops, which the device keeps running for these polls unless it is cancelled.
constexpr uint8_t kFindStopsCommand = 180;
constexpr int kFindStopsBusyPolls = 100000;
constexpr long kDescriptorToWrite = 1007;
constexpr long kDescriptor = 1002;
constexpr long kPidP = 8000;
constexpr long kRequestedMode = 1005;
constexpr long kFillCurve = 16037;
constexpr long kExhaustCurve = 16038;
const wchar_t kNewDescriptor[] = L"MAIN JOB";
const wchar_t kNewPidP[] = L"120";

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string Narrow(const std::wstring& text)
{
    std::string narrow;
    for (wchar_t c : text)
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    return narrow;
}

void Require(bool ok, const std::string& step)
{
    if (!ok)
        throw Failure(step);
}

void RequireDone(const std::wstring& failure, const char* step)
{
    if (!failure.empty())
        throw Failure(std::string(step) + ": " + Narrow(failure));
}

// By reference: the result is read after the call, whatever the order of evaluation.
void RequireTrue(HRESULT hr, const VARIANT_BOOL& result, const std::string& step)
{
    char text[32];
    std::snprintf(text, sizeof(text), " (0x%08lX)", static_cast<unsigned long>(hr));
    Require(hr == S_OK && result == VARIANT_TRUE, step + (hr == S_OK ? " answered false" : text));
}

size_t CurvePoints(const std::wstring& curve)
{
    return static_cast<size_t>(std::count(curve.begin(), curve.end(), L'@')) / 2;
}

class CJob {
public:
    bool fdt12 = false;
    bool wireTiming = false;
    std::wstring project = L"project.dtm";
    std::wstring screenshots;  // the folder for the controls' pictures; none without
    std::wstring view;         // the one view pictured, shown first after its control opens; all without

    void Run();

    // The job's steps; each prints what it did and throws on a failure.

    void StartFirstDtm()
    {
        m_frame.reset(new CTestFrame);
        Start(*m_frame, L"TAV-1");
        m_session.reset(new COnlineSession(*m_frame, m_device));
        RequireDone(m_session->OpenControl(), "opening the DTM's control");
    }

    void Screenshots()
    {
        if (screenshots.empty())
            return;
        std::printf("screenshots of the controls in %ls:\n", screenshots.c_str());
        // While the Trend records, the input signal ramps from half to three quarters and the
        // valve follows it some seconds behind, its actuator pressure with it: three curves
        // apart. The device is as it was after.
        const sim::DeviceImage before = m_device->Image();
        TrendChart trend;
        const TrendSampleVisitor moveValve = [&](const TrendChart& chart) {
            trend = chart;
            const float ramp = 25.0f / kTrendPictureSeconds;  // percent a second
            const float signal = 50.0f + ramp * std::min(chart.seconds, kTrendPictureSeconds);
            const float position = 50.0f + ramp * std::max(0.0f, std::min(chart.seconds, kTrendPictureSeconds) - 5.0f);
            m_device->Edit([&](sim::DeviceImage& image) {
                image.loopCurrent = 4.0f + signal * 0.16f;
                image.pvValue = position;
                image.svValue = before.svValue + 0.4f * (position - 50.0f);
            });
        };
        if (!view.empty()) {
            std::printf("  %ls\n", SaveViewScreenshot(*m_frame, L"TAV-1", screenshots, view, moveValve).c_str());
        } else {
            for (const std::wstring& file : SaveControlScreenshots(*m_frame, L"TAV-1", screenshots, moveValve))
                std::printf("  %ls\n", file.c_str());
        }
        m_device->Edit([&](sim::DeviceImage& image) {
            image.loopCurrent = before.loopCurrent;
            image.pvValue = before.pvValue;
            image.svValue = before.svValue;
        });
        if (trend.Fewest())
            std::printf("trend: %ld samples over %.0f s in each of its three curves when pictured\n", trend.Fewest(),
                        trend.seconds);
    }

    void GoOnline()
    {
        RequireDone(m_session->GoOnline(), "going online");
        std::printf("SetCommunication: the frame's HART channel; online, device identified:\n");
        for (const Shown& row : kIdentity)
            std::printf("  %-28s %ls\n", row.label, m_session->Item(row.id).c_str());
    }

    void Upload()
    {
        RequireDone(m_session->Transfer(true, Timeout(), ProgressBar("upload")), "the upload");
        EndProgressBar();
        std::printf("uploaded: %ls %ls, software revision %ls\n", m_session->Item(14000).c_str(),
                    m_session->Item(14001).c_str(), m_session->Item(14006).c_str());
        m_uploaded = PrintParameters("parameters");
    }

    void PartialStrokeTest()
    {
        std::printf("partial stroke test: running\n");
        const LONG report = m_session->Operation(DeviceOperation::kPartialStrokeTest, Timeout());
        Require(report == DeviceNotice::NoticeOf(DeviceOperation::kPartialStrokeTest),
                "the partial stroke test ended with " + std::to_string(report) + " " +
                    Narrow(LastError()));
        std::printf("partial stroke test: passed\n");
        for (const Shown& row : kPstResults)
            std::printf("  %-28s %ls\n", row.label, m_session->Item(row.id).c_str());
        std::printf("  curves: %zu samples in the exhaust curve, %zu in the fill curve (pressure and position each)\n",
                    CurvePoints(m_session->Item(kExhaustCurve)), CurvePoints(m_session->Item(kFillCurve)));
    }

    void ChangeAndDownload()
    {
        Require(m_session->SetItem(kDescriptorToWrite, kNewDescriptor), "changing the descriptor");
        Require(m_session->SetItem(kPidP, kNewPidP), "changing PID P");
        std::printf("changed: descriptor \"%ls\", PID P %ls\n", kNewDescriptor, kNewPidP);
        ChangeMode(sim::kModeSetup, "setup");
        RequireDone(m_session->Transfer(false, Timeout(), ProgressBar("download")), "the download");
        EndProgressBar();
        SetupModeScreenshots();
        ChangeMode(sim::kModeNormal, "normal");
        RequireDone(m_session->Transfer(true, Timeout(), ProgressBar("upload again")), "the upload after the download");
        EndProgressBar();
        m_uploaded = PrintParameters("uploaded again");
        std::wstring descriptor = m_session->Item(kDescriptor);
        descriptor.erase(descriptor.find_last_not_of(L' ') + 1);
        Require(descriptor == kNewDescriptor && m_session->Item(kPidP) == kNewPidP,
                "the device does not hold the downloaded values");
        std::printf("the device holds the downloaded descriptor and PID P\n");
    }

    // With screenshots, what only Setup mode shows: enabled pages, a procedure while it runs (the
    // device keeps find stops running until it is cancelled), the dialogs and message boxes.
    void SetupModeScreenshots()
    {
        if (screenshots.empty() || !view.empty())
            return;
        m_device->SetBusyPolls(kFindStopsCommand, kFindStopsBusyPolls);
        std::vector<std::wstring> pictures;
        {
            CScopeGuard idle([&] { m_device->SetBusyPolls(kFindStopsCommand, 0); });
            pictures = SaveSetupModeScreenshots(*m_frame, L"TAV-1", screenshots, Timeout());
        }
        std::printf("screenshots in Setup mode in %ls:\n", screenshots.c_str());
        for (const std::wstring& file : pictures)
            std::printf("  %ls\n", file.c_str());
    }

    void SaveProject()
    {
        CComPtr<IPersistStreamInit> persist;
        persist.QueryFrom(m_frame->Dtm());
        CComPtr<IStream> stream;
        Require(SUCCEEDED(SHCreateStreamOnFileEx(project.c_str(), STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE,
                                                 FILE_ATTRIBUTE_NORMAL, TRUE, nullptr, stream.put())),
                "creating the project file");
        Require(persist->Save(stream, TRUE) == S_OK, "IPersistStreamInit::Save");
        std::printf("IPersistStreamInit::Save: %ls\n", project.c_str());
    }

    // The signature of the run's PST, saved from its graph into a ".dgn" file beside the project.
    void SaveSignature()
    {
        const std::wstring file = SignatureFile();
        // The file holds this run's signature alone, as the project file holds this run's values.
        Require(::DeleteFileW(file.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND,
                "removing the last run's signature file " + Narrow(file));
        const std::vector<std::wstring> pictures = SavePstSignature(*m_frame, L"TAV-1", file, screenshots, Timeout());
        std::printf("PST signature saved from its graph: %ls\n", file.c_str());
        if (!pictures.empty())
            std::printf("screenshots of the PST pages and the graph in %ls:\n", screenshots.c_str());
        for (const std::wstring& picture : pictures)
            std::printf("  %ls\n", picture.c_str());
    }

    void GoOfflineAndRelease()
    {
        RequireDone(m_session->GoOffline(), "going offline");
        std::printf("offline: the communication released\n");
        if (!screenshots.empty() && view.empty())
            std::printf("screenshot while offline: %ls\n",
                        SaveViewScreenshot(*m_frame, L"TAV-1", screenshots, L"Offline", nullptr, L"Offline, while offline")
                            .c_str());
        m_session.reset();
        Release(*m_frame);
        m_frame.reset();
    }

    void LoadProject()
    {
        CTestFrame frameApp;
        Start(frameApp, L"TAV-1", true);
        const std::vector<std::wstring> loaded = PrintParameters(frameApp, "loaded offline from the project");
        Require(loaded == m_uploaded, "the loaded project holds other values than were saved");
        std::printf("the loaded project holds the saved values\n");
        Release(frameApp);
    }

private:
    DWORD Timeout() const { return wireTiming ? 300000 : 60000; }

    static std::wstring FullPath(const std::wstring& file)
    {
        wchar_t full[MAX_PATH] = {};
        const DWORD length = ::GetFullPathNameW(file.c_str(), MAX_PATH, full, nullptr);
        Require(length > 0 && length < MAX_PATH, "the full path of " + Narrow(file));
        return full;
    }

    // The project file's path (a full one) with the extension ".dgn" in place of its own.
    std::wstring SignatureFile() const
    {
        std::wstring file = project;
        const size_t name = file.find_last_of(L"\\/");
        const size_t dot = file.find_last_of(L'.');
        if (dot != std::wstring::npos && (name == std::wstring::npos || dot > name))
            file.erase(dot);
        return file + L".dgn";
    }

    std::wstring LastError() const
    {
        const std::vector<std::wstring> errors = m_session->ErrorMessages();
        return errors.empty() ? L"" : L"(\"" + errors.back() + L"\")";
    }

    void ChangeMode(unsigned mode, const char* name)
    {
        Require(m_session->SetItem(kRequestedMode, std::to_wstring(mode)), "requesting the mode");
        const LONG report = m_session->Operation(DeviceOperation::kChangeMode, Timeout());
        Require(report == DeviceNotice::NoticeOf(DeviceOperation::kChangeMode),
                std::string("changing to ") + name + " mode");
        std::printf("mode: %s\n", name);
    }

    // A console bar fed by the DTM's progress notices; a lower percent starts it again (the poll
    // before a transfer tells its own).
    std::function<void(short)> ProgressBar(const char* title)
    {
        m_steps.clear();
        return [this, title](short percent) {
            if (!m_steps.empty() && percent < m_steps.back())
                m_steps.clear();
            m_steps.push_back(percent);
            const int filled = std::max(0, std::min(20, percent / 5));
            std::printf("\r%-14s [%s%s] %3d %%", title, std::string(filled, '#').c_str(),
                        std::string(20 - filled, ' ').c_str(), percent);
            std::fflush(stdout);
        };
    }
    void EndProgressBar()
    {
        std::printf("\n  progress:");
        for (short percent : m_steps)
            std::printf(" %d", percent);
        std::printf("\n");
    }

    void Start(CTestFrame& frameApp, const wchar_t* tag, bool load = false)
    {
        const HRESULT hr = frameApp.CreateDtm();
        if (FAILED(hr)) {
            char text[160];
            std::snprintf(text, sizeof(text),
                          "the DTM could not be created (0x%08lX); run \"FdtTestFrame register\" first",
                          static_cast<unsigned long>(hr));
            throw Failure(text);
        }
        std::printf("created %ls\n", kDtmProgId);
        IDtm* dtm = frameApp.Dtm();
        CComPtr<IPersistStreamInit> persist;
        persist.QueryFrom(dtm);
        Require(persist != nullptr, "IPersistStreamInit");
        if (load) {
            CComPtr<IStream> stream;
            Require(SUCCEEDED(SHCreateStreamOnFileEx(project.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, 0, FALSE,
                                                     nullptr, stream.put())),
                    "opening the project file");
            Require(persist->Load(stream) == S_OK, "IPersistStreamInit::Load of the project");
            std::printf("IPersistStreamInit::Load: %ls\n", project.c_str());
        } else {
            Require(persist->InitNew() == S_OK, "IPersistStreamInit::InitNew");
        }
        VARIANT_BOOL result = VARIANT_FALSE;
        if (fdt12) {
            RequireTrue(dtm->Environment(_bstr_t(tag), frameApp.ContainerInterface(), &result), result, "Environment");
            std::printf("Environment (FDT 1.2): %ls\n", tag);
        } else {
            CComPtr<IDtm2> dtm2;
            dtm2.QueryFrom(dtm);
            Require(dtm2 != nullptr, "IDtm2");
            RequireTrue(dtm2->Environment2(_bstr_t(tag), frameApp.ContainerInterface(), _bstr_t(kFrameVersionDocument),
                                           &result),
                        result, "Environment2");
            std::printf("Environment2 (FDT 1.2.1): %ls\n", tag);
        }
        if (!load) {
            RequireTrue(dtm->InitNew(_bstr_t(kDeviceTypeDocument), &result), result, "InitNew");
            std::printf("InitNew: device type Tav II URX HART\n");
        }
        RequireTrue(dtm->Config(_bstr_t(UserDocument(L"planningEngineer").c_str()), &result), result, "Config");
    }

    static std::wstring Item(CTestFrame& frameApp, long id)
    {
        CComPtr<IDTMBaseServices> services;
        services.QueryFrom(frameApp.Dtm());
        Require(services != nullptr, "IDTMBaseServices");
        _variant_t value;
        Require(services->GetItem(_bstr_t(std::to_wstring(id).c_str()), &value) == S_OK, "reading a parameter");
        return V_VT(&value) == VT_BSTR ? std::wstring(V_BSTR(&value), SysStringLen(V_BSTR(&value))) : L"";
    }

    std::vector<std::wstring> PrintParameters(const char* title) { return PrintParameters(*m_frame, title); }
    static std::vector<std::wstring> PrintParameters(CTestFrame& frameApp, const char* title)
    {
        std::vector<std::wstring> values;
        std::printf("%s:\n", title);
        for (const Shown& row : kMainParameters) {
            values.push_back(Item(frameApp, row.id));
            std::printf("  %-28s %ls\n", row.label, values.back().c_str());
        }
        return values;
    }

    static void Release(CTestFrame& frameApp)
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        RequireTrue(frameApp.Dtm()->PrepareToRelease(&result), result, "PrepareToRelease");
        CFrameCallLog& log = frameApp.Container().Log();
        Require(frameApp.PumpUntil(30000, [&] { return log.CountOf(L"IDtmEvents::OnPreparedToRelease") > 0; }),
                "the DTM did not tell OnPreparedToRelease");
        frameApp.ReleaseDtm();
        CTestFrame::PumpPending();
        std::printf("released\n");
    }

    std::shared_ptr<sim::CSimulatedDevice> m_device;
    std::unique_ptr<CTestFrame> m_frame;
    std::unique_ptr<COnlineSession> m_session;
    std::vector<std::wstring> m_uploaded;
    std::vector<short> m_steps;
};

// The steps in order, one line each.
void (CJob::*const kSteps[])() = {
    &CJob::StartFirstDtm,
    &CJob::GoOnline,
    &CJob::Upload,
    &CJob::Screenshots,
    &CJob::PartialStrokeTest,
    &CJob::ChangeAndDownload,
    &CJob::SaveProject,
    &CJob::SaveSignature,
    &CJob::GoOfflineAndRelease,
    &CJob::LoadProject,
};

void CJob::Run()
{
    const DWORD start = GetTickCount();
    // The project's path is taken from the folder the job was started in, whatever the DTM or a
    // dialog of its screens does with the process's current directory afterwards.
    project = FullPath(project);
    m_device = std::make_shared<sim::CSimulatedDevice>();
    m_device->SetWireTiming(wireTiming);
    PreparePositioner(*m_device);
    // The test keeps the device busy for two polls of its monitored wait.
    m_device->SetBusyPolls(190, 2);
    for (auto step : kSteps)
        (this->*step)();
    std::printf("summary: %zu HART transactions, %.1f s wire time, %.1f s in all\n", m_device->Received().size(),
                m_device->TotalWireTimeMs() / 1000.0, (GetTickCount() - start) / 1000.0);
}

} // namespace

int RunMainJob(int argc, wchar_t** argv)
{
    CJob job;
    for (int i = 2; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--fdt" && i + 1 < argc && wcscmp(argv[i + 1], L"1.2") == 0) {
            job.fdt12 = true;
            ++i;
        } else if (arg == L"--wire-timing") {
            job.wireTiming = true;
        } else if (arg == L"--project" && i + 1 < argc) {
            job.project = argv[++i];
        } else if (arg == L"--screenshots" && i + 1 < argc) {
            job.screenshots = argv[++i];
        } else if (arg == L"--view" && i + 1 < argc) {
            job.view = argv[++i];
        } else {
            std::fprintf(stderr, "usage: FdtTestFrame run [--fdt 1.2] [--wire-timing] [--project FILE] "
                                 "[--screenshots DIR [--view NAME]]\n");
            return 2;
        }
    }
    try {
        job.Run();
        std::printf("main job done\n");
        return 0;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "main job failed: %s\n", e.what());
        return 1;
    }
}

} // namespace frame
