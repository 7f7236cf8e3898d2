#pragma once
// Small reads of MSXML DOM nodes shared by the schema reader and the validator. They answer
// empty texts for what is missing and never throw.
#include "platform/com/ComPtr.h"
#include "platform/xmlschema/MsxmlUuids.h"

#include <string>

namespace domaccess {

std::wstring ToString(BSTR text);
std::wstring NodeName(IXMLDOMNode* node);
std::wstring BaseName(IXMLDOMNode* node);
std::wstring NamespaceUri(IXMLDOMNode* node);
DOMNodeType NodeType(IXMLDOMNode* node);
// The value of the attribute of that qualified name; found tells whether there is one.
std::wstring Attribute(IXMLDOMNode* element, const wchar_t* qualifiedName, bool* found = nullptr);
// The value of the attribute of that local name in that namespace.
std::wstring AttributeNS(IXMLDOMNode* element, const wchar_t* ns, const wchar_t* localName, bool* found = nullptr);
// The namespace that prefix stands for at the node ("xmlns:prefix" on it or an ancestor; the
// default namespace for an empty prefix); found tells whether a declaration was met.
std::wstring LookupNamespace(IXMLDOMNode* node, const std::wstring& prefix, bool* found = nullptr);
// The prefix under which the namespace is declared at the node; found as above.
std::wstring LookupPrefix(IXMLDOMNode* node, const std::wstring& ns, bool* found = nullptr);

} // namespace domaccess
