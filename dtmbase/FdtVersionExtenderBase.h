#pragma once
// What depends on the frame's FDT version: the tag filter for the DTM's outgoing documents and
// whether the DTM may call a given frame operation ("outgoing condition") in its current state.
#include <windows.h>
#include <comutil.h>

#include "dtmbase/FdtEnumerationTypes.h"
#include "dtmbase/FrameCondition.h"

class IDTMStatus;
class CXMLTagFilterBase;

class CFdtVersionExtenderBase {
public:
    explicit CFdtVersionExtenderBase(IDTMStatus* status) : m_status(status) {}
    // The DTM base deletes the current extender through this base when it exchanges it.
    virtual ~CFdtVersionExtenderBase() = default;
    CFdtVersionExtenderBase(const CFdtVersionExtenderBase&) = delete;
    CFdtVersionExtenderBase& operator=(const CFdtVersionExtenderBase&) = delete;

    // 0 FDT 1.2, 1 FDT 1.2.1.
    virtual unsigned long GetFdtVersion() { return FdtVersion::Fdt_1_2; }
    virtual CXMLTagFilterBase* GetTagFilter() = 0;
    // True when the frame may be called that way in the current DTM state (frame condition 0-29).
    virtual bool VerifyCondition(unsigned long frameCondition) { return true; }
    // "? Unknown Condition ?" outside 0 to 29.
    virtual _bstr_t GetConditionName(unsigned long frameCondition);

protected:
    IDTMStatus* m_status;
};
