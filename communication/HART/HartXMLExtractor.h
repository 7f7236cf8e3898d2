#pragma once
// Reads the frame's HART responses: the response data bytes and the HART status.
#include <windows.h>
#include <comutil.h>

#include "communication/HART/HartResponseStatus.h"
#include "foundation/NamespaceManager.h"
#include "platform/com/ComPtr.h"
#include "platform/xmlschema/MsxmlUuids.h"

class CHartXMLExtractor {
public:
    CHartXMLExtractor();
    virtual ~CHartXMLExtractor() = default;

    // 526 for a text that is not well-formed; the previous document is then kept.
    void LoadXML(const _bstr_t& response);
    // The first node of the XPath; 528 without a document, 545 with the XPath when it must exist.
    CComPtr<IXMLDOMNode> GetNode(const _bstr_t& xpath, bool mustExist);
    // The byteArray of the response's data; empty when there is none.
    _bstr_t GetByteArray();
    void GetStatus(HartResponseStatus* status);

private:
    unsigned char ByteValue(const wchar_t* xpath);

    CComPtr<IXMLDOMDocument2> m_document;
    CNamespaceManager m_namespaces;
};
