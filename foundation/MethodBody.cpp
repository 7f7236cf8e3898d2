#include "foundation/MethodBody.h"

#include "foundation/LogTag.h"
#include "foundation/SourceLocation.h"
#include "foundation/TextHead.h"

void CMethodBody::TraceEntry(const wchar_t* name, const char* file, int line, const wchar_t* text) noexcept
{
    // A trace that cannot be built (no memory, a failing tag) is dropped: it runs before the
    // body's guard, at the COM boundary. The text is an incoming document: only its head.
    try {
        GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, BodyTag(), FormatSourceLocation(_bstr_t(name), _bstr_t(file), line),
                         TextHead(text), _bstr_t(L""));
    } catch (...) {
    }
}

void CMethodBody::LogBodyFailure(const wchar_t* name, const char* file, int line) noexcept
{
    LogCaughtException(TagForLog(), CodeSite{name, file, line});
}

_bstr_t CMethodBody::TagForLog() noexcept
{
    return ReadLogTag([this] { return BodyTag(); });
}
