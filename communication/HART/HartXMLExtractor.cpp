#include "communication/HART/HartXMLExtractor.h"

#include "foundation/BaseException.h"
#include "foundation/CatchConvention.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/XMLLoader.h"
#include "platform/com/ThrowIfFailed.h"

namespace {

struct NamespaceEntry {
    const wchar_t* prefix;
    const wchar_t* uri;
};

const NamespaceEntry kResponseNamespaces[] = {
    {L"fdt", L"x-schema:FDTDataTypesSchema.xml"},
    {L"fdthart", L"x-schema:FDTHARTCommunicationSchema.xml"},
    {L"dtminfo", L"x-schema:DTMInformationSchema.xml"},
    {L"dt", L"urn:schemas-microsoft-com:datatypes"},
    {L"hartident", L"x-schema:FDTHARTIdentSchema.xml"},
    {L"ident", L"x-schema:DTMIdentSchema.xml"},
    {L"appId", L"x-schema:FDTApplicationIdSchema.xml"},
};

} // namespace

CHartXMLExtractor::CHartXMLExtractor()
{
    for (const NamespaceEntry& entry : kResponseNamespaces)
        m_namespaces.AddNamespace(_bstr_t(entry.prefix), _bstr_t(entry.uri));
}

void CHartXMLExtractor::LoadXML(const _bstr_t& response)
{
    CatchAndRethrow(CODE_SITE(L"CHartXMLExtractor::LoadXML"), [&] {
        CComPtr<IXMLDOMDocument2> loaded;
        GetXMLLoader()->LoadFromString(loaded, response, false, &m_namespaces);
        m_document = loaded;
    });
}

CComPtr<IXMLDOMNode> CHartXMLExtractor::GetNode(const _bstr_t& xpath, bool mustExist)
{
    if (!m_document)
        throw CBaseException(CODE_SITE(L"CHartXMLExtractor::GetNode"), ErrorCode::NotInitialized, _bstr_t(L""));
    CComPtr<IXMLDOMNode> node;
    _bstr_t query(xpath.length() ? xpath : _bstr_t(L""));
    ThrowIfFailed(m_document->selectSingleNode(query.GetBSTR(), node.put()));
    if (!node && mustExist)
        throw CBaseException(CODE_SITE(L"CHartXMLExtractor::GetNode"), ErrorCode::MissingAttribute, xpath);
    return node;
}

_bstr_t CHartXMLExtractor::GetByteArray()
{
    CComPtr<IXMLDOMNode> node = GetNode(_bstr_t(L"//@byteArray"), false);
    if (!node)
        return _bstr_t(L"");
    VARIANT value;
    VariantInit(&value);
    ThrowIfFailed(node->get_nodeValue(&value));
    _variant_t owned(value, false);
    return owned.vt == VT_NULL ? _bstr_t(L"") : _bstr_t(owned);
}

unsigned char CHartXMLExtractor::ByteValue(const wchar_t* xpath)
{
    CComPtr<IXMLDOMNode> node = GetNode(_bstr_t(xpath), true);
    VARIANT value;
    VariantInit(&value);
    ThrowIfFailed(node->get_nodeTypedValue(&value));
    _variant_t typed(value, false);
    // A value outside 0 to 255, or no number at all, fails in the conversion (a COM error).
    typed.ChangeType(VT_UI1);
    return typed.bVal;
}

void CHartXMLExtractor::GetStatus(HartResponseStatus* status)
{
    status->deviceStatus = ByteValue(L"//Status/@deviceStatus");
    if (GetNode(_bstr_t(L"//Status/CommunicationStatus"), false)) {
        status->isCommandResponse = 0;
    } else {
        GetNode(_bstr_t(L"//Status/CommandResponse"), true);
        status->isCommandResponse = 1;
    }
    status->responseCode = ByteValue(L"//Status/*/@value");
}
