// The test frame: sets the prefix up like a frame installation ("register"), or loads the DTM
// and drives it ("run"), measures it ("bench"), or feeds it mutated inputs ("fuzz").
#include <windows.h>
#include <objbase.h>
#include <cstdio>
#include <cwchar>

#include "FrameBenchmark.h"
#include "FrameFuzzer.h"
#include "FrameRegistration.h"
#include "MainJob.h"
#include "foundation/ScopedComApartment.h"

namespace {

int Register(bool doRegister)
{
    std::wstring failure;
    const HRESULT hr = frame::RegisterAll(doRegister, failure);
    if (FAILED(hr)) {
        std::fwprintf(stderr, L"%ls failed for %ls: 0x%08lX\n", doRegister ? L"Registration" : L"Unregistration",
                      failure.c_str(), static_cast<unsigned long>(hr));
        return 1;
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const wchar_t* command = argc >= 2 ? argv[1] : L"";
    const CScopedComApartment apartment(COINIT_APARTMENTTHREADED);
    if (apartment.Result() != S_OK)
        return 1;
    int status = 2;
    if (wcscmp(command, L"register") == 0)
        status = Register(true);
    else if (wcscmp(command, L"unregister") == 0)
        status = Register(false);
    else if (wcscmp(command, L"run") == 0)
        status = frame::RunMainJob(argc, argv);
    else if (wcscmp(command, L"bench") == 0)
        status = frame::RunBenchmark(argc, argv);
    else if (wcscmp(command, L"soak") == 0 || wcscmp(command, L"scale") == 0 || wcscmp(command, L"signature") == 0)
        status = frame::RunBenchmarkPart(argc, argv);
    else if (wcscmp(command, L"fuzz") == 0)
        status = frame::RunFuzz(argc, argv);
    else
        std::fprintf(stderr, "usage: FdtTestFrame register | unregister | run [options] | bench [--soak N] | soak N | scale N | signature N | fuzz [N] [options]\n");
    return status;
}
