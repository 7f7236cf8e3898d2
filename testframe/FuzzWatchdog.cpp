#include "FuzzWatchdog.h"

#include "foundation/AutoLock.h"

#include <cstdio>
#include <exception>

namespace frame {

namespace {

CFuzzWatchdog* g_watchdog = nullptr;

void WriteWhole(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    const CUniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return;
    DWORD written = 0;
    WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

} // namespace

CFuzzWatchdog::CFuzzWatchdog(std::wstring findingsFolder, DWORD budgetMs)
    : m_folder(std::move(findingsFolder)), m_budgetMs(budgetMs)
{
    CreateDirectoryW(m_folder.c_str(), nullptr);
    g_watchdog = this;
    SetUnhandledExceptionFilter(&CFuzzWatchdog::OnUnhandled);
    std::set_terminate(&CFuzzWatchdog::OnTerminate);
    m_stop = CUniqueEvent(EventReset::Manual);
    m_thread.Reset(CreateThread(nullptr, 0, &CFuzzWatchdog::Watch, this, 0, nullptr));
}

CFuzzWatchdog::~CFuzzWatchdog()
{
    m_stop.Set();
    WaitForSingleObject(m_thread.Get(), INFINITE);
    SetUnhandledExceptionFilter(nullptr);
    g_watchdog = nullptr;
}

void CFuzzWatchdog::Begin(const std::wstring& name, const std::vector<uint8_t>& input)
{
    {
        CAutoLock lock(&m_lock);
        m_name = name;
        m_input = input;
        m_path = m_folder + L"\\" + name + L".bin";
    }
    m_started = GetTickCount();
    m_busy = true;
}

void CFuzzWatchdog::End() { m_busy = false; }

std::wstring CFuzzWatchdog::Keep(const std::wstring& name, const std::vector<uint8_t>& input) const
{
    const std::wstring path = m_folder + L"\\" + name + L".bin";
    WriteWhole(path, input);
    return path;
}

DWORD WINAPI CFuzzWatchdog::Watch(void* self)
{
    // A thread entry: nothing may unwind out of it, and nothing here throws.
    CFuzzWatchdog& watchdog = *static_cast<CFuzzWatchdog*>(self);
    while (WaitForSingleObject(watchdog.m_stop.Get(), 100) == WAIT_TIMEOUT) {
        if (watchdog.m_busy && GetTickCount() - watchdog.m_started > watchdog.m_budgetMs)
            watchdog.Abandon("hang", kExitHang);
    }
    return 0;
}

LONG WINAPI CFuzzWatchdog::OnUnhandled(EXCEPTION_POINTERS* exception)
{
    if (g_watchdog) {
        std::fprintf(stderr, "fault 0x%08lX at %p\n", static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode),
                     exception->ExceptionRecord->ExceptionAddress);
        g_watchdog->Abandon("crash", kExitCrash);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

void CFuzzWatchdog::OnTerminate()
{
    if (g_watchdog)
        g_watchdog->Abandon("terminate", kExitCrash);
    TerminateProcess(GetCurrentProcess(), kExitCrash);
}

void CFuzzWatchdog::Abandon(const char* what, UINT exitCode)
{
    // Another thread may be mid-Begin; the lock is only tried, a broken owner must not stop us.
    const bool locked = m_lock.TryEnter();
    WriteWhole(m_path, m_input);
    std::fprintf(stderr, "FUZZ %s: input %ls kept as %ls\n", what, m_name.c_str(), m_path.c_str());
    std::fflush(stderr);
    if (locked)
        m_lock.Leave();
    TerminateProcess(GetCurrentProcess(), exitCode);
}

} // namespace frame
