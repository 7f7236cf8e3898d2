/*
 * Turns exceptions raised in a method body into the HRESULT or VARIANT_BOOL that a COM caller can
 * take. The Bool, Hresult and Text wrappers trace the entry, check the out pointer and pass the
 * work to GuardBody, which logs an exception and answers false; the result preset by the wrapper
 * then stands. The condition is verified inside the guarded part, so a refusal by exception ends
 * like a failure of the work. RunStoringBody and RunWithoutCatchSet instead derive the HRESULT
 * from the exception itself.
 */
#pragma once
// The common shape of the FDT bodies of CDTMBase, shared by every body file.
#include "foundation/CatchConvention.h"
#include "foundation/Logger.h"
#include "foundation/SourceLocation.h"
#include "platform/com/HResultFromException.h"

#include <new>

template <class Body>
bool CDTMBase::GuardBody(const char* file, int line, Body&& body) noexcept
{
    try {
        body();
        return true;
    } catch (...) {
        LogBodyFailure(file, line);
        return false;
    }
}

template <class Work>
HRESULT CDTMBase::RunBoolBody(const wchar_t* name, VARIANT_BOOL* result, unsigned long condition, Work&& work,
                              const wchar_t* traceText, const char* file, int line)
{
    TraceEntry(name, file, line, traceText);
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    GuardBody(file, line, [&] {
        if (condition != NoCondition)
            this->VerifyCondition(condition);
        if (work())
            *result = VARIANT_TRUE;
    });
    // S_OK also after a logged failure: the caller learns of it only through the VARIANT_FALSE set
    // beforehand.
    return S_OK;
}

template <class Work>
HRESULT CDTMBase::RunHresultBody(const wchar_t* name, unsigned long condition, Work&& work, const char* file,
                                 int line)
{
    TraceEntry(name, file, line);
    // Replaced only by the last statement of the guarded body, so an exception from the condition
    // or the work leaves E_FAIL.
    HRESULT answer = E_FAIL;
    GuardBody(file, line, [&] {
        if (condition != NoCondition)
            this->VerifyCondition(condition);
        work();
        answer = S_OK;
    });
    return answer;
}

template <class Out, class Work>
HRESULT CDTMBase::RunHresultBody(const wchar_t* name, Out* out, unsigned long condition, Work&& work,
                                 const char* file, int line)
{
    // This path traces for itself because the overload called below, which traces otherwise, is
    // not reached.
    if (!out) {
        TraceEntry(name, file, line);
        return E_POINTER;
    }
    return RunHresultBody(name, condition, std::forward<Work>(work), file, line);
}

template <class Work>
HRESULT CDTMBase::RunTextBody(const wchar_t* name, BSTR* out, unsigned long condition, Work&& work,
                              const wchar_t* returnedText, const char* file, int line)
{
    TraceEntry(name, file, line);
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Declared outside the guarded body so that text assigned before an exception survives it.
    _bstr_t text;
    GuardBody(file, line, [&] {
        if (condition != NoCondition)
            this->VerifyCondition(condition);
        work(text);
    });
    // Whatever text was reached goes out, also after a failure.
    if (returnedText) {
        // Guarded separately: a failing log entry must not cost the caller the text.
        GuardBody(file, line, [&] {
            GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, GetTag(), _bstr_t(name), _bstr_t(returnedText), text);
        });
    }
    return CopyOutText(text, out);
}

template <class Work>
HRESULT CDTMBase::RunStoringBody(const wchar_t* name, Work&& work, const char* file, int line)
{
    CBaseException failure;
    if (CatchAndStore(failure, FormatSourceLocation(_bstr_t(name), _bstr_t(file), line), std::forward<Work>(work)))
        return S_OK;
    LogException(TagForLog(), failure);
    return failure.ToComError(GUID_NULL, GUID_NULL);
}

template <class Work>
HRESULT CDTMBase::RunWithoutCatchSet(Work&& work) noexcept
{
    // Only copies of texts can fail here: nothing is logged, the caller sees the HRESULT.
    try {
        work();
        return S_OK;
    } catch (...) {
        return HResultFromCaughtException();
    }
}
