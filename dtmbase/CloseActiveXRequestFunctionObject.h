#pragma once
// A control's close request, carried to the frame from a thread of its own so that it arrives
// outside the control's call that asked for it.
#include "dtmbase/IDecoupledFunctionObject.h"

#include <windows.h>
#include <comutil.h>

class IContainerServices;

class _CloseActiveXRequestFunctionObject : public IDecoupledFunctionObject {
public:
    // services is not owned.
    _CloseActiveXRequestFunctionObject(const _bstr_t& invokeId, IContainerServices* services);
    ~_CloseActiveXRequestFunctionObject() override;

    // The frame's answer is not used.
    void Execute() override;

private:
    _bstr_t m_invokeId;
    IContainerServices* m_services;
};
