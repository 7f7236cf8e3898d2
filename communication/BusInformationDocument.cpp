#include "communication/BusInformationDocument.h"

#include "foundation/BaseException.h"
#include "foundation/Conversions.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/NullNamespaceManager.h"
#include "foundation/SourceLocation.h"
#include "foundation/XMLLoader.h"
#include "foundation/XMLUtilities.h"
#include "platform/com/ThrowIfFailed.h"

#include <cwchar>

namespace BusInformationDocument {

const wchar_t* const ParameterNamespace = L"x-schema:DTMParameterSchema.xml";
const wchar_t* const FdtNamespace = L"x-schema:FDTDataTypesSchema.xml";

namespace {

const wchar_t* const EmptyElement =
    L"<BusInformation xmlns='x-schema:DTMParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'/>";

template <class T>
void Require(const CComPtr<T>& pointer)
{
    if (!pointer)
        _com_issue_error(E_POINTER);
}

CComPtr<IXMLDOMNode> CreateNode(IXMLDOMDocument2* document, DOMNodeType type, const wchar_t* name,
                                const wchar_t* namespaceUri)
{
    CComPtr<IXMLDOMNode> node;
    ThrowIfFailed(document->createNode(_variant_t(static_cast<long>(type)), _bstr_t(name), _bstr_t(namespaceUri), node.put()));
    Require(node);
    return node;
}

CComPtr<IXMLDOMElement> Root(IXMLDOMDocument2* document)
{
    CComPtr<IXMLDOMElement> root;
    ThrowIfFailed(document->get_documentElement(root.put()));
    Require(root);
    return root;
}

} // namespace

CComPtr<IXMLDOMDocument2> Load(const _bstr_t& xml)
{
    CComPtr<IXMLDOMDocument2> document;
    GetXMLLoader()->LoadFromString(document, xml, false, GetNullNamespaceManager());
    Require(document);
    return document;
}

CComPtr<IXMLDOMDocument2> Create()
{
    return Load(EmptyElement);
}

CComPtr<IXMLDOMElement> AddAddressElement(IXMLDOMDocument2* document, const wchar_t* name)
{
    CComPtr<IXMLDOMNode> node = CreateNode(document, NODE_ELEMENT, name, ParameterNamespace);
    CComPtr<IXMLDOMNode> appended;
    ThrowIfFailed(Root(document)->appendChild(node, appended.put()));
    CComPtr<IXMLDOMElement> element;
    ThrowIfFailed(node.QueryInterface(element.put()));
    return element;
}

void SetPlainAttribute(IXMLDOMElement* element, const wchar_t* name, const _bstr_t& value)
{
    ThrowIfFailed(element->setAttribute(_bstr_t(name), _variant_t(value.length() ? value : _bstr_t(L""))));
}

void SetFdtAttributeIfNotEmpty(IXMLDOMDocument2* document, IXMLDOMElement* element, const wchar_t* name,
                               const _bstr_t& value)
{
    if (value.length() == 0)
        return;
    CComPtr<IXMLDOMNode> node = CreateNode(document, NODE_ATTRIBUTE, name, FdtNamespace);
    ThrowIfFailed(node->put_nodeValue(_variant_t(value)));
    CComPtr<IXMLDOMAttribute> attribute;
    ThrowIfFailed(node.QueryInterface(attribute.put()));
    CComPtr<IXMLDOMAttribute> replaced;
    ThrowIfFailed(element->setAttributeNode(attribute, replaced.put()));
}

_bstr_t Text(IXMLDOMDocument2* document)
{
    return XmlOf(Root(document));
}

_bstr_t AttributeByName(IXMLDOMNode* element, const wchar_t* qualifiedName)
{
    // By the name as written: an fdt attribute is found without selection namespaces, and the
    // namespace declarations an element may carry are never looked at.
    CComPtr<IXMLDOMNamedNodeMap> attributes;
    ThrowIfFailed(element->get_attributes(attributes.put()));
    if (!attributes)
        return _bstr_t(L"");
    CComPtr<IXMLDOMNode> attribute;
    ThrowIfFailed(attributes->getNamedItem(_bstr_t(qualifiedName), attribute.put()));
    if (!attribute)
        return _bstr_t(L"");
    _variant_t value;
    ThrowIfFailed(attribute->get_nodeValue(&value));
    return value.vt == VT_BSTR ? _bstr_t(value) : _bstr_t(L"");
}

_bstr_t AccessAttribute(IXMLDOMNode* element, const wchar_t* qualifiedName)
{
    const _bstr_t value = AttributeByName(element, qualifiedName);
    const wchar_t* text = value;
    if (!text || !*text || std::wcscmp(text, L"0") == 0 || std::wcscmp(text, L"1") == 0)
        return value;
    throw CBaseException(CODE_SITE(L"BusInformationDocument::AccessAttribute"), ErrorCode::InvalidArgument,
                         _bstr_t(qualifiedName) + L"='" + value + L"'");
}

void CheckAddress(const _bstr_t& address)
{
    if (address.length() != 0)
        CConversions::document_to_ulong(address);
}

CComPtr<IXMLDOMNode> CloneElement(const _bstr_t& xml)
{
    CComPtr<IXMLDOMDocument2> document = Load(xml);
    CComPtr<IXMLDOMNode> element = SelectSingle(document, L"//BusInformation");
    Require(element);
    CComPtr<IXMLDOMNode> copy;
    ThrowIfFailed(element->cloneNode(VARIANT_TRUE, copy.put()));
    Require(copy);
    return copy;
}

} // namespace BusInformationDocument
