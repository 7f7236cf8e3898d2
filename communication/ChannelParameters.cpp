// CChannel: identifier, tag, protection and the channel-parameter document. The tag and the
// extended values live as channel properties in the owning DTM's repository; the document itself
// is not persisted and is rebuilt from them whenever it is handed out.
#include "communication/Channel.h"

#include "communication/IChannelHandler.h"
#include "dtmbase/DTMStateMachine.h"
#include "dtmbase/IChannelOwner.h"
#include "dtmbase/IDTMNotification.h"
#include "dtmbase/PersistenceManager.h"
#include "foundation/BaseException.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/FdtCommonNamespaceManager.h"
#include "foundation/Logger.h"
#include "foundation/Repository.h"
#include "foundation/ScopeGuard.h"
#include "foundation/SourceLocation.h"
#include "foundation/StringUtilities.h"
#include "foundation/XMLLoader.h"
#include "foundation/XMLUtilities.h"
#include "platform/com/ThrowIfFailed.h"

#include <stdexcept>

namespace {

const HRESULT ResultNotInitialized = ErrorCodeResult(ErrorCode::NotInitialized);
const HRESULT ResultProtected = ErrorCodeResult(ErrorCode::ChannelProtected);
const HRESULT ResultInvalidXml = ErrorCodeResult(ErrorCode::InvalidXml);

const wchar_t* const PropertyTag = L"tag";
const wchar_t* const PropertyProtection = L"protectedByChannelAssignment";
const wchar_t* const PropertyFrameApplicationTag = L"frameApplicationTag";

const wchar_t* const ParameterTemplate =
    L"<?xml version='1.0'?><FDT xmlns='x-schema:FDTBasicChannelParameterSchema.xml' "
    L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
    L"\t<FDTChannelType>\t\t<fdt:VersionInformation name='' />\t</FDTChannelType>"
    L"\t<FDTBasicChannel fdt:tag='CHANNEL_TAG' fdt:id='CHANNEL_ID' /></FDT>";

const wchar_t* const Unsupported = L"UNSUPPORTED";

// The channel's documents are queried with the prefix fdt as they write it; Wine's DOM finds a
// prefixed attribute step only when the prefix is bound (see Channel.cpp).
INamespaceManager* QueryPrefixes()
{
    return GetFdtCommonNamespaceManager();
}

_bstr_t TextOrEmpty(const _bstr_t& text)
{
    return static_cast<const wchar_t*>(text) ? text : _bstr_t(L"");
}

} // namespace

struct CChannel::ChannelProperties {
    _bstr_t tag;
    bool hasProtection = false;
    _bstr_t protection;  // "1" or "0"
    bool hasFrameApplicationTag = false;
    _bstr_t frameApplicationTag;
};

_bstr_t CChannel::MakePropertyKey(const _bstr_t& name) const
{
    return _bstr_t(L"ChannelProperty::") + TextOrEmpty(m_channelId) + _bstr_t(L"::") + TextOrEmpty(name);
}

CRepository& CChannel::Repository() const
{
    CPersistenceManager* persistence = Owner(L"CChannel::Repository").GetPersistenceManager();
    if (!persistence)
        throw CBaseException(CODE_SITE(L"CChannel::Repository"), ErrorCode::NotInitialized,
                             _bstr_t(L"persistence manager"));
    return persistence->GetRepository();
}

_bstr_t CChannel::GetProperty(const _bstr_t& name) const
{
    return _bstr_t(Repository().GetValue(MakePropertyKey(name)));
}

bool CChannel::TryGetProperty(const _bstr_t& name, _bstr_t& value) const
{
    CRepository& repository = Repository();
    _variant_t stored;
    try {
        stored = repository.GetValue(MakePropertyKey(name));
    } catch (const std::runtime_error&) {
        // The repository's answer for a key it does not hold.
        return false;
    }
    value = _bstr_t(stored);
    return true;
}

void CChannel::SetProperty(const _bstr_t& name, const _bstr_t& value)
{
    Repository().SetValue(MakePropertyKey(name), _variant_t(TextOrEmpty(value)));
}

// --- the parameter document ---

CComPtr<IXMLDOMDocument2> CChannel::CreateParameterTemplate() const
{
    CComPtr<IXMLDOMDocument2> document;
    GetXMLLoader()->LoadFromString(document, _bstr_t(ParameterTemplate), false, QueryPrefixes());
    return document;
}

CChannel::ChannelProperties CChannel::ReadChannelProperties(IXMLDOMDocument2* document) const
{
    ChannelProperties properties;
    properties.tag = CXMLUtilities::GetNodeValue(document, m_tagXPath, false);
    if (!IsProcessValueChannel())
        return properties;
    const _bstr_t protection = CXMLUtilities::GetNodeValue(document, m_protectionXPath, false);
    if (protection.length() != 0) {
        properties.protection = CConversions::bool_to_string(CConversions::string_to_bool(protection));
        properties.hasProtection = true;
    }
    const _bstr_t frameApplicationTag = CXMLUtilities::GetNodeValue(document, m_frameApplicationTagXPath, false);
    if (frameApplicationTag.length() != 0) {
        properties.frameApplicationTag = frameApplicationTag;
        properties.hasFrameApplicationTag = true;
    }
    return properties;
}

