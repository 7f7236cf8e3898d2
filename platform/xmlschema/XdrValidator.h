#pragma once
// Checks a loaded document against the XDR schemas of the namespaces it uses, as MSXML 3 does
// with "x-schema:" namespaces: every element of a namespace that has a schema is checked for its
// declaration, its attributes (declared, required, data type) and its content (kind, order,
// occurrences; "open" types let elements and attributes of other namespaces pass), and the
// declared default attributes that the document lacks are added. An element of an "x-schema:"
// namespace without a schema in the collection is a fault, as MSXML cannot load its schema either.
// Under order "many" the occurrence counts of the items are not checked.
#include "platform/xmlschema/IXdrSchemaSet.h"
#include "platform/xmlschema/ValidationParseError.h"
#include "platform/xmlschema/XmlSourceLocator.h"

// The codes of the validation faults, our own, in the interface facility like MSXML's are not.
enum XdrValidationCode : HRESULT {
    XDR_E_SCHEMA_NOT_AVAILABLE = static_cast<HRESULT>(0x80040F01),
    XDR_E_UNDECLARED_ELEMENT = static_cast<HRESULT>(0x80040F02),
    XDR_E_UNEXPECTED_ELEMENT = static_cast<HRESULT>(0x80040F03),
    XDR_E_INCOMPLETE_CONTENT = static_cast<HRESULT>(0x80040F04),
    XDR_E_TEXT_NOT_ALLOWED = static_cast<HRESULT>(0x80040F05),
    XDR_E_NOT_EMPTY = static_cast<HRESULT>(0x80040F06),
    XDR_E_UNDECLARED_ATTRIBUTE = static_cast<HRESULT>(0x80040F07),
    XDR_E_MISSING_ATTRIBUTE = static_cast<HRESULT>(0x80040F08),
    XDR_E_INVALID_ATTRIBUTE_VALUE = static_cast<HRESULT>(0x80040F09),
    XDR_E_INVALID_ELEMENT_VALUE = static_cast<HRESULT>(0x80040F0A),
    XDR_E_DUPLICATE_ID = static_cast<HRESULT>(0x80040F0B),
    XDR_E_UNKNOWN_IDREF = static_cast<HRESULT>(0x80040F0C),
    XDR_E_TYPE_NOT_DECLARED = static_cast<HRESULT>(0x80040F0D),
};

class CXdrValidator {
public:
    explicit CXdrValidator(IXdrSchemaSet* schemas);

    // S_OK: the document is valid and has its default attributes. S_FALSE: it is not; *error
    // describes the first fault in document order, its position taken from source. A failing
    // HRESULT: the DOM failed.
    HRESULT Validate(IXMLDOMDocument* document, CXmlSourceLocator& source, IXMLDOMParseError** error);

private:
    CComPtr<IXdrSchemaSet> m_schemas;
};
