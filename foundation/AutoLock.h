#pragma once
// Scoped lock of a critical section: the library's only way of entering one.
#include "foundation/CriticalSection.h"

class CAutoLock {
public:
    explicit CAutoLock(CCriticalSection* section) : m_section(section) { Lock(); }
    virtual ~CAutoLock() { Unlock(); }

    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

    // Leaves the section before the end of the scope; the destructor then does nothing.
    void Unlock()
    {
        if (m_section) {
            m_section->Leave();
            m_section = nullptr;
        }
    }

private:
    void Lock()
    {
        if (m_section)
            m_section->Enter();
    }

    CCriticalSection* m_section;
};
