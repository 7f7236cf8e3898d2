#pragma once
// Writes the DTM's three HART request documents (connect, disconnect, data exchange) from fixed
// templates; values are set on the DOM nodes, so the DOM escapes them.
#include <windows.h>
#include <comutil.h>

#include "foundation/SchemaVersion.h"

class CHartXMLBuilder {
public:
    virtual ~CHartXMLBuilder() = default;

    // From 1.2.1.0 on the connect request carries the system tag.
    void SetSchemaVersion(const SchemaVersion& version) { m_schemaVersion = version; }
    SchemaVersion GetSchemaVersion() const { return m_schemaVersion; }

    _bstr_t ConnectRequest(const _bstr_t& tag, unsigned char shortAddress, const _bstr_t& systemTag);
    _bstr_t DisconnectRequest(const _bstr_t& communicationReference);
    // data: hexadecimal text, two digits a byte; no fdt:CommunicationData when empty.
    _bstr_t DataExchangeRequest(unsigned char commandNumber, const _bstr_t& communicationReference,
                                const _bstr_t& data);

private:
    SchemaVersion m_schemaVersion;
};
