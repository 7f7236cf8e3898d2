#include "dtmbase/CloseActiveXRequestFunctionObject.h"

#include "dtmbase/IContainerServices.h"

_CloseActiveXRequestFunctionObject::_CloseActiveXRequestFunctionObject(const _bstr_t& invokeId,
                                                                       IContainerServices* services)
    : m_invokeId(invokeId), m_services(services)
{
}

_CloseActiveXRequestFunctionObject::~_CloseActiveXRequestFunctionObject() = default;

void _CloseActiveXRequestFunctionObject::Execute()
{
    if (m_services)
        m_services->CloseActiveXRequest(m_invokeId, false);
}
