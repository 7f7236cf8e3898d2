#pragma once
// A control's close request, carried to the frame from a thread of its own so that it arrives
// outside the control's call that asked for it. The request counts in its gate for as long as it
// exists, so that the manager's shutdown waits for it.
#include "dtmbase/IDecoupledFunctionObject.h"

#include <windows.h>
#include <comutil.h>

#include <memory>

class CCloseRequestGate;

class _CloseActiveXRequestFunctionObject : public IDecoupledFunctionObject {
public:
    _CloseActiveXRequestFunctionObject(const _bstr_t& invokeId, std::shared_ptr<CCloseRequestGate> gate);
    ~_CloseActiveXRequestFunctionObject() override;

    // The frame's answer is not used.
    void Execute() override;

private:
    _bstr_t m_invokeId;
    std::shared_ptr<CCloseRequestGate> m_gate;
};
