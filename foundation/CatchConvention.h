#pragma once
// The catch convention, written once. A guarded body runs inside one try block; whatever it
// throws goes through the six handlers (CBaseException, _com_error, _bstr_t, std::exception,
// IBaseExceptionAdapter, anything else) in DispatchCaughtException and then, by helper:
//   CatchAndLog      logs at level 1 and continues (COM and FDT method bodies);
//   CatchAndRethrow  throws a CBaseException with loc in front of its location chain;
//   CatchAndStore    keeps that CBaseException in a holder for the caller to act on.
// loc is the catching method's own site, CODE_SITE(...), or a location text it already holds. A
// site is made of literals and its text is built only after a failure, inside the guard, so that
// nothing can fail before the guard is up.
#include "foundation/BaseException.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/SourceLocation.h"
#include "platform/com/CodeSite.h"

#include <exception>
#include <utility>

class IBaseExceptionAdapter;

// What a helper does with each kind of caught exception.
class CCaughtExceptionHandler {
public:
    virtual ~CCaughtExceptionHandler() = default;
    virtual void OnBaseException(CBaseException& e) = 0;
    virtual void OnComError(const _com_error& e) = 0;
    virtual void OnText(const _bstr_t& text) = 0;
    virtual void OnStdException(const std::exception& e) = 0;
    virtual void OnAdapter(const IBaseExceptionAdapter& a) = 0;
    virtual void OnOther() = 0;
};

// Only inside a catch handler: rethrows the exception in flight into the six handlers, in the
// convention's order, and passes it to the matching operation of handler.
void DispatchCaughtException(CCaughtExceptionHandler& handler);

// Only inside a catch handler. Log-and-continue entry of the exception in flight; never throws.
void LogCaughtException(const _bstr_t& context, const _bstr_t& loc) noexcept;
// The same with the location formatted from site.
void LogCaughtException(const _bstr_t& context, const CodeSite& site) noexcept;
// Only inside a catch handler. The exception in flight as a CBaseException with loc prepended
// (549 for _com_error, 512 for a text, 550 for std::exception, the adapter's code, else 516).
CBaseException TranslateCaughtException(const _bstr_t& loc);
// Only inside a catch handler. Throws the translated exception; a CBaseException leaves through
// its own Rethrow.
[[noreturn]] void RethrowCaughtException(const _bstr_t& loc);
// The same with the location formatted from site.
[[noreturn]] void RethrowCaughtException(const CodeSite& site);

// Only inside a catch handler. Keeps the translated exception in holder; never throws (out of
// memory leaves a failure without texts).
void StoreCaughtException(CBaseException& holder, const _bstr_t& loc) noexcept;
void StoreCaughtException(CBaseException& holder, const CodeSite& site) noexcept;

// Logs a stored exception at level 1: its location chain, description and details.
void LogException(const _bstr_t& context, const CBaseException& e) noexcept;

// Log and continue: true when the body completed, false when it threw (the failure is logged).
// loc is a location text or a CodeSite.
template <class Loc, class Body>
bool CatchAndLog(const _bstr_t& context, const Loc& loc, Body&& body) noexcept
{
    try {
        body();
        return true;
    } catch (...) {
        LogCaughtException(context, loc);
        return false;
    }
}

// The same for an entry whose log line carries no tag.
template <class Body>
bool CatchAndLog(const CodeSite& site, Body&& body) noexcept
{
    return CatchAndLog(_bstr_t(), site, std::forward<Body>(body));
}

// Rethrow: the body's result, or a CBaseException carrying loc. loc is a location text or a
// CodeSite, whose text is built only when the body throws.
template <class Loc, class Body>
decltype(auto) CatchAndRethrow(const Loc& loc, Body&& body)
{
    try {
        return body();
    } catch (...) {
        RethrowCaughtException(loc);
    }
}

// Store: true when the body completed; otherwise false with the failure in holder. loc is a
// location text or a CodeSite.
template <class Loc, class Body>
bool CatchAndStore(CBaseException& holder, const Loc& loc, Body&& body) noexcept
{
    try {
        body();
        return true;
    } catch (...) {
        StoreCaughtException(holder, loc);
        return false;
    }
}
