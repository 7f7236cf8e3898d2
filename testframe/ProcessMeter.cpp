#include "ProcessMeter.h"

#include "foundation/UniqueEvent.h"
#include "foundation/UniqueHandle.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace frame {

namespace {

struct ThreadBasicInformation {
    LONG exitStatus;
    void* teb;
    void* clientId[2];
    ULONG_PTR affinity;
    LONG priority;
    LONG basePriority;
};
typedef LONG(WINAPI* QueryThreadFunction)(HANDLE, int, void*, ULONG, ULONG*);

// The whole stack a thread was given, from its TEB: the reservation's start (DeallocationStack)
// to the stack's base. Wine commits it all at the thread's start; Windows commits it as used.
double StackMb(DWORD threadId)
{
    static const QueryThreadFunction query = reinterpret_cast<QueryThreadFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
    if (!query)
        return 0;
    CUniqueHandle thread(OpenThread(THREAD_QUERY_INFORMATION, FALSE, threadId));
    if (!thread)
        return 0;
    ThreadBasicInformation information = {};
    const bool known = query(thread.Get(), 0, &information, sizeof(information), nullptr) >= 0 && information.teb;
    thread.Reset();
    if (!known)
        return 0;
    const char* teb = static_cast<const char*>(information.teb);
    const NT_TIB* tib = reinterpret_cast<const NT_TIB*>(teb);
    const size_t deallocationOffset = sizeof(void*) == 8 ? 0x1478 : 0xE0C;
    const char* reserved = *reinterpret_cast<char* const*>(teb + deallocationOffset);
    const char* base = static_cast<const char*>(tib->StackBase);
    return reserved && base > reserved ? (base - reserved) / (1024.0 * 1024.0) : 0;
}

// The bytes in use in every heap of the process: what its code allocated, without the pages the
// heaps keep in reserve.
double HeapMb()
{
    HANDLE heaps[256];
    const DWORD count = GetProcessHeaps(256, heaps);
    double bytes = 0;
    for (DWORD i = 0; i < count && i < 256; ++i) {
        if (!HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                bytes += entry.cbData;
        }
        HeapUnlock(heaps[i]);
    }
    return bytes / (1024.0 * 1024.0);
}

double FileTimeMs(const FILETIME& t)
{
    return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000.0;
}

// The whole of a small file under /proc (Wine maps / to Z:).
std::string ReadProcFile(const std::wstring& pid, const wchar_t* name)
{
    const CUniqueHandle file(CreateFileW((L"Z:\\proc\\" + pid + L"\\" + name).c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file)
        return {};
    std::string text;
    char chunk[4096];
    DWORD read = 0;
    while (text.size() < (1u << 20) && ReadFile(file.Get(), chunk, sizeof(chunk), &read, nullptr) && read > 0)
        text.append(chunk, read);
    return text;
}

// utime and stime of a wineserver process, from its stat line; false for any other process.
bool ServerCpuMs(const std::string& stat, double& ms)
{
    if (stat.find("(wineserver") == std::string::npos) // wineserver or wineserver64
        return false;
    // Fields after the command's closing parenthesis: state is the 3rd, utime the 14th, stime the 15th.
    const size_t at = stat.rfind(')');
    unsigned long long utime = 0, stime = 0;
    if (at == std::string::npos ||
        std::sscanf(stat.c_str() + at + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return false;
    ms = (utime + stime) * 10.0; // USER_HZ is 100 on Linux
    return true;
}

// Calls visit(thread id) for every thread of this process.
template <class Visit>
void ForEachOwnThread(Visit visit)
{
    const CUniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot)
        return;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Thread32First(snapshot.Get(), &entry); more; more = Thread32Next(snapshot.Get(), &entry)) {
        if (entry.th32OwnerProcessID == self)
            visit(entry.th32ThreadID);
    }
}

// The process's memory counters; zeros where they cannot be read.
PROCESS_MEMORY_COUNTERS_EX MemoryCounters()
{
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof(memory);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof(memory)))
        memory = {};
    return memory;
}

struct IdleThreadEvents {
    HANDLE release, started;
};

DWORD WINAPI IdleThread(void* parameter)
{
    const IdleThreadEvents* events = static_cast<const IdleThreadEvents*>(parameter);
    ReleaseSemaphore(events->started, 1, nullptr);
    WaitForSingleObject(events->release, INFINITE);
    return 0;
}

} // namespace

