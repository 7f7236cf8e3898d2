/*
 * Uses a frame condition's number as the index into the capability table, so both must keep the
 * same order.
 */
#include "dtmbase/FdtVersionExtenderBase.h"

#include "dtmbase/FrameCapabilityTable.h"

_bstr_t CFdtVersionExtenderBase::GetConditionName(unsigned long frameCondition)
{
    if (frameCondition >= FrameCondition::Count)
        return _bstr_t(L"? Unknown Condition ?");
    return _bstr_t(FrameCapabilities[frameCondition].name);
}
