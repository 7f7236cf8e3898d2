#pragma once
// The shape of a COM method body in the platform layers: the work runs inside the catch convention
// and answers its HRESULT; whatever it throws is logged and answered with E_FAIL.
#include "foundation/CatchConvention.h"

#include <windows.h>

template <class Work>
HRESULT RunComBody(const _bstr_t& loc, Work&& work) noexcept
{
    HRESULT answer = E_FAIL;
    CatchAndLog(_bstr_t(L""), loc, [&] { answer = work(); });
    return answer;
}

// The module whose code holds address: its resources are the ones a class of that code means.
HINSTANCE ModuleOfAddress(const void* address);
