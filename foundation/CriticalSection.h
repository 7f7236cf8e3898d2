#pragma once
// A critical section that initializes and deletes itself; entered through CAutoLock. It neither
// copies nor moves: a section in use must stay where its waiters found it.
#include <windows.h>

class CCriticalSection {
public:
    CCriticalSection() noexcept { InitializeCriticalSection(&m_section); }
    ~CCriticalSection() { DeleteCriticalSection(&m_section); }

    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Enter() noexcept { EnterCriticalSection(&m_section); }
    void Leave() noexcept { LeaveCriticalSection(&m_section); }
    bool TryEnter() noexcept { return TryEnterCriticalSection(&m_section) != FALSE; }

    CRITICAL_SECTION* Get() noexcept { return &m_section; }

private:
    CRITICAL_SECTION m_section;
};
