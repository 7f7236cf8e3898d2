#pragma once
// Holds the input the DTM is working on, so that a hang or a crash leaves it behind as a file:
// a call that outlasts its budget ends the process, and so does a fault nobody handles.
#include "foundation/CriticalSection.h"
#include "foundation/UniqueEvent.h"
#include "foundation/UniqueHandle.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace frame {

class CFuzzWatchdog {
public:
    // Exit codes of a process the watchdog ends.
    static constexpr UINT kExitHang = 3;
    static constexpr UINT kExitCrash = 4;

    CFuzzWatchdog(std::wstring findingsFolder, DWORD budgetMs);
    ~CFuzzWatchdog();
    CFuzzWatchdog(const CFuzzWatchdog&) = delete;
    CFuzzWatchdog& operator=(const CFuzzWatchdog&) = delete;

    // The input from now on; its file name says target, seed and index.
    void Begin(const std::wstring& name, const std::vector<uint8_t>& input);
    void End();
    // Writes the input to the findings folder; answers the file's path.
    std::wstring Keep(const std::wstring& name, const std::vector<uint8_t>& input) const;

private:
    static DWORD WINAPI Watch(void* self);
    static LONG WINAPI OnUnhandled(EXCEPTION_POINTERS* exception);
    static void OnTerminate();
    // Writes the current input and ends the process; no allocation, as the heap may be broken.
    void Abandon(const char* what, UINT exitCode);

    std::wstring m_folder;
    DWORD m_budgetMs;
    CUniqueEvent m_stop;
    CUniqueHandle m_thread;
    CCriticalSection m_lock;
    std::wstring m_name;
    std::vector<uint8_t> m_input;
    std::wstring m_path; // where the current input goes when the process ends
    std::atomic<DWORD> m_started{0};
    std::atomic<bool> m_busy{false};
};

} // namespace frame
