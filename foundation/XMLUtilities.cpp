#include "foundation/XMLUtilities.h"

#include "foundation/BaseException.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/SourceLocation.h"
#include "platform/com/ThrowIfFailed.h"

#include <cwchar>

namespace {

const wchar_t kCannotCreateNode[] = L"Fail to create new XML node.";

[[noreturn]] void RaiseNullPointer()
{
    throw _com_error(E_POINTER);
}

// A text argument for the DOM: a real BSTR, empty rather than null.
class CTextArgument {
public:
    explicit CTextArgument(const _bstr_t& text)
        : m_text(static_cast<const wchar_t*>(text) ? text : _bstr_t(L""))
    {
    }
    operator BSTR() { return m_text.GetBSTR(); }

private:
    _bstr_t m_text;
};

CTextArgument Text(const _bstr_t& text)
{
    return CTextArgument(text);
}

bool SameText(BSTR a, const _bstr_t& b)
{
    const UINT length = a ? SysStringLen(a) : 0;
    return length == b.length() && (length == 0 || wmemcmp(a, static_cast<const wchar_t*>(b), length) == 0);
}

DOMNodeType TypeOf(IXMLDOMNode* node)
{
    DOMNodeType type = NODE_INVALID;
    ThrowIfFailed(node->get_nodeType(&type));
    return type;
}

VARIANT AsVariant(IXMLDOMNode* node)
{
    VARIANT v;
    v.vt = VT_DISPATCH;
    v.pdispVal = node;
    return v;
}

// The attribute at index; false for an item the DOM cannot hand out. Wine fails on a default
// namespace declaration ("xmlns"), which MSXML hands out like any attribute.
bool AttributeAt(IXMLDOMNamedNodeMap* attributes, LONG index, CComPtr<IXMLDOMNode>& attribute)
{
    return SUCCEEDED(attributes->get_item(index, attribute.put())) && attribute;
}

// An element target: the node itself for an empty XPath, else the first selected node.
CComPtr<IXMLDOMNode> ElementTarget(IXMLDOMNode* node, const _bstr_t& xpath)
{
    CComPtr<IXMLDOMNode> target = xpath.length() == 0 ? CComPtr<IXMLDOMNode>(node) : SelectSingle(node, xpath);
    if (target && TypeOf(target) != NODE_ELEMENT)
        target.Release();
    return target;
}

} // namespace

_bstr_t CXMLUtilities::GetNodeValue(IXMLDOMNode* node, const _bstr_t& xpath, bool mustExist)
{
    if (!node)
        throw CBaseException(CODE_SITE(L"CXMLUtilities::GetNodeValue"), ErrorCode::InvalidArgument, L"");
    if (std::optional<_bstr_t> text = FindNodeText(node, xpath, ElementRead::Refused))
        return *text;
    if (mustExist)
        throw CBaseException(CODE_SITE(L"CXMLUtilities::GetNodeValue"), ErrorCode::InvalidXPath, xpath);
    return _bstr_t(L"");
}

_variant_t CXMLUtilities::GetNodeValueVariant(IXMLDOMNode* node, const _bstr_t& xpath, bool mustExist)
{
    if (!node)
        throw CBaseException(CODE_SITE(L"CXMLUtilities::GetNodeValueVariant"), ErrorCode::InvalidArgument, L"");
    CComPtr<IXMLDOMNode> found = SelectSingle(node, xpath);
    if (!found) {
        if (mustExist)
            throw CBaseException(CODE_SITE(L"CXMLUtilities::GetNodeValueVariant"), ErrorCode::InvalidXPath, xpath);
        return _variant_t(L"");
    }
    _variant_t nodeValue;
    ThrowIfFailed(found->get_nodeValue(&nodeValue));
    return nodeValue;
}

