#pragma once
// The filter for an FDT 1.2.1 frame: the DTM writes its documents in that form already, so each
// text goes on unchanged (not even reloaded) to the next filter.
#include "dtmbase/XMLTagFilterBase.h"
#include "dtmbase/XMLTagFilterDummy.h"

class CXMLTagFilter_1_2_1 : public CXMLTagFilterBase {
public:
    explicit CXMLTagFilter_1_2_1(IDTMStatus* status) : CXMLTagFilterBase(status), m_next(status) {}

    void FilterParameterDocument(_bstr_t& text) override { m_next.FilterParameterDocument(text); }
    void FilterInformationDocument(_bstr_t& text) override { m_next.FilterInformationDocument(text); }
    void FilterFunctionsDocument(_bstr_t& text) override { m_next.FilterFunctionsDocument(text); }

private:
    CXMLTagFilterDummy m_next;
};