void CChannel::WriteChannelProperties(const ChannelProperties& properties)
{
    SetProperty(PropertyTag, properties.tag);
    if (properties.hasProtection)
        SetProperty(PropertyProtection, properties.protection);
    if (properties.hasFrameApplicationTag)
        SetProperty(PropertyFrameApplicationTag, properties.frameApplicationTag);
}

void CChannel::StoreChannelProperties(IXMLDOMDocument2* document)
{
    if (!m_parameterDocument || !document)
        return;
    WriteChannelProperties(ReadChannelProperties(document));
}

void CChannel::FillParameterDocument(IXMLDOMDocument2* document)
{
    SetNodeValue(document, m_tagXPath, GetProperty(PropertyTag));
    if (!IsProcessValueChannel())
        return;
    _bstr_t value;
    if (TryGetProperty(PropertyProtection, value))
        SetNodeValue(document, m_protectionXPath, value);
    if (TryGetProperty(PropertyFrameApplicationTag, value))
        SetNodeValue(document, m_frameApplicationTagXPath, value);
}

void CChannel::RefreshParameterDocument()
{
    SetNodeValue(m_parameterDocument, m_idXPath, m_channelId);
    FillParameterDocument(m_parameterDocument);
}

_bstr_t CChannel::ParameterXML()
{
    RefreshParameterDocument();
    return XmlOf(m_parameterDocument);
}

CComPtr<IXMLDOMDocument2> CChannel::ValidateChannelParameters(const _bstr_t& parameters, bool validate)
{
    CComPtr<IXMLDOMDocument2> document;
    CBaseException cause;
    const bool loaded = CatchAndStore(cause, CODE_SITE(L"CChannel::ValidateChannelParameters"), [&] {
        GetXMLLoader()->LoadFromString(document, parameters, validate, QueryPrefixes());
    });
    if (!loaded || !document) {
        // The loader's reason goes to the log; the caller sees the refused text.
        if (cause.HasError())
            LogException(TagForLog(), cause);
        throw CBaseException(CODE_SITE(L"CChannel::ValidateChannelParameters"), ErrorCode::InvalidXml,
                             TextOrEmpty(parameters));
    }
    const _bstr_t tag = CXMLUtilities::GetNodeValue(document, m_tagXPath, false);
    if (CStringUtilities::Contains(tag, _bstr_t(L"/")))
        throw CBaseException(CODE_SITE(L"CChannel::ValidateChannelParameters"), ErrorCode::InvalidTagCharacter, tag);
    return document;
}

// --- IChannelConfiguration: identity and parameters ---

HRESULT STDMETHODCALLTYPE CChannel::SetChannelId(BSTR channelId)
{
    return RunActionBody(L"CChannel::SetChannelId", NoCondition, [&] {
        const _bstr_t identifier(TextOrEmpty(_bstr_t(channelId)));
        if (CStringUtilities::Equals(identifier, m_channelId, false))
            return;
        if (m_channelId.length() != 0) {
            Warn(CODE_SITE(L"CChannel::SetChannelId"), _bstr_t(L"Channel ID ignored. Already set!"), identifier);
            return;
        }
        SetNodeValue(m_parameterDocument, m_idXPath, identifier);
        m_channelId = CXMLUtilities::GetNodeValue(m_parameterDocument, m_idXPath, false);
        StoreChannelProperties(m_parameterDocument);
    });
}

HRESULT STDMETHODCALLTYPE CChannel::GetChannelId(BSTR* channelId)
{
    if (!channelId)
        return E_POINTER;
    return CopyOutText(m_channelId, channelId);
}

HRESULT STDMETHODCALLTYPE CChannel::SetChannelTag(BSTR tag)
{
    return RunActionBody(L"CChannel::SetChannelTag", NoCondition, [&] { SetProperty(PropertyTag, _bstr_t(tag)); });
}

HRESULT STDMETHODCALLTYPE CChannel::GetChannelTag(BSTR* tag)
{
    return RunTextBody(L"CChannel::GetChannelTag", tag, NoCondition, [&](_bstr_t& text) {
        _bstr_t stored;
        if (TryGetProperty(PropertyTag, stored))
            text = stored;
    });
}

HRESULT STDMETHODCALLTYPE CChannel::IsChannelProtected(VARIANT_BOOL* isProtected)
{
    // Only a process-value channel keeps a protection.
    return RunBoolBody(L"CChannel::IsChannelProtected", isProtected, NoCondition, [&] {
        return IsProcessValueChannel() && CConversions::string_to_bool(GetProperty(PropertyProtection));
    });
}

