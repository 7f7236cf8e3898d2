#pragma once
// The extender for an FDT 1.2 frame: every outgoing call is allowed; documents are reduced to
// their FDT 1.2 form.
#include "dtmbase/FdtVersionExtenderBase.h"
#include "dtmbase/XMLTagFilter_1_2.h"

class CFdtVersionExtender_1_2 : public CFdtVersionExtenderBase {
public:
    explicit CFdtVersionExtender_1_2(IDTMStatus* status) : CFdtVersionExtenderBase(status), m_filter(status) {}

    CXMLTagFilterBase* GetTagFilter() override { return &m_filter; }

private:
    CXMLTagFilter_1_2 m_filter;
};
