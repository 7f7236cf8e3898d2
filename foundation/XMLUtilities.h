#pragma once
// Node-level reads and writes on MSXML DOM nodes, with XPaths in the query language of the
// loader (prefixes as the document writes them, positions from 0). Nodes belong to the caller.
#include "platform/com/ComPtr.h"
#include "platform/xmlschema/MsxmlUuids.h"

#include <comdef.h>
#include <optional>
#include <vector>

class CXMLUtilities {
public:
    // FindNodeText with an element refused; a null node raises 551, nothing selected gives the
    // empty text, or 558 with mustExist.
    static _bstr_t GetNodeValue(IXMLDOMNode* node, const _bstr_t& xpath, bool mustExist);
    // The same value unconverted (null for an element); an empty text when nothing is selected.
    static _variant_t GetNodeValueVariant(IXMLDOMNode* node, const _bstr_t& xpath, bool mustExist);
    // The first attribute of the target element (the node itself for an empty XPath) whose local
    // or qualified name is the name; the empty text when there is none.
    static _bstr_t GetAttributeValue(IXMLDOMNode* node, const _bstr_t& xpath, const _bstr_t& name, bool mustExist);
    // Sets the attribute of that qualified name on the target, creating it when missing.
    static void SetAttributeValue(IXMLDOMNode* node, const _bstr_t& xpath, const _bstr_t& name, const _bstr_t& value);
    static void RemoveXMLAttribute(IXMLDOMNode* node, const _bstr_t& name);
    static void RemoveXMLElement(IXMLDOMNode* node);
    static void ReplaceXMLElement(IXMLDOMNode* oldNode, IXMLDOMNode* newNode);
    // The source's element tree rebuilt in its document under a new name (its own name when the
    // new name is empty); not inserted anywhere.
    static CComPtr<IXMLDOMElement> CloneNode(IXMLDOMNode* source, const _bstr_t& newName);
};

// The same family without CBaseException: failures are _com_error. A null node is a caller's
// fault and raises E_POINTER; a caller for whom a missing node is an error checks the result.

// The first node the XPath selects below the node; null when there is none.
CComPtr<IXMLDOMNode> SelectSingle(IXMLDOMNode* node, const _bstr_t& xpath);
// What a read gives for an element, which has no value: the COM conversion error, or its text content.
enum class ElementRead { Refused, Content };
// The text of the first node the XPath selects below the node: an attribute's or a text node's
// value (a null value as the empty text), an element as element says; nothing when the XPath
// selects nothing. The one node-text reader: each caller states at the call what a missing node
// gives.
std::optional<_bstr_t> FindNodeText(IXMLDOMNode* node, const _bstr_t& xpath, ElementRead element);
// Every node the XPath selects, taken whole before the caller edits anything, so that removing
// nodes does not disturb it.
std::vector<CComPtr<IXMLDOMNode>> SelectAll(IXMLDOMNode* node, const _bstr_t& xpath);
// The node's markup (a document's whole text).
_bstr_t XmlOf(IXMLDOMNode* node);

// Sets the value of the first node that the XPath selects; nothing when there is none.
void SetNodeValue(IXMLDOMNode* node, const _bstr_t& xpath, const _bstr_t& value);
bool NodeExists(IXMLDOMNode* node, const _bstr_t& xpath);
// Appends the child (a deep copy with deepClone), or puts it first when asFirst and the parent
// has children.
void InsertChildNode(IXMLDOMNode* parent, IXMLDOMNode* child, bool deepClone, bool asFirst);
void InsertChildNodeAt(IXMLDOMNode* node, const _bstr_t& xpath, IXMLDOMNode* child, bool deepClone, bool asFirst);
// Inserts the child before the first existing child whose name is not listed, else at the end.
void InsertChildInOrder(IXMLDOMNode* parent, IXMLDOMNode* child, const std::vector<_bstr_t>& precedingNames);
