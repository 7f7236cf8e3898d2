#include "communication/HART/HartAccessSynchron.h"

#include "communication/CommunicationDocuments.h"
#include "communication/CommunicationProvider.h"
#include "communication/PendingRequest.h"
#include "foundation/BaseException.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/NullNamespaceManager.h"
#include "foundation/StringUtilities.h"
#include "foundation/XMLLoader.h"
#include "foundation/XMLUtilities.h"

const wchar_t* const kHartProtocolId = L"036D1498-387B-11D4-86E1-00E0987270B9";

namespace {

[[noreturn]] void Raise(const wchar_t* function, unsigned short code, const _bstr_t& details = _bstr_t(L""))
{
    throw CBaseException(CODE_SITE(function), code, details);
}

bool IsLower(const SchemaVersion& a, const SchemaVersion& b)
{
    return a.CompareTo(b) < 0;
}

} // namespace

CHartAccessSynchron::CHartAccessSynchron() = default;

CCommunicationProvider& CHartAccessSynchron::Provider(const wchar_t* function)
{
    if (!m_provider)
        Raise(function, ErrorCode::NotInitialized);
    return *m_provider;
}

void CHartAccessSynchron::Connect(const _bstr_t& tag, unsigned char shortAddress, const _bstr_t& systemTag)
{
    Connect(tag, shortAddress, systemTag, SchemaVersion());
}

void CHartAccessSynchron::Connect(const _bstr_t& tag, unsigned char shortAddress, const _bstr_t& systemTag,
                                  const SchemaVersion& version)
{
    const wchar_t* const name = L"CHartAccessSynchron::Connect";
    CatchAndRethrow(CODE_SITE(name), [&] {
        m_tag = tag;
        m_shortAddress = shortAddress;
        m_systemTag = systemTag;
        m_schemaVersion = version;
        CCommunicationProvider& provider = Provider(name);
        provider.ClearPendingRequests();
        const SchemaVersion installed = GetInstalledSchemaVersion();
        if (IsLower(installed, m_schemaVersion))
            m_schemaVersion = installed;
        m_builder.SetSchemaVersion(m_schemaVersion);
        const _bstr_t request = m_builder.ConnectRequest(m_tag, m_shortAddress, m_systemTag);
        const _bstr_t invokeId = m_idGenerator.NewGuidString();
        provider.ConnectRequest(invokeId, _bstr_t(kHartProtocolId), request);
        ValidateResponseXML(AwaitResponse(invokeId, m_connectTimeout, name));
        if (provider.GetCommunicationReference().length() == 0 ||
            provider.GetConnectionState() != ConnectionState::Connected)
            Raise(name, ErrorCode::NoConnection);
        const SchemaVersion parent = provider.GetParentFdtVersion();
        if (IsLower(parent, m_schemaVersion)) {
            m_schemaVersion = parent;
            m_builder.SetSchemaVersion(m_schemaVersion);
        }
    });
}

void CHartAccessSynchron::Disconnect()
{
    const wchar_t* const name = L"CHartAccessSynchron::Disconnect";
    CatchAndRethrow(CODE_SITE(name), [&] {
        CCommunicationProvider& provider = Provider(name);
        const _bstr_t request = m_builder.DisconnectRequest(provider.GetCommunicationReference());
        const _bstr_t invokeId = m_idGenerator.NewGuidString();
        provider.DisconnectRequest(invokeId, request);
        ValidateResponseXML(AwaitResponse(invokeId, m_disconnectTimeout, name));
    });
}

_bstr_t CHartAccessSynchron::DataExchange(unsigned char commandNumber, HartResponseStatus* status, const _bstr_t& data)
{
    const wchar_t* const name = L"CHartAccessSynchron::DataExchange";
    return CatchAndRethrow(CODE_SITE(name), [&] {
        _bstr_t result(L"");
        if (!status)
            Raise(name, ErrorCode::InvalidArgument, _bstr_t(L"status == NULL"));
        CCommunicationProvider& provider = Provider(name);
        const _bstr_t request =
            m_builder.DataExchangeRequest(commandNumber, provider.GetCommunicationReference(), data);
        const _bstr_t invokeId = m_idGenerator.NewGuidString();
        provider.TransactionRequest(invokeId, request, false);
        ValidateResponseXML(AwaitResponse(invokeId, m_transactionTimeout, name));
        m_extractor.GetStatus(status);
        result = m_extractor.GetByteArray();
        return result;
    });
}

bool CHartAccessSynchron::IsConnected()
{
    return Provider(L"CHartAccessSynchron::IsConnected").IsConnected();
}

_bstr_t CHartAccessSynchron::AwaitResponse(const _bstr_t& invokeId, DWORD timeout, const wchar_t* function)
{
    CPendingRequest record;
    const unsigned long result = Provider(function).WaitForResponse(invokeId, record, timeout);
    if (result != WaitResult::Answered || record.IsAborted())
        Raise(function, ErrorCode::NoResponse, CConversions::ulong_to_string(result));
    return record.GetResponse();
}

void CHartAccessSynchron::ValidateResponseXML(const _bstr_t& response)
{
    if (ContainsCommunicationError(response))
        Raise(L"CHartAccessSynchron::ValidateResponseXML", ErrorCode::Communication, response);
    m_extractor.LoadXML(response);
}

SchemaVersion CHartAccessSynchron::GetInstalledSchemaVersion()
{
    const _bstr_t probe = m_builder.ConnectRequest(_bstr_t(L"tag"), 1, _bstr_t(L"systag"));
    CComPtr<IXMLDOMDocument2> document;
    // Validation fills in the schema's default attributes, among them the schema's version.
    GetXMLLoader()->LoadFromString(document, probe, true, GetNullNamespaceManager());
    const _bstr_t text = CXMLUtilities::GetAttributeValue(document, _bstr_t(L"//FDT"), _bstr_t(L"schemaVersion"), false);
    if (!CStringUtilities::Contains(text, _bstr_t(L".")))
        Raise(L"CHartAccessSynchron::GetInstalledSchemaVersion", ErrorCode::SchemaVersion);
    SchemaVersion installed;
    installed.Parse(text);
    return installed;
}
