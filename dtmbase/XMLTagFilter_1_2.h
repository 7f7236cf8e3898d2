#pragma once
// The filter for an FDT 1.2 frame: removes from the DTM's documents what only FDT 1.2.1 defines,
// or reduces it to its nearest FDT 1.2 form, and logs every change. A document on which a step
// fails goes on unfiltered.
#include "dtmbase/XMLTagFilterBase.h"
#include "dtmbase/XMLTagFilter_1_2_1.h"
#include "platform/com/ComPtr.h"

class CXMLTagFilter_1_2 : public CXMLTagFilterBase {
public:
    explicit CXMLTagFilter_1_2(IDTMStatus* status) : CXMLTagFilterBase(status), m_next(status) {}

    void FilterParameterDocument(_bstr_t& text) override;
    void FilterInformationDocument(_bstr_t& text) override;
    void FilterFunctionsDocument(_bstr_t& text) override;
    // Reduces one fdt:DtmDeviceType element in place; a null node does nothing. Catches and logs
    // its own failures so that the calling filter goes on.
    virtual void FilterDtmDeviceType(IXMLDOMNode* deviceType);

private:
    void CleanParameterDocument(IXMLDOMDocument2* document);
    void CleanInformationDocument(IXMLDOMDocument2* document);
    void CleanFunctionsDocument(IXMLDOMDocument2* document);
    void CleanDtmDeviceType(IXMLDOMNode* deviceType);
    // Loads text, runs clean on it and, when every step passed, replaces text by the result.
    template <class Clean>
    bool Filter(_bstr_t& text, Clean clean);

    // Removes every node of the selection below node at level.
    void RemoveAll(IXMLDOMNode* node, const wchar_t* xpath, const _bstr_t& documentName, int level);
    // Keeps the first node of the selection and removes the others at level.
    void KeepFirst(IXMLDOMNode* node, const wchar_t* xpath, const _bstr_t& documentName, int level);
    void RemoveFirst(IXMLDOMNode* node, const wchar_t* xpath, const _bstr_t& documentName, int level);
    // The standard function (group) as an FDT 1.2 function (group) named newName, in its place.
    void ConvertStandardFunction(IXMLDOMNode* node, const _bstr_t& applicationId, const wchar_t* newName);

    CXMLTagFilter_1_2_1 m_next;
};
