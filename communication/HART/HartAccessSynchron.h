#pragma once
// Blocking HART access over the asynchronous FDT channel: connect, disconnect and one HART
// command transaction, each sent through the communication provider under a fresh invoke id,
// waited for, checked for an FDT communication error and read. Runs on the device worker thread.
#include <windows.h>
#include <comutil.h>

#include "communication/HART/HartResponseStatus.h"
#include "communication/HART/HartXMLBuilder.h"
#include "communication/HART/HartXMLExtractor.h"
#include "foundation/IdGenerator.h"
#include "foundation/SchemaVersion.h"

class CCommunicationProvider;

// The FDT protocol id of HART.
extern const wchar_t* const kHartProtocolId;

class CHartAccessSynchron {
public:
    CHartAccessSynchron();
    virtual ~CHartAccessSynchron() = default;

    void SetProvider(CCommunicationProvider* provider) { m_provider = provider; }

    // Opens the HART connection to the device at shortAddress. The version in use becomes the
    // lowest of the given one, the installed schema's and the parent frame's FDT version.
    void Connect(const _bstr_t& tag, unsigned char shortAddress, const _bstr_t& systemTag);
    void Connect(const _bstr_t& tag, unsigned char shortAddress, const _bstr_t& systemTag, const SchemaVersion& version);
    void Disconnect();
    // One HART command: data and the result are hexadecimal texts, two upper-case digits a byte.
    // The response code is not judged here.
    _bstr_t DataExchange(unsigned char commandNumber, HartResponseStatus* status, const _bstr_t& data);
    // Initialised and Online; 528 without a provider.
    bool IsConnected();

    SchemaVersion GetSchemaVersion() const { return m_schemaVersion; }

protected:
    void ValidateResponseXML(const _bstr_t& response);
    SchemaVersion GetInstalledSchemaVersion();

private:
    CCommunicationProvider& Provider(const wchar_t* function);
    // The response to the request of invokeId; 568 with the wait result when there is none.
    _bstr_t AwaitResponse(const _bstr_t& invokeId, DWORD timeout, const wchar_t* function);

    CCommunicationProvider* m_provider = nullptr;
    _bstr_t m_tag;
    unsigned char m_shortAddress = 0;
    _bstr_t m_systemTag;
    SchemaVersion m_schemaVersion;
    // No limit: a wait ends with the answer, an abort or the provider's termination.
    DWORD m_transactionTimeout = INFINITE;
    DWORD m_connectTimeout = INFINITE;
    DWORD m_disconnectTimeout = INFINITE;
    CHartXMLExtractor m_extractor;
    CHartXMLBuilder m_builder;
    CIdGenerator m_idGenerator;
};
