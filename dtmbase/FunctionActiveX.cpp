/*
 * Ties a function's availability and execution to one ProgID, both by way of the user-interface
 * manager.
 */
#include "dtmbase/FunctionActiveX.h"

#include "dtmbase/IDTMNotification.h"
#include "dtmbase/UIManager.h"

CFunctionActiveX::CFunctionActiveX(long functionId, const _bstr_t& progId, CUIManager* uiManager)
    : CFunctionBase(functionId), m_progId(progId), m_uiManager(uiManager)
{
}

CFunctionActiveX::~CFunctionActiveX() = default;

bool CFunctionActiveX::IsAvailable(long operationPhase)
{
    if (!CFunctionBase::IsAvailable(operationPhase))
        return false;
    // Without a manager the base's answer stands.
    return !(m_uiManager && m_uiManager->IsControlRegistered(m_progId));
}

_bstr_t CFunctionActiveX::GetProgId()
{
    return m_progId;
}

void CFunctionActiveX::Execute(_bstr_t invokeId, IDTMNotification* notification)
{
    // With no manager nothing is opened, and the end is still reported, as false.
    const bool opened = m_uiManager && m_uiManager->OpenActiveXRequest(this);
    if (notification)
        notification->SignalFunctionFinished(invokeId, opened);
}
