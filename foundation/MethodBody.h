#pragma once
// The one shape of a COM method body: entry trace, out-pointer check and preset, the state
// machine's condition, then the work, all that can throw inside one guard; an out-copy that cannot
// throw. The DTM object and its channels derive from CMethodBody and supply the tag their log
// entries carry and the condition check; the controls, which have neither, use the free bodies
// below. A failure becomes an HRESULT only through HResultFromCaughtException.
#include <windows.h>
#include <comutil.h>

#include "foundation/CatchConvention.h"
#include "foundation/Logger.h"
#include "platform/com/CodeSite.h"
#include "platform/com/HResultFromException.h"
#include "platform/com/OutText.h"

#include <utility>

// A body with a VARIANT_BOOL result for a class without tag or condition: out-pointer check, the
// caller's preset, then work, which writes the result itself, under the catch convention; a
// failure is logged at level 1 and the call answers S_OK with the result as work left it.
// (CMethodBody::RunBoolBody presets VARIANT_FALSE and takes the result from work's answer.)
template <class Work>
HRESULT RunPresetBoolBody(const CodeSite& site, VARIANT_BOOL* result, VARIANT_BOOL preset, Work&& work) noexcept
{
    if (!result)
        return E_POINTER;
    *result = preset;
    CatchAndLog(site, std::forward<Work>(work));
    return S_OK;
}

// A body whose caller has nothing to act on: a failure is logged and the call answers S_OK.
template <class Work>
HRESULT RunActionBody(const CodeSite& site, Work&& work) noexcept
{
    CatchAndLog(site, std::forward<Work>(work));
    return S_OK;
}

class CMethodBody {
public:
    // A body that the state machine is not asked about.
    static constexpr unsigned long NoCondition = ~0ul;

protected:
    CMethodBody() = default;
    virtual ~CMethodBody() = default;
    CMethodBody(const CMethodBody&) = delete;
    CMethodBody& operator=(const CMethodBody&) = delete;

    // The tag log entries carry; may throw (it is only asked inside a guard).
    virtual _bstr_t BodyTag() = 0;
    // Raises the state machine's refusal when the condition does not hold.
    virtual void VerifyBodyCondition(unsigned long condition) = 0;

    // A body with a VARIANT_BOOL result: entry trace, out-pointer check, VARIANT_FALSE preset, the
    // condition, then work; whatever work throws is logged at level 1 and answered with
    // VARIANT_FALSE. work answers whether the result becomes VARIANT_TRUE. traceText, when given,
    // is the entry trace's first text. file and line, the caller's, are where the trace and a
    // failure's entry point to.
    template <class Work>
    HRESULT RunBoolBody(const wchar_t* name, VARIANT_BOOL* result, unsigned long condition, Work&& work,
                        const wchar_t* traceText = nullptr, const char* file = __builtin_FILE(),
                        int line = __builtin_LINE());
    // A body that answers only with an HRESULT: E_FAIL until work has completed (E_OUTOFMEMORY when
    // it ran out of memory).
    template <class Work>
    HRESULT RunHresultBody(const wchar_t* name, unsigned long condition, Work&& work,
                           const char* file = __builtin_FILE(), int line = __builtin_LINE());
    // The same with an out pointer that must not be null (E_POINTER after the entry trace).
    template <class Out, class Work>
    HRESULT RunHresultBody(const wchar_t* name, Out* out, unsigned long condition, Work&& work,
                           const char* file = __builtin_FILE(), int line = __builtin_LINE());
    // A body whose caller has nothing to act on: a failure is logged and the call answers S_OK.
    template <class Work>
    HRESULT RunActionBody(const wchar_t* name, unsigned long condition, Work&& work,
                          const char* file = __builtin_FILE(), int line = __builtin_LINE());
    // A body with a text result: work(text) builds it from an empty text; whatever it reached, also
    // after a caught failure, is copied out with S_OK (a null text it was given as null). returnedText, when given, logs the text at level 5 first.
    template <class Work>
    HRESULT RunTextBody(const wchar_t* name, BSTR* out, unsigned long condition, Work&& work,
                        const wchar_t* returnedText = nullptr, const char* file = __builtin_FILE(),
                        int line = __builtin_LINE());
    // A body whose text goes out only when work completes: work(text) builds it and answers S_OK,
    // or a failure code that refuses the call. After a refusal or a caught failure (logged, S_OK)
    // *out stays null.
    template <class Work>
    HRESULT RunCompletedTextBody(const wchar_t* name, BSTR* out, unsigned long condition, Work&& work,
                                 const char* file = __builtin_FILE(), int line = __builtin_LINE());
    // The storing shape of the services that answer a COM error: a failure of work is logged at
    // level 1 with name in front of its location and answered as 0x80040000 plus its code.
    template <class Work>
    HRESULT RunStoringBody(const wchar_t* name, Work&& work, const char* file = __builtin_FILE(),
                           int line = __builtin_LINE());
    // For the bodies without the catch set: a failure (an allocation) becomes the HRESULT.
    template <class Work>
    static HRESULT RunWithoutCatchSet(Work&& work) noexcept;

