#pragma once
// One entry of the DTM's functions document: its id, whether it may be offered now, its label.
#include <windows.h>
#include <comutil.h>

class IFunction {
public:
    virtual ~IFunction() = default;

    virtual long GetId() = 0;
    // operationPhase: 0 none (a phase the DTM did not recognise), 1 engineering, 2 commissioning,
    // 3 runtime, 4 service.
    virtual bool IsAvailable(long operationPhase) = 0;
    virtual bool IsVisible(long operationPhase) = 0;
    virtual bool IsChecked(long operationPhase) = 0;
    virtual bool HasLabel() = 0;
    virtual _bstr_t GetLabel() = 0;
};
