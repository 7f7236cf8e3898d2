#pragma once
// The process-wide trace log. An entry of level L is written when L <= the configured level.
#include <windows.h>
#include <comutil.h>

#include "platform/com/CodeSite.h"

enum LogLevel : int {
    LOG_LEVEL_ERROR = 1,
    LOG_LEVEL_WARNING = 2,
    LOG_LEVEL_INFO = 3,
    LOG_LEVEL_TRACE = 4,
    LOG_LEVEL_LIBRARY_TRACE = 5,
};

class CLogger {
public:
    // One entry of the text alone, whatever the level; false while logging is off.
    virtual bool Write(const _bstr_t& text) = 0;
    // One entry: "Level: L[, context]\nlocation\ntext1\ntext2\n". False when filtered out, off or
    // failed; never throws.
    virtual bool Log(int level, const _bstr_t& context, const _bstr_t& location, const _bstr_t& text1,
                     const _bstr_t& text2) noexcept = 0;
    // The same with the location of a code site; an entry whose site cannot be named has none.
    bool Log(int level, const _bstr_t& context, const CodeSite& site, const _bstr_t& text1,
             const _bstr_t& text2) noexcept;
    // "<Configuration outFile='...' logLevel='...' truncate='1'/>"; only the first successful
    // configuration counts. Returns whether logging is on.
    virtual bool Configure(const _bstr_t& configuration) = 0;
    virtual ~CLogger() = default;
};

// The process-wide logger; call it at each use.
CLogger* GetLogger();