_bstr_t CXMLUtilities::GetAttributeValue(IXMLDOMNode* node, const _bstr_t& xpath, const _bstr_t& name,
                                         bool mustExist)
{
    if (!node)
        throw CBaseException(CODE_SITE(L"CXMLUtilities::GetAttributeValue"), ErrorCode::InvalidArgument, L"");
    CComPtr<IXMLDOMNode> target = ElementTarget(node, xpath);
    if (!target) {
        if (mustExist)
            throw CBaseException(CODE_SITE(L"CXMLUtilities::GetAttributeValue"), ErrorCode::InvalidXPath, xpath);
        return _bstr_t(L"");
    }
    CComPtr<IXMLDOMNamedNodeMap> attributes;
    ThrowIfFailed(target->get_attributes(attributes.put()));
    LONG count = 0;
    if (attributes)
        ThrowIfFailed(attributes->get_length(&count));
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> attribute;
        if (!AttributeAt(attributes, i, attribute))
            continue;
        _bstr_t baseName;
        _bstr_t nodeName;
        ThrowIfFailed(attribute->get_baseName(baseName.GetAddress()));
        ThrowIfFailed(attribute->get_nodeName(nodeName.GetAddress()));
        if (SameText(baseName, name) || SameText(nodeName, name)) {
            _variant_t value;
            ThrowIfFailed(attribute->get_nodeValue(&value));
            return _bstr_t(value);
        }
    }
    return _bstr_t(L"");
}

void CXMLUtilities::SetAttributeValue(IXMLDOMNode* node, const _bstr_t& xpath, const _bstr_t& name,
                                      const _bstr_t& value)
{
    if (!node)
        throw CBaseException(CODE_SITE(L"CXMLUtilities::SetAttributeValue"), ErrorCode::InvalidArgument, L"");
    CComPtr<IXMLDOMNode> target = xpath.length() == 0 ? CComPtr<IXMLDOMNode>(node) : SelectSingle(node, xpath);
    if (!target)
        return;
    CComPtr<IXMLDOMNamedNodeMap> attributes;
    ThrowIfFailed(target->get_attributes(attributes.put()));
    if (!attributes)
        RaiseNullPointer();
    _variant_t text(value.length() ? value : _bstr_t(L""));
    // Looked up by the name as written, like "./@" + name in the query language, so that a
    // prefixed name is found whatever prefixes the document's queries bind.
    CComPtr<IXMLDOMNode> existing;
    ThrowIfFailed(attributes->getNamedItem(Text(name), existing.put()));
    if (existing) {
        ThrowIfFailed(existing->put_nodeValue(text));
        return;
    }
    CComPtr<IXMLDOMDocument> document;
    if (TypeOf(target) == NODE_DOCUMENT)
        document.QueryFrom(target);
    else
        ThrowIfFailed(target->get_ownerDocument(document.put()));
    if (!document)
        RaiseNullPointer();
    CComPtr<IXMLDOMAttribute> attribute;
    ThrowIfFailed(document->createAttribute(Text(name), attribute.put()));
    if (!attribute)
        RaiseNullPointer();
    ThrowIfFailed(attribute->put_nodeValue(text));
    CComPtr<IXMLDOMNode> replaced;
    ThrowIfFailed(attributes->setNamedItem(attribute, replaced.put()));
}

void CXMLUtilities::RemoveXMLAttribute(IXMLDOMNode* node, const _bstr_t& name)
{
    CComPtr<IXMLDOMElement> element;
    if (!node || FAILED(element.QueryFrom(node)) || !element || FAILED(element->removeAttribute(Text(name))))
        throw CBaseException(CODE_SITE(L"CXMLUtilities::RemoveXMLAttribute"), ErrorCode::InvalidArgument, L"");
}

void CXMLUtilities::RemoveXMLElement(IXMLDOMNode* node)
{
    CComPtr<IXMLDOMNode> parent;
    CComPtr<IXMLDOMNode> removed;
    if (!node || FAILED(node->get_parentNode(parent.put())) || !parent ||
        FAILED(parent->removeChild(node, removed.put())) || !removed)
        throw CBaseException(CODE_SITE(L"CXMLUtilities::RemoveXMLElement"), ErrorCode::InvalidArgument, L"");
}

void CXMLUtilities::ReplaceXMLElement(IXMLDOMNode* oldNode, IXMLDOMNode* newNode)
{
    CComPtr<IXMLDOMNode> parent;
    CComPtr<IXMLDOMNode> replaced;
    if (!oldNode || !newNode || FAILED(oldNode->get_parentNode(parent.put())) || !parent ||
        FAILED(parent->replaceChild(newNode, oldNode, replaced.put())) || !replaced)
        throw CBaseException(CODE_SITE(L"CXMLUtilities::ReplaceXMLElement"), ErrorCode::InvalidArgument, L"");
}

