#pragma once
// Builds a document element by element: each added element becomes the current one.
#include "platform/com/ComPtr.h"
#include "platform/xmlschema/MsxmlUuids.h"

#include <comdef.h>

class CXMLElementBuilder {
public:
    // A null current element starts at the top of the document.
    CXMLElementBuilder(IXMLDOMDocument* document, IXMLDOMElement* current);

    void AddElement(const _bstr_t& name);
    void AddElementNS(const _bstr_t& name, const _bstr_t& namespaceUri);
    void SetAttribute(const _bstr_t& name, const _variant_t& value);
    void MoveToParent();

    CComPtr<IXMLDOMElement> GetCurrent() const { return m_current; }

private:
    void Append(IXMLDOMElement* element);

    CComPtr<IXMLDOMDocument> m_document;
    CComPtr<IXMLDOMElement> m_current;
};
