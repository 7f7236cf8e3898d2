#pragma once
// A filter that turns one of the DTM's outgoing documents into the form a frame of one FDT
// version accepts. Each operation takes the document's text in and gives the filtered text back
// in the same argument; none throws.
#include <windows.h>
#include <comutil.h>
#include <msxml2.h>

#include "platform/com/CodeSite.h"

class IDTMStatus;

class CXMLTagFilterBase {
public:
    explicit CXMLTagFilterBase(IDTMStatus* status) : m_status(status) {}
    virtual ~CXMLTagFilterBase() = default;
    CXMLTagFilterBase(const CXMLTagFilterBase&) = delete;
    CXMLTagFilterBase& operator=(const CXMLTagFilterBase&) = delete;

    virtual void FilterParameterDocument(_bstr_t& text) = 0;
    virtual void FilterInformationDocument(_bstr_t& text) = 0;
    virtual void FilterFunctionsDocument(_bstr_t& text) = 0;

protected:
    // Each edit logs what it did at level; a failed edit is logged at level 1 and the filter
    // goes on, so one missing node never stops a whole filter.
    void RemoveXMLAttribute(IXMLDOMNode* node, const _bstr_t& attributeName, const _bstr_t& documentName,
                            int level);
    void RemoveXMLElement(IXMLDOMNode* node, const _bstr_t& documentName, int level);
    void ReplaceXMLElement(IXMLDOMNode* oldNode, IXMLDOMNode* newNode, const _bstr_t& documentName, int level);

    // The context of the log entries.
    _bstr_t GetTag();
    void Log(int level, const CodeSite& site, const _bstr_t& text);

    IDTMStatus* m_status;
};