CComPtr<IXMLDOMElement> CXMLUtilities::CloneNode(IXMLDOMNode* source, const _bstr_t& newName)
{
    if (!source)
        throw CBaseException(CODE_SITE(L"CXMLUtilities::CloneNode"), ErrorCode::InvalidArgument, L"");
    // Only elements are rebuilt. MSXML refuses an element named like another node kind
    // ("#text"); other DOMs make one, so such a node is refused here.
    if (TypeOf(source) != NODE_ELEMENT)
        throw CBaseException(CODE_SITE(L"CXMLUtilities::CloneNode"), ErrorCode::UnknownError, kCannotCreateNode);
    _bstr_t name = newName;
    if (name.length() == 0)
        ThrowIfFailed(source->get_nodeName(name.GetAddress()));
    _bstr_t ns;
    ThrowIfFailed(source->get_namespaceURI(ns.GetAddress()));
    CComPtr<IXMLDOMDocument> document;
    ThrowIfFailed(source->get_ownerDocument(document.put()));
    if (!document)
        throw CBaseException(CODE_SITE(L"CXMLUtilities::CloneNode"), ErrorCode::UnknownError, kCannotCreateNode);

    VARIANT kind;
    kind.vt = VT_I4;
    kind.lVal = NODE_ELEMENT;
    CComPtr<IXMLDOMNode> created;
    ThrowIfFailed(document->createNode(kind, Text(name), Text(ns), created.put()));
    CComPtr<IXMLDOMElement> element;
    if (!created || FAILED(element.QueryFrom(created)) || !element)
        throw CBaseException(CODE_SITE(L"CXMLUtilities::CloneNode"), ErrorCode::UnknownError, kCannotCreateNode);

    CComPtr<IXMLDOMNamedNodeMap> sourceAttributes;
    CComPtr<IXMLDOMNamedNodeMap> newAttributes;
    ThrowIfFailed(source->get_attributes(sourceAttributes.put()));
    ThrowIfFailed(element->get_attributes(newAttributes.put()));
    LONG count = 0;
    if (sourceAttributes)
        ThrowIfFailed(sourceAttributes->get_length(&count));
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> attribute;
        if (!AttributeAt(sourceAttributes, i, attribute))
            continue;
        _bstr_t attributeName;
        ThrowIfFailed(attribute->get_nodeName(attributeName.GetAddress()));
        _variant_t value;
        ThrowIfFailed(attribute->get_nodeValue(&value));
        // Wine gives an element created in a namespace its declaration already; a second
        // declaration of the same name would make the text malformed.
        _variant_t present;
        if (element->getAttribute(Text(attributeName), &present) == S_OK && present == value)
            continue;
        CComPtr<IXMLDOMAttribute> copy;
        ThrowIfFailed(document->createAttribute(Text(attributeName), copy.put()));
        if (!copy || !newAttributes)
            RaiseNullPointer();
        ThrowIfFailed(copy->put_nodeValue(value));
        CComPtr<IXMLDOMNode> replaced;
        ThrowIfFailed(newAttributes->setNamedItem(copy, replaced.put()));
    }

    CComPtr<IXMLDOMNode> child;
    ThrowIfFailed(source->get_firstChild(child.put()));
    while (child) {
        CComPtr<IXMLDOMElement> childCopy = CloneNode(child, _bstr_t(L""));
        CComPtr<IXMLDOMNode> appended;
        ThrowIfFailed(element->appendChild(childCopy, appended.put()));
        CComPtr<IXMLDOMNode> next;
        ThrowIfFailed(child->get_nextSibling(next.put()));
        child = next;
    }
    return element;
}

void SetNodeValue(IXMLDOMNode* node, const _bstr_t& xpath, const _bstr_t& value)
{
    if (!node)
        return;
    CComPtr<IXMLDOMNode> found = SelectSingle(node, xpath);
    if (found)
        ThrowIfFailed(found->put_nodeValue(_variant_t(value.length() ? value : _bstr_t(L""))));
}

bool NodeExists(IXMLDOMNode* node, const _bstr_t& xpath)
{
    return node && SelectSingle(node, xpath);
}