HRESULT STDMETHODCALLTYPE CChannel::SetParameterXML(BSTR parameterXml)
{
    TraceEntry(L"CChannel::SetParameterXML", __FILE__, __LINE__);
    if (m_channelId.length() == 0)
        return ResultNotInitialized;
    VARIANT_BOOL isProtected = VARIANT_FALSE;
    IsChannelProtected(&isProtected);
    if (isProtected == VARIANT_TRUE)
        return ResultProtected;
    const bool taken = GuardBody(L"CChannel::SetParameterXML", __FILE__, __LINE__, [&] {
        CComPtr<IXMLDOMDocument2> document = ValidateChannelParameters(_bstr_t(parameterXml), false);
        // Checked before anything changes: a refused document leaves document and properties alone.
        const ChannelProperties properties = ReadChannelProperties(document);
        m_parameterDocument = document;
        WriteChannelProperties(properties);
    });
    return taken ? S_OK : ResultInvalidXml;
}

HRESULT STDMETHODCALLTYPE CChannel::GetParameterXML(BSTR* parameterXml)
{
    return RunCompletedTextBody(L"CChannel::GetParameterXML", parameterXml, NoCondition, [&](_bstr_t& text) {
        if (m_channelId.length() == 0)
            return ResultNotInitialized;
        text = ParameterXML();
        return S_OK;
    });
}

// --- IFdtChannel: channel parameters ---

HRESULT STDMETHODCALLTYPE CChannel::GetChannelParameters(BSTR, BSTR protocolId, BSTR* parameters)
{
    const _bstr_t protocol(protocolId);
    return RunTextBody(L"CChannel::GetChannelParameters", parameters, DtmCondition::Channel, [&](_bstr_t& answer) {
        if (m_channelHandler)
            answer = m_channelHandler->GetChannelParameters(m_channelId, protocol);
        if (CStringUtilities::Equals(answer, _bstr_t(Unsupported), true)) {
            answer = L"";
            return;
        }
        if (answer.length() != 0)
            return;
        if (IsProtocolSupported(protocol)) {
            BSTR own = nullptr;
            GetParameterXML(&own);
            answer = _bstr_t(own, false);
            return;
        }
        CComPtr<IXMLDOMDocument2> document = CreateParameterTemplate();
        FillParameterDocument(document);
        SetNodeValue(document, m_idXPath, m_channelId);
        Warn(CODE_SITE(L"CChannel::GetChannelParameters"),
             _bstr_t(L"Protocol is not supported. Did you forget to call AddSupportedProtocol()?"), protocol);
        answer = XmlOf(document);
    });
}

HRESULT STDMETHODCALLTYPE CChannel::SetChannelParameters(BSTR, BSTR protocolId, BSTR parameters,
                                                         VARIANT_BOOL* accepted)
{
    const _bstr_t protocol(protocolId);
    const _bstr_t text(parameters);
    const HRESULT answer = RunBoolBody(L"CChannel::SetChannelParameters", accepted, DtmCondition::Channel, [&] {
        IChannelOwner& owner = Owner(L"CChannel::SetChannelParameters");
        CPersistenceManager* persistence = owner.GetPersistenceManager();
        if (!persistence || !persistence->LockDataSet())
            throw CBaseException(CODE_SITE(L"CChannel::SetChannelParameters"), ErrorCode::DataSetCannotBeLocked,
                                 _bstr_t(L""));
        CScopeGuard unlock([&] {
            GuardBody(L"CChannel::SetChannelParameters", __FILE__, __LINE__, [&] { persistence->UnlockDataSet(); });
        });

        CComPtr<IXMLDOMDocument2> document = ValidateChannelParameters(text, true);
        const _bstr_t identifier = CXMLUtilities::GetNodeValue(document, m_idXPath, false);
        if (!CStringUtilities::Equals(identifier, m_channelId, false))
            throw CBaseException(CODE_SITE(L"CChannel::SetChannelParameters"), ErrorCode::InvalidXml,
                                 TextOrEmpty(text));
        if (m_channelHandler && !m_channelHandler->SetChannelParameters(m_channelId, protocol, text))
            throw CBaseException(CODE_SITE(L"CChannel::SetChannelParameters"), ErrorCode::ChannelParametersRefused,
                                 m_channelId);
        if (!IsProtocolSupported(protocol))
            throw CBaseException(CODE_SITE(L"CChannel::SetChannelParameters"), ErrorCode::ProtocolNotSupported,
                                 TextOrEmpty(protocol));
        StoreChannelProperties(document);
        owner.GetNotification()->SignalSaveRequest();
        return true;
    });
    if (answer == S_OK && *accepted != VARIANT_TRUE && m_owner)
        GuardBody(L"CChannel::SetChannelParameters", __FILE__, __LINE__,
                  [&] { m_owner->GetNotification()->SignalError(_bstr_t(L"SetChannelParameters failed!")); });
    return answer;
}
