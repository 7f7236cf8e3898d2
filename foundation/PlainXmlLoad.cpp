#include "foundation/PlainXmlLoad.h"

#include "foundation/BaseException.h"
#include "foundation/SourceLocation.h"

namespace {

const unsigned short ErrorInvalidXml = 526;
const unsigned short ErrorCreateObject = 534;

CComPtr<IXMLDOMDocument2> CreateDocument()
{
    CComPtr<IXMLDOMDocument2> document;
    if (FAILED(CoCreateInstance(CLSID_DOMDocument30, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                document.put_void())) ||
        !document)
        throw CBaseException(SOURCE_LOCATION(L"CreateDocument"), ErrorCreateObject, L"CLSID_DOMDocument30");
    document->put_async(VARIANT_FALSE);
    // These documents are read for their texts only: nothing outside them is fetched.
    document->put_validateOnParse(VARIANT_FALSE);
    document->put_resolveExternals(VARIANT_FALSE);
    return document;
}

_bstr_t ParseErrorReason(IXMLDOMDocument2* document)
{
    CComPtr<IXMLDOMParseError> error;
    BSTR reason = nullptr;
    if (SUCCEEDED(document->get_parseError(error.put())) && error)
        error->get_reason(&reason);
    return reason ? _bstr_t(reason, false) : _bstr_t(L"");
}

} // namespace

CComPtr<IXMLDOMDocument2> LoadPlainXmlText(const _bstr_t& text)
{
    CComPtr<IXMLDOMDocument2> document = CreateDocument();
    _bstr_t source = text.length() ? text : _bstr_t(L"");
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (FAILED(document->loadXML(source, &loaded)) || loaded != VARIANT_TRUE)
        throw CBaseException(SOURCE_LOCATION(L"LoadPlainXmlText"), ErrorInvalidXml, ParseErrorReason(document));
    return document;
}

CComPtr<IXMLDOMDocument2> LoadPlainXmlFile(const _bstr_t& path, _bstr_t& error)
{
    error = L"";
    CComPtr<IXMLDOMDocument2> document = CreateDocument();
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (FAILED(document->load(_variant_t(path), &loaded)) || loaded != VARIANT_TRUE) {
        error = ParseErrorReason(document);
        return nullptr;
    }
    return document;
}
