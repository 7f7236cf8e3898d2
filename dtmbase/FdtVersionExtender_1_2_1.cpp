/*
 * Finds the operation's row and the current state's character in the frame-capability table; an
 * index out of range or a missing status provider refuses.
 */
#include "dtmbase/FdtVersionExtender_1_2_1.h"

#include "dtmbase/DTMStateMachine.h"
#include "dtmbase/FrameCapabilityTable.h"
#include "dtmbase/IDTMStatus.h"

bool CFdtVersionExtender_1_2_1::VerifyCondition(unsigned long frameCondition)
{
    if (frameCondition >= FrameCondition::Count || !m_status)
        return false;
    const unsigned long state = m_status->GetState();
    if (state >= DtmState::Count)
        return false;
    return FrameCapabilities[frameCondition].allowedIn[state] == 'x';
}
