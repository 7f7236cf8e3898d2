#pragma once
// The common shape of the FDT bodies of CDTMBase, shared by every body file.
#include "foundation/CatchConvention.h"
#include "foundation/SourceLocation.h"

template <class Work>
HRESULT CDTMBase::RunBoolBody(const wchar_t* name, VARIANT_BOOL* result, unsigned long condition, Work&& work)
{
    TraceEntry(name, __FILE__, __LINE__);
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    CatchAndLog(GetTag(), FormatSourceLocation(_bstr_t(L""), _bstr_t(__FILE__), __LINE__), [&] {
        this->VerifyCondition(condition);
        if (work())
            *result = VARIANT_TRUE;
    });
    return S_OK;
}

template <class Work>
HRESULT CDTMBase::RunHresultBody(const wchar_t* name, unsigned long condition, Work&& work)
{
    TraceEntry(name, __FILE__, __LINE__);
    HRESULT answer = E_FAIL;
    CatchAndLog(GetTag(), FormatSourceLocation(_bstr_t(L""), _bstr_t(__FILE__), __LINE__), [&] {
        this->VerifyCondition(condition);
        work();
        answer = S_OK;
    });
    return answer;
}
