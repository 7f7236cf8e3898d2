/*
 * Ties one close request's lifetime to the gate's count: construction enters, destruction leaves,
 * and Execute passes the stored id on in between, while the request is still counted.
 */
#include "dtmbase/CloseActiveXRequestFunctionObject.h"

#include "dtmbase/CloseRequestGate.h"

#include <utility>

_CloseActiveXRequestFunctionObject::_CloseActiveXRequestFunctionObject(const _bstr_t& invokeId,
                                                                       std::shared_ptr<CCloseRequestGate> gate)
    : m_invokeId(invokeId), m_gate(std::move(gate))
{
    m_gate->Enter();
}

_CloseActiveXRequestFunctionObject::~_CloseActiveXRequestFunctionObject() { m_gate->Leave(); }

void _CloseActiveXRequestFunctionObject::Execute() { m_gate->Close(m_invokeId); }
