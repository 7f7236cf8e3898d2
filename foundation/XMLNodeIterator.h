#pragma once
// Walks the nodes that an XPath selects in a loaded text.
#include "foundation/INamespaceManager.h"

#include <comdef.h>

class CXMLNodeIterator {
public:
    // Loads through the process-wide loader (its failures pass on) and selects.
    void Load(const _bstr_t& xml, const _bstr_t& xpath, bool validate, INamespaceManager* manager);
    // Selects again, before the first node.
    void Select();
    // Steps to the next node; false after the last.
    bool MoveNext();
    _variant_t GetValue() const;

private:
    CComPtr<IXMLDOMDocument2> m_document;
    CComPtr<IXMLDOMNodeList> m_nodes;
    CComPtr<IXMLDOMNode> m_current;
    _bstr_t m_xpath;
};
