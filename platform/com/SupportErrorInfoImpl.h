#pragma once
#include <windows.h>
#include <oaidl.h>

// Tells callers that interface *piid sets error information on failure.
template <const IID* piid>
class ISupportErrorInfoImpl : public ISupportErrorInfo {
public:
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override
    {
        return IsEqualIID(iid, *piid) ? S_OK : S_FALSE;
    }
};
