#pragma once
// The extender for an FDT 1.2.1 frame: documents go out as the DTM writes them, and the
// frame-capability table decides which frame operations the DTM may call in which state.
#include "dtmbase/FdtVersionExtender_1_2.h"
#include "dtmbase/XMLTagFilter_1_2_1.h"

class CFdtVersionExtender_1_2_1 : public CFdtVersionExtender_1_2 {
public:
    explicit CFdtVersionExtender_1_2_1(IDTMStatus* status) : CFdtVersionExtender_1_2(status), m_filter(status) {}

    unsigned long GetFdtVersion() override { return FdtVersion::Fdt_1_2_1; }
    CXMLTagFilterBase* GetTagFilter() override { return &m_filter; }
    bool VerifyCondition(unsigned long frameCondition) override;

private:
    CXMLTagFilter_1_2_1 m_filter;
};
