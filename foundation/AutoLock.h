#pragma once
// Scoped lock of a caller-owned critical section: the library's only way of entering one.
#include <windows.h>

class CAutoLock {
public:
    explicit CAutoLock(CRITICAL_SECTION* section) : m_section(section) { Lock(); }
    virtual ~CAutoLock() { Unlock(); }

    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

    // Leaves the section before the end of the scope; the destructor then does nothing.
    void Unlock()
    {
        if (m_section) {
            LeaveCriticalSection(m_section);
            m_section = nullptr;
        }
    }

private:
    void Lock()
    {
        if (m_section)
            EnterCriticalSection(m_section);
    }

    CRITICAL_SECTION* m_section;
};
