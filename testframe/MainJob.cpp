#include "MainJob.h"

#include <comdef.h>
#include <shlwapi.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FrameDocuments.h"
#include "HartChannel.h"
#include "TestFrame.h"
#include "simulator/SimulatedDevice.h"

namespace frame {

namespace {

// The main parameters, as the table shows them.
struct Shown {
    long id;
    const char* label;
};
const Shown kMainParameters[] = {
    {1001, "tag"}, {1002, "descriptor"}, {3001, "message"}, {4000, "date"}, {1004, "final assembly number"},
    {1000, "mode"}, {3000, "air action (1: air to open)"}, {4003, "pressure unit"}, {8000, "PID P"},
    {8001, "PID I"}, {8002, "PID D"}, {16000, "PST travel"}, {16001, "PST minimum pressure"}, {16002, "PST time"},
};

constexpr long kDescriptor = 1002;
constexpr long kPidP = 8000;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void Require(bool ok, const std::string& step)
{
    if (!ok)
        throw Failure(step);
}

// By reference: the result is read after the call, whatever the order of evaluation.
void RequireTrue(HRESULT hr, const VARIANT_BOOL& result, const std::string& step)
{
    char text[32];
    std::snprintf(text, sizeof(text), " (0x%08lX)", static_cast<unsigned long>(hr));
    Require(hr == S_OK && result == VARIANT_TRUE, step + (hr == S_OK ? " answered false" : text));
}

class CJob {
public:
    bool fdt12 = false;
    bool wireTiming = false;
    std::wstring project = L"project.dtm";

    void Run()
    {
        const DWORD start = GetTickCount();
        std::shared_ptr<sim::CSimulatedDevice> device = std::make_shared<sim::CSimulatedDevice>();
        device->SetWireTiming(wireTiming);
        std::vector<std::wstring> shown;
        {
            CTestFrame frameApp;
            Start(frameApp, L"TAV-1");
            IDtm* dtm = frameApp.Dtm();
            CHartChannel* channel = nullptr;
            CComPtr<IFdtCommunication> communication = CHartChannel::Create(&channel);
            channel->SetResponder(device);
            VARIANT_BOOL result = VARIANT_FALSE;
            RequireTrue(dtm->SetCommunication(communication, &result), result, "SetCommunication");
            std::printf("SetCommunication: the frame's HART channel to the simulated device\n");
            std::printf("not built yet in the DTM: going online, upload, partial stroke test, download\n");

            Require(SetItem(frameApp, kDescriptor, L"Main job"), "changing the descriptor");
            Require(SetItem(frameApp, kPidP, L"120"), "changing PID P");
            std::printf("changed offline: descriptor \"Main job\", PID P 120\n");
            shown = PrintParameters(frameApp, "parameters");

            Save(frameApp);
            VARIANT_BOOL ended = VARIANT_FALSE;
            RequireTrue(dtm->PrepareToReleaseCommunication(&ended), ended, "PrepareToReleaseCommunication");
            CTestFrame::PumpPending();
            RequireTrue(dtm->ReleaseCommunication(&ended), ended, "ReleaseCommunication");
            Release(frameApp);
        }
        {
            CTestFrame frameApp;
            Start(frameApp, L"TAV-1", true);
            const std::vector<std::wstring> loaded = PrintParameters(frameApp, "loaded offline from the project");
            Require(loaded == shown, "the loaded project holds other values than were saved");
            std::printf("the loaded project holds the saved values\n");
            Release(frameApp);
        }
        std::printf("summary: %zu HART transactions, %.1f s wire time, %.1f s in all\n", device->Received().size(),
                    device->TotalWireTimeMs() / 1000.0, (GetTickCount() - start) / 1000.0);
    }

private:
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

    static bool SetItem(CTestFrame& frameApp, long id, const wchar_t* text)
    {
        CComPtr<IDTMBaseServices> services;
        services.QueryFrom(frameApp.Dtm());
        VARIANT_BOOL accepted = VARIANT_FALSE;
        return services && services->SetItem(_bstr_t(std::to_wstring(id).c_str()), _variant_t(text), &accepted) == S_OK &&
               accepted == VARIANT_TRUE;
    }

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

    void Save(CTestFrame& frameApp)
    {
        CComPtr<IPersistStreamInit> persist;
        persist.QueryFrom(frameApp.Dtm());
        CComPtr<IStream> stream;
        Require(SUCCEEDED(SHCreateStreamOnFileEx(project.c_str(), STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE,
                                                 FILE_ATTRIBUTE_NORMAL, TRUE, nullptr, stream.put())),
                "creating the project file");
        Require(persist->Save(stream, TRUE) == S_OK, "IPersistStreamInit::Save");
        std::printf("IPersistStreamInit::Save: %ls\n", project.c_str());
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
};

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
        } else {
            std::fprintf(stderr, "usage: FdtTestFrame run [--fdt 1.2] [--wire-timing] [--project FILE]\n");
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
