#pragma once
// The end of every filter chain: returns each text unchanged.
#include "dtmbase/XMLTagFilterBase.h"

class CXMLTagFilterDummy : public CXMLTagFilterBase {
public:
    explicit CXMLTagFilterDummy(IDTMStatus* status) : CXMLTagFilterBase(status) {}

    void FilterParameterDocument(_bstr_t&) override {}
    void FilterInformationDocument(_bstr_t&) override {}
    void FilterFunctionsDocument(_bstr_t&) override {}
};