    void TraceEntry(const wchar_t* name, const char* file, int line, const wchar_t* text = nullptr) noexcept;
    // Runs body under the catch convention. The log context (the tag) and the location are
    // computed after a failure, inside the guard: a failing tag lets nothing out.
    template <class Body>
    bool GuardBody(const wchar_t* name, const char* file, int line, Body&& body) noexcept;
    // Only inside a catch handler: logs the failure in flight with the tag and name (file:line).
    void LogBodyFailure(const wchar_t* name, const char* file, int line) noexcept;
    // The tag for a log entry; "_tag_not_available" (or nothing) when it cannot be read.
    _bstr_t TagForLog() noexcept;

private:
    template <class Work>
    void CheckedWork(unsigned long condition, Work&& work);
};

template <class Work>
void CMethodBody::CheckedWork(unsigned long condition, Work&& work)
{
    if (condition != NoCondition)
        VerifyBodyCondition(condition);
    work();
}

template <class Body>
bool CMethodBody::GuardBody(const wchar_t* name, const char* file, int line, Body&& body) noexcept
{
    try {
        body();
        return true;
    } catch (...) {
        LogBodyFailure(name, file, line);
        return false;
    }
}

template <class Work>
HRESULT CMethodBody::RunBoolBody(const wchar_t* name, VARIANT_BOOL* result, unsigned long condition, Work&& work,
                                 const wchar_t* traceText, const char* file, int line)
{
    TraceEntry(name, file, line, traceText);
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    GuardBody(name, file, line, [&] {
        CheckedWork(condition, [&] {
            if (work())
                *result = VARIANT_TRUE;
        });
    });
    return S_OK;
}

template <class Work>
HRESULT CMethodBody::RunHresultBody(const wchar_t* name, unsigned long condition, Work&& work, const char* file,
                                    int line)
{
    TraceEntry(name, file, line);
    try {
        CheckedWork(condition, work);
        return S_OK;
    } catch (...) {
        LogBodyFailure(name, file, line);
        return HResultFromCaughtException(E_FAIL);
    }
}

template <class Out, class Work>
HRESULT CMethodBody::RunHresultBody(const wchar_t* name, Out* out, unsigned long condition, Work&& work,
                                    const char* file, int line)
{
    if (!out) {
        TraceEntry(name, file, line);
        return E_POINTER;
    }
    return RunHresultBody(name, condition, std::forward<Work>(work), file, line);
}

template <class Work>
HRESULT CMethodBody::RunActionBody(const wchar_t* name, unsigned long condition, Work&& work, const char* file,
                                   int line)
{
    TraceEntry(name, file, line);
    GuardBody(name, file, line, [&] { CheckedWork(condition, work); });
    return S_OK;
}

template <class Work>
HRESULT CMethodBody::RunTextBody(const wchar_t* name, BSTR* out, unsigned long condition, Work&& work,
                                 const wchar_t* returnedText, const char* file, int line)
{
    TraceEntry(name, file, line);
    if (!out)
        return E_POINTER;
    *out = nullptr;
    _bstr_t text;
    GuardBody(name, file, line, [&] {
        text = L"";
        CheckedWork(condition, [&] { work(text); });
    });
    // Whatever text was reached goes out, also after a failure.
    if (returnedText) {
        GuardBody(name, file, line, [&] {
            GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, BodyTag(), _bstr_t(name), _bstr_t(returnedText), text);
        });
    }
    return CopyOutText(text, out);
}

template <class Work>
HRESULT CMethodBody::RunCompletedTextBody(const wchar_t* name, BSTR* out, unsigned long condition, Work&& work,
                                          const char* file, int line)
{
    TraceEntry(name, file, line);
    if (!out)
        return E_POINTER;
    *out = nullptr;
    _bstr_t text;
    HRESULT answer = S_OK;
    const bool completed = GuardBody(name, file, line, [&] { CheckedWork(condition, [&] { answer = work(text); }); });
    if (!completed)
        return S_OK;
    return FAILED(answer) ? answer : CopyOutText(text, out);
}

template <class Work>
HRESULT CMethodBody::RunStoringBody(const wchar_t* name, Work&& work, const char* file, int line)
{
    CBaseException failure;
    if (CatchAndStore(failure, CodeSite{name, file, line}, std::forward<Work>(work)))
        return S_OK;
    LogException(TagForLog(), failure);
    return failure.ToComError(GUID_NULL, GUID_NULL);
}

template <class Work>
HRESULT CMethodBody::RunWithoutCatchSet(Work&& work) noexcept
{
    // Only copies of texts can fail here: nothing is logged, the caller sees the HRESULT.
    return HResultOfWork([&] {
        work();
        return S_OK;
    });
}