ProcessFigures CProcessMeter::Now()
{
    ProcessFigures figures;
    GetProcessHandleCount(GetCurrentProcess(), &figures.handles);
    if (figures.handles == 0) {
        // Where the count is not kept (Wine answers 0), the handle table is probed slot by slot.
        for (ULONG_PTR value = 4; value < 4 * 65536; value += 4) {
            DWORD flags = 0;
            if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
                ++figures.handles;
        }
    }
    const PROCESS_MEMORY_COUNTERS_EX memory = MemoryCounters();
    figures.privateMb = memory.PrivateUsage / (1024.0 * 1024.0);
    figures.residentMb = memory.WorkingSetSize / (1024.0 * 1024.0);
    if (figures.privateMb == 0) {
        // The same where private usage is not kept: the committed private pages of the address space.
        SIZE_T committed = 0;
        MEMORY_BASIC_INFORMATION region = {};
        for (const char* at = nullptr; VirtualQuery(at, &region, sizeof(region)) == sizeof(region);) {
            if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
                committed += region.RegionSize;
            const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
            if (next <= at)
                break;
            at = next;
        }
        figures.privateMb = committed / (1024.0 * 1024.0);
    }
    figures.heapMb = HeapMb();
    ForEachOwnThread([&](DWORD thread) {
        ++figures.threads;
        figures.stackMb += StackMb(thread);
    });
    return figures;
}

double CProcessMeter::CpuMs()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    return FileTimeMs(kernel) + FileTimeMs(user);
}

std::map<DWORD, double> CProcessMeter::ThreadCpuMs()
{
    std::map<DWORD, double> times;
    ForEachOwnThread([&](DWORD id) {
        const CUniqueHandle thread(OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, id));
        if (!thread)
            return;
        FILETIME created, exited, kernel, user;
        if (GetThreadTimes(thread.Get(), &created, &exited, &kernel, &user))
            times[id] = FileTimeMs(kernel) + FileTimeMs(user);
    });
    return times;
}

double CProcessMeter::WineServerCpuMs()
{
    // The server of this prefix was started with the prefix in its environment; several prefixes
    // may have servers running at once (test suites side by side).
    char prefix[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA("WINEPREFIX", prefix, MAX_PATH);
    const std::string mark = length && length < MAX_PATH ? std::string("WINEPREFIX=") + prefix + '\0' : std::string();
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(L"Z:\\proc\\*", &found);
    if (search == INVALID_HANDLE_VALUE)
        return -1;
    unsigned servers = 0, ours = 0;
    double any = -1, own = -1;
    do {
        if (found.cFileName[0] < L'0' || found.cFileName[0] > L'9')
            continue;
        double cpu = 0;
        if (!ServerCpuMs(ReadProcFile(found.cFileName, L"stat"), cpu))
            continue;
        ++servers;
        any = cpu;
        if (!mark.empty() && ReadProcFile(found.cFileName, L"environ").find(mark) != std::string::npos) {
            ++ours;
            own = cpu;
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    if (ours == 1)
        return own;
    return servers == 1 ? any : -1;
}

double CProcessMeter::ClockMs()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return counter.QuadPart * 1000.0 / frequency.QuadPart;
}

double CProcessMeter::ResidentMbPerIdleThread(unsigned threads)
{
    const CUniqueEvent release(EventReset::Manual);
    const CUniqueHandle started(CreateSemaphoreW(nullptr, 0, static_cast<LONG>(threads), nullptr));
    if (!release || !started || threads == 0)
        return 0;
    // Only the resident set: the rest of Now() (a walk of the handle table and the heaps) is slow.
    const auto residentMb = [] { return MemoryCounters().WorkingSetSize / (1024.0 * 1024.0); };
    IdleThreadEvents events = {release.Get(), started.Get()};
    const double before = residentMb();
    std::vector<CUniqueHandle> made;
    for (unsigned i = 0; i < threads; ++i) {
        CUniqueHandle thread(CreateThread(nullptr, 0, IdleThread, &events, 0, nullptr));
        if (thread)
            made.push_back(std::move(thread));
    }
    for (size_t i = 0; i < made.size(); ++i)
        WaitForSingleObject(started.Get(), 10000);
    const double after = residentMb();
    release.Set();
    for (const CUniqueHandle& thread : made)
        WaitForSingleObject(thread.Get(), 10000);
    return made.empty() ? 0 : (after - before) / made.size();
}

} // namespace frame
