#include "platform/xmlschema/DomAccess.h"

#include "platform/com/ComPtr.h"
#include "platform/com/UniqueBstr.h"

#include <comdef.h>
#include <oleauto.h>

namespace domaccess {

std::wstring ToString(BSTR text)
{
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

namespace {

// Runs a BSTR getter and frees its result.
template <class Getter>
std::wstring ReadText(Getter getter)
{
    CUniqueBstr text;
    std::wstring result;
    if (SUCCEEDED(getter(text.Put())))
        result = ToString(text.Get());
    return result;
}

} // namespace

std::wstring NodeName(IXMLDOMNode* node)
{
    return node ? ReadText([node](BSTR* t) { return node->get_nodeName(t); }) : std::wstring();
}

std::wstring BaseName(IXMLDOMNode* node)
{
    return node ? ReadText([node](BSTR* t) { return node->get_baseName(t); }) : std::wstring();
}

std::wstring NamespaceUri(IXMLDOMNode* node)
{
    return node ? ReadText([node](BSTR* t) { return node->get_namespaceURI(t); }) : std::wstring();
}

DOMNodeType NodeType(IXMLDOMNode* node)
{
    DOMNodeType type = NODE_INVALID;
    if (!node || FAILED(node->get_nodeType(&type)))
        return NODE_INVALID;
    return type;
}

namespace {

std::wstring Value(IXMLDOMNode* attribute)
{
    VARIANT value;
    VariantInit(&value);
    std::wstring result;
    if (SUCCEEDED(attribute->get_nodeValue(&value)) && value.vt == VT_BSTR)
        result = ToString(value.bstrVal);
    VariantClear(&value);
    return result;
}

// Calls visit(attribute) for each attribute until it answers true; answers that attribute.
template <class Visit>
CComPtr<IXMLDOMNode> FindAttribute(IXMLDOMNode* element, Visit visit)
{
    CComPtr<IXMLDOMNamedNodeMap> attributes;
    if (!element || FAILED(element->get_attributes(attributes.put())) || !attributes)
        return CComPtr<IXMLDOMNode>();
    long count = 0;
    attributes->get_length(&count);
    for (long i = 0; i < count; ++i) {
        // Wine fails get_item on a default namespace declaration; such an item is passed over.
        CComPtr<IXMLDOMNode> attribute;
        if (SUCCEEDED(attributes->get_item(i, attribute.put())) && attribute && visit(attribute.get()))
            return attribute;
    }
    return CComPtr<IXMLDOMNode>();
}

} // namespace

std::wstring Attribute(IXMLDOMNode* element, const wchar_t* qualifiedName, bool* found)
{
    CComPtr<IXMLDOMNode> attribute =
        FindAttribute(element, [qualifiedName](IXMLDOMNode* a) { return NodeName(a) == qualifiedName; });
    if (found)
        *found = attribute != nullptr;
    return attribute ? Value(attribute) : std::wstring();
}

std::wstring AttributeNS(IXMLDOMNode* element, const wchar_t* ns, const wchar_t* localName, bool* found)
{
    CComPtr<IXMLDOMNode> attribute = FindAttribute(element, [ns, localName](IXMLDOMNode* a) {
        return BaseName(a) == localName && NamespaceUri(a) == ns;
    });
    if (found)
        *found = attribute != nullptr;
    return attribute ? Value(attribute) : std::wstring();
}

std::wstring LookupNamespace(IXMLDOMNode* node, const std::wstring& prefix, bool* found)
{
    // Read with getAttribute: Wine's attribute map does not find declarations by name.
    const _bstr_t declaration((prefix.empty() ? std::wstring(L"xmlns") : L"xmlns:" + prefix).c_str());
    CComPtr<IXMLDOMNode> current(node);
    while (current && NodeType(current) == NODE_ELEMENT) {
        CComPtr<IXMLDOMElement> element;
        VARIANT value;
        VariantInit(&value);
        if (SUCCEEDED(element.QueryFrom(current)) && element->getAttribute(declaration, &value) == S_OK &&
            value.vt == VT_BSTR) {
            std::wstring ns = ToString(value.bstrVal);
            VariantClear(&value);
            if (found)
                *found = true;
            return ns;
        }
        VariantClear(&value);
        CComPtr<IXMLDOMNode> parent;
        current->get_parentNode(parent.put());
        current = parent;
    }
    if (found)
        *found = false;
    return std::wstring();
}

std::wstring LookupPrefix(IXMLDOMNode* node, const std::wstring& ns, bool* found)
{
    CComPtr<IXMLDOMNode> current(node);
    while (current && NodeType(current) == NODE_ELEMENT) {
        std::wstring prefix;
        CComPtr<IXMLDOMNode> declaration = FindAttribute(current, [&ns](IXMLDOMNode* a) {
            const std::wstring name = NodeName(a);
            return name.compare(0, 6, L"xmlns:") == 0 && Value(a) == ns;
        });
        if (declaration) {
            // The nearer declaration of the same prefix may rebind it; then it does not serve.
            const std::wstring candidate = NodeName(declaration).substr(6);
            bool declared = false;
            if (LookupNamespace(node, candidate, &declared) == ns) {
                if (found)
                    *found = true;
                return candidate;
            }
        }
        CComPtr<IXMLDOMNode> parent;
        current->get_parentNode(parent.put());
        current = parent;
    }
    if (found)
        *found = false;
    return std::wstring();
}

} // namespace domaccess