void InsertChildNode(IXMLDOMNode* parent, IXMLDOMNode* child, bool deepClone, bool asFirst)
{
    if (!parent || (deepClone && !child))
        RaiseNullPointer();
    CComPtr<IXMLDOMNode> inserted(child);
    if (deepClone)
        ThrowIfFailed(child->cloneNode(VARIANT_TRUE, inserted.put()));
    CComPtr<IXMLDOMNode> first;
    ThrowIfFailed(parent->get_firstChild(first.put()));
    CComPtr<IXMLDOMNode> result;
    if (!first || !asFirst)
        ThrowIfFailed(parent->appendChild(inserted, result.put()));
    else
        ThrowIfFailed(parent->insertBefore(inserted, AsVariant(first), result.put()));
}

void InsertChildNodeAt(IXMLDOMNode* node, const _bstr_t& xpath, IXMLDOMNode* child, bool deepClone, bool asFirst)
{
    if (!node)
        RaiseNullPointer();
    CComPtr<IXMLDOMNode> target = SelectSingle(node, xpath);
    if (!target)
        RaiseNullPointer();
    InsertChildNode(target, child, deepClone, asFirst);
}

void InsertChildInOrder(IXMLDOMNode* parent, IXMLDOMNode* child, const std::vector<_bstr_t>& precedingNames)
{
    if (!parent)
        RaiseNullPointer();
    auto listed = [&precedingNames](BSTR name) {
        for (const _bstr_t& listedName : precedingNames)
            if (SameText(name, listedName))
                return true;
        return false;
    };
    CComPtr<IXMLDOMNode> current;
    ThrowIfFailed(parent->get_firstChild(current.put()));
    while (current) {
        _bstr_t nodeName;
        _bstr_t baseName;
        ThrowIfFailed(current->get_nodeName(nodeName.GetAddress()));
        ThrowIfFailed(current->get_baseName(baseName.GetAddress()));
        if (!listed(nodeName) && !listed(baseName)) {
            CComPtr<IXMLDOMNode> result;
            ThrowIfFailed(parent->insertBefore(child, AsVariant(current), result.put()));
            return;
        }
        CComPtr<IXMLDOMNode> next;
        ThrowIfFailed(current->get_nextSibling(next.put()));
        current = next;
    }
    CComPtr<IXMLDOMNode> result;
    ThrowIfFailed(parent->appendChild(child, result.put()));
}

CComPtr<IXMLDOMNode> SelectSingle(IXMLDOMNode* node, const _bstr_t& xpath)
{
    if (!node)
        RaiseNullPointer();
    CComPtr<IXMLDOMNode> found;
    ThrowIfFailed(node->selectSingleNode(Text(xpath), found.put()));
    return found;
}

std::optional<_bstr_t> FindNodeText(IXMLDOMNode* node, const _bstr_t& xpath, ElementRead element)
{
    CComPtr<IXMLDOMNode> found = SelectSingle(node, xpath);
    if (!found)
        return std::nullopt;
    _variant_t value;
    ThrowIfFailed(found->get_nodeValue(&value));
    if (value.vt == VT_NULL && element == ElementRead::Content) {
        _bstr_t text;
        ThrowIfFailed(found->get_text(text.GetAddress()));
        return text.GetBSTR() ? text : _bstr_t(L"");
    }
    // Anything else goes through the standard conversion, which raises for a node without a value.
    _bstr_t text(value);
    return text.GetBSTR() ? text : _bstr_t(L"");
}

std::vector<CComPtr<IXMLDOMNode>> SelectAll(IXMLDOMNode* node, const _bstr_t& xpath)
{
    if (!node)
        RaiseNullPointer();
    CComPtr<IXMLDOMNodeList> list;
    ThrowIfFailed(node->selectNodes(Text(xpath), list.put()));
    std::vector<CComPtr<IXMLDOMNode>> nodes;
    if (!list)
        return nodes;
    long length = 0;
    ThrowIfFailed(list->get_length(&length));
    for (long i = 0; i < length; ++i) {
        CComPtr<IXMLDOMNode> item;
        ThrowIfFailed(list->get_item(i, item.put()));
        if (item)
            nodes.push_back(item);
    }
    return nodes;
}

_bstr_t XmlOf(IXMLDOMNode* node)
{
    if (!node)
        RaiseNullPointer();
    BSTR xml = nullptr;
    ThrowIfFailed(node->get_xml(&xml));
    return _bstr_t(xml, false);
}
