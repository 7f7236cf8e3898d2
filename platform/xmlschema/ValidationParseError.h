#pragma once
// A validation failure in the shape of MSXML's parse error, so that the loader formats both the
// same way.
#include "platform/com/ComObject.h"
#include "platform/xmlschema/MsxmlUuids.h"

#include <string>

struct ValidationErrorInfo {
    HRESULT code = S_OK;
    std::wstring url;
    std::wstring reason;
    std::wstring sourceText;
    long line = 0;
    long linePos = 0;
    long filePos = 0;
};

class CValidationParseError : public CComObjectRootEx<CComMultiThreadModel>, public IXMLDOMParseError {
public:
    BEGIN_COM_MAP(CValidationParseError)
    COM_INTERFACE_ENTRY(IXMLDOMParseError)
    COM_INTERFACE_ENTRY2(IDispatch, IXMLDOMParseError)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;

    HRESULT STDMETHODCALLTYPE get_errorCode(LONG* errorCode) override;
    HRESULT STDMETHODCALLTYPE get_url(BSTR* urlString) override;
    HRESULT STDMETHODCALLTYPE get_reason(BSTR* reasonString) override;
    HRESULT STDMETHODCALLTYPE get_srcText(BSTR* sourceString) override;
    HRESULT STDMETHODCALLTYPE get_line(LONG* lineNumber) override;
    HRESULT STDMETHODCALLTYPE get_linepos(LONG* linePosition) override;
    HRESULT STDMETHODCALLTYPE get_filepos(LONG* filePosition) override;

    static HRESULT Create(const ValidationErrorInfo& info, IXMLDOMParseError** error);

private:
    ValidationErrorInfo m_info;
};
