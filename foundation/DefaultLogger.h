/*
 * Declares the logger that writes to a file or to the debugger output. Configure has to succeed
 * before Log or Write puts anything out; both return false for an entry that was not written.
 */
#pragma once
#include "foundation/CriticalSection.h"
#include "foundation/Logger.h"

#include <cstdio>
#include <string>

class CDefaultLogger : public CLogger {
public:
    CDefaultLogger();
    ~CDefaultLogger() override;
    CDefaultLogger(const CDefaultLogger&) = delete;
    CDefaultLogger& operator=(const CDefaultLogger&) = delete;

    bool Write(const _bstr_t& text) override;
    using CLogger::Log;
    bool Log(int level, const _bstr_t& context, const _bstr_t& location, const _bstr_t& text1,
             const _bstr_t& text2) noexcept override;
    bool Configure(const _bstr_t& configuration) override;

    int GetLevel() const { return m_level; }
    // "[YYYY-MM-DD HH:MM:SS.mmm] [TID=n] ", the hour padded with a blank.
    static std::wstring FormatHeader(const SYSTEMTIME& time, DWORD threadId);
    bool IsEnabled() const { return m_enabled; }

private:
    bool ApplyConfiguration(const _bstr_t& configuration);
    // Call with the lock held.
    bool WriteLine(const wchar_t* entry);

    // Null selects the debugger output.
    FILE* m_output;
    // Volatile, as is the level, because Log reads both before it takes the lock.
    volatile bool m_enabled;
    volatile int m_level;
    // Never deleted, see the destructor.
    CCriticalSection* const m_lock;
};

CDefaultLogger* GetDefaultLogger();
