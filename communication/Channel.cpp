#include "communication/Channel.h"

#include "communication/DTMProxy.h"
#include "communication/DtmDeviceList.h"
#include "communication/IChannelHandler.h"
#include "communication/IChannelRequestHandler.h"
#include "dtmbase/DTMStateMachine.h"
#include "dtmbase/IChannelOwner.h"
#include "dtmbase/IContainerServices.h"
#include "dtmbase/IDTMStatus.h"
#include "dtmbase/DTMParameterDocumentImpl.h"
#include "dtmbase/FdtEnumerations.h"
#include "dtmbase/PersistenceManager.h"
#include "foundation/BaseException.h"
#include "foundation/CatchConvention.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/FdtCommonNamespaceManager.h"
#include "foundation/Logger.h"
#include "foundation/PathUtilities.h"
#include "foundation/SourceLocation.h"
#include "foundation/StringUtilities.h"
#include "platform/com/ThrowIfFailed.h"
#include "foundation/XMLElementBuilder.h"
#include "foundation/XMLLoader.h"
#include "foundation/XMLUtilities.h"

namespace {

const wchar_t* const FdtNamespace = L"x-schema:FDTDataTypesSchema.xml";

const wchar_t* const ProtocolsTemplate =
    L"<?xml version='1.0'?><FDT xmlns='x-schema:DTMProtocolsSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
    L"<fdt:BusCategories></fdt:BusCategories></FDT>";

const wchar_t* const FailSafeDataDocument =
    L"<?xml version='1.0'?><FDT xmlns='x-schema:FDTFailSafeDataSchema.xml' "
    L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml' />";

const wchar_t* const ChildBusCategoriesXPath = L"//fdt:DtmDeviceType/fdt:BusCategories/fdt:BusCategory";

// Which channel modes offer which interface, in the order they are tested.
struct ModeDependentInterface {
    const IID* iid;
    unsigned long modes;  // any of these bits offers the interface
};

const ModeDependentInterface ModeDependentInterfaces[] = {
    {&IID_IFdtCommunication, ChannelMode::Communication | ChannelMode::ModuleSlot},
    {&IID_IFdtChannelScan, ChannelMode::Communication},
    {&IID_IFdtChannelSubTopology, ChannelMode::Communication},
    {&IID_IFdtChannelSubTopology2, ChannelMode::Communication},
    {&IID_IFdtFunctionBlockData, ChannelMode::Communication | ChannelMode::ModuleSlot},
};

// The channel's documents are queried with the prefix fdt as they write it. Wine's DOM finds a
// prefixed attribute step ("@fdt:id") only when the prefix is bound, so the FDT prefixes are
// bound at load; they are the very prefix and namespace that the channel's documents declare.
INamespaceManager* QueryPrefixes()
{
    return GetFdtCommonNamespaceManager();
}

_bstr_t Empty()
{
    return _bstr_t(L"");
}

} // namespace

CChannel::CChannel()
    : m_channelModes(ChannelMode::Communication),
      m_channelId(L""),
      m_owner(nullptr),
      m_requestHandler(nullptr),
      m_channelHandler(nullptr),
      m_requestContext(nullptr),
      m_idXPath(L"/FDT/*/@fdt:id"),
      m_tagXPath(L"/FDT/*/@fdt:tag"),
      m_protectionXPath(L"/FDT/*/@protectedByChannelAssignment"),
      m_frameApplicationTagXPath(L"//@frameApplicationTag")
{
}

CChannel::~CChannel() = default;

HRESULT CChannel::FinalConstruct()
{
    const bool built = GuardBody(L"CChannel::FinalConstruct", __FILE__, __LINE__, [&] {
        m_parameterDocument = CreateParameterTemplate();
        GetXMLLoader()->LoadFromString(m_protocolsDocument, _bstr_t(ProtocolsTemplate), false, QueryPrefixes());
    });
    return built && m_parameterDocument && m_protocolsDocument ? S_OK : E_FAIL;
}

void CChannel::Initialize(unsigned long channelModes, IChannelOwner* owner, IChannelRequestHandler* requestHandler,
                          IChannelHandler* channelHandler, void* requestContext)
{
    m_channelModes = channelModes;
    m_owner = owner;
    m_requestHandler = requestHandler;
    m_channelHandler = channelHandler;
    m_requestContext = requestContext;
}

// --- interface exposure ---

HRESULT CChannel::QueryChannelInterface(void* self, REFIID iid, void** ppv, DWORD_PTR)
{
    auto* channel = static_cast<CChannel*>(self);
    long modes = 0;
    channel->GetChannelModes(&modes);
    for (const ModeDependentInterface& entry : ModeDependentInterfaces) {
        if (!IsEqualIID(iid, *entry.iid))
            continue;
        if (!(static_cast<unsigned long>(modes) & entry.modes))
            return E_NOINTERFACE;
        IUnknown* offered = nullptr;
        if (IsEqualIID(iid, IID_IFdtCommunication))
            offered = static_cast<IFdtCommunication*>(channel);
        else if (IsEqualIID(iid, IID_IFdtChannelScan))
            offered = static_cast<IFdtChannelScan*>(channel);
        else if (IsEqualIID(iid, IID_IFdtChannelSubTopology))
            offered = static_cast<IFdtChannelSubTopology*>(channel);
        else if (IsEqualIID(iid, IID_IFdtChannelSubTopology2))
            offered = static_cast<IFdtChannelSubTopology2*>(channel);
        else
            offered = static_cast<IFdtFunctionBlockData*>(channel);
        offered->AddRef();
        *ppv = offered;
        return S_OK;
    }
    return S_FALSE;
}

// --- the common frame ---

_bstr_t CChannel::BodyTag()
{
    return m_owner ? m_owner->GetStatus()->GetTag() : Empty();
}

void CChannel::VerifyBodyCondition(unsigned long condition)
{
    Owner(L"CChannel::VerifyCondition").GetStatus()->VerifyCondition(condition);
}

void CChannel::Warn(const CodeSite& site, const _bstr_t& text, const _bstr_t& value) noexcept
{
    GetLogger()->Log(LOG_LEVEL_WARNING, TagForLog(), site, text, value);
}

IChannelOwner& CChannel::Owner(const wchar_t* function) const
{
    if (!m_owner)
        throw CBaseException(CODE_SITE(function), ErrorCode::NotInitialized, _bstr_t(L"owning DTM"));
    return *m_owner;
}

IChannelRequestHandler& CChannel::RequestHandler(const wchar_t* function) const
{
    if (!m_requestHandler)
        throw CBaseException(CODE_SITE(function), ErrorCode::NotInitialized, _bstr_t(L"request handler"));
    return *m_requestHandler;
}

bool CChannel::IsProcessValueChannel() const
{
    return (m_channelModes & ChannelMode::ProcessValue) != 0;
}

// --- IChannelConfiguration: modes and protocols ---

HRESULT STDMETHODCALLTYPE CChannel::GetChannelModes(long* modes)
{
    if (!modes)
        return E_POINTER;
    *modes = static_cast<long>(m_channelModes);
    return S_OK;
}

bool CChannel::HasSupportedProtocol() const
{
    return NodeExists(m_protocolsDocument, _bstr_t(L"//fdt:BusCategory"));
}

_bstr_t CChannel::SupportedProtocolsXML()
{
    const _bstr_t text = XmlOf(m_protocolsDocument);
    // A document the frame's schemas refuse is logged and still answered: it is what the channel carries.
    GuardBody(L"CChannel::SupportedProtocolsXML", __FILE__, __LINE__, [&] {
        GetXMLLoader()->Validate(_bstr_t(L"CChannel::GetSupportedProtocolsXML"), text, true);
    });
    return text;
}

HRESULT STDMETHODCALLTYPE CChannel::GetSupportedProtocolsXML(BSTR* protocolsXml)
{
    return RunCompletedTextBody(L"CChannel::GetSupportedProtocolsXML", protocolsXml, NoCondition, [&](_bstr_t& text) {
        if (!HasSupportedProtocol())
            return ErrorCodeResult(ErrorCode::NotInitialized);
        text = SupportedProtocolsXML();
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE CChannel::AddSupportedProtocol(BSTR protocolId, BSTR protocolName)
{
    return RunActionBody(L"CChannel::AddSupportedProtocol", NoCondition, [&] {
        CComPtr<IXMLDOMNode> categories = SelectSingle(m_protocolsDocument, _bstr_t(L"/FDT/fdt:BusCategories"));
        CComPtr<IXMLDOMElement> parent;
        parent.QueryFrom(categories);
        if (!parent)
            _com_issue_error(E_UNEXPECTED);
        CXMLElementBuilder builder(m_protocolsDocument, parent);
        builder.AddElementNS(_bstr_t(L"fdt:BusCategory"), _bstr_t(FdtNamespace));
        builder.SetAttribute(_bstr_t(L"busCategory"), _variant_t(protocolId ? protocolId : L""));
        builder.SetAttribute(_bstr_t(L"busCategoryName"), _variant_t(protocolName ? protocolName : L""));
        builder.AddElementNS(_bstr_t(L"fdt:CommunicationTypeEntry"), _bstr_t(FdtNamespace));
        builder.SetAttribute(_bstr_t(L"communicationType"),
                             _variant_t(CommunicationTypeToString(CommunicationSupported)));
    });
}

bool CChannel::IsProtocolSupported(const _bstr_t& protocolId)
{
    if (!HasSupportedProtocol())
        return false;
    CComPtr<IXMLDOMDocument2> protocols;
    GetXMLLoader()->LoadFromString(protocols, SupportedProtocolsXML(), true, QueryPrefixes());
    CComPtr<IXMLDOMNodeList> categories;
    ThrowIfFailed(protocols->selectNodes(_bstr_t(L"//@busCategory"), categories.put()));
    CComPtr<IXMLDOMNode> category;
    while (categories && categories->nextNode(category.put()) == S_OK && category) {
        _variant_t value;
        ThrowIfFailed(category->get_nodeValue(&value));
        if (CStringUtilities::Equals(_bstr_t(value), protocolId, true))
            return true;
    }
    return false;
}

HRESULT STDMETHODCALLTYPE CChannel::SetChannelAddressInfo(BSTR, BSTR, BSTR, long, VARIANT_BOOL)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CChannel::GetChannelProperty(BSTR, BSTR*)
{
    return E_NOTIMPL;
}

// --- IFdtChannel ---

HRESULT STDMETHODCALLTYPE CChannel::GetChannelPath(BSTR* path)
{
    return RunTextBody(L"CChannel::GetChannelPath", path, DtmCondition::Channel, [&](_bstr_t& text) {
        text = AppendPathSegment(Owner(L"CChannel::GetChannelPath").GetStatus()->GetSystemTag(), m_channelId);
    });
}

// --- IFdtChannelSubTopology ---

HRESULT STDMETHODCALLTYPE CChannel::ScanRequest(BSTR invokeId, VARIANT_BOOL* accepted)
{
    return RunBoolBody(L"CChannel::ScanRequest", accepted, DtmCondition::SubTopologyScanRequest, [&] {
        RequestHandler(L"CChannel::ScanRequest").SubTopologyScanRequest(invokeId, *accepted, m_requestContext);
        return *accepted == VARIANT_TRUE;
    });
}

void CChannel::RequireSupportedChildProtocol(IXMLDOMDocument2* childParameters)
{
    if (!childParameters)
        throw CBaseException(CODE_SITE(L"CChannel::ValidateAddChild"), ErrorCode::ProtocolNotSupported,
                             _bstr_t(L""));
    const _bstr_t required = CommunicationTypeToString(CommunicationRequired);
    CComPtr<IXMLDOMNodeList> categories;
    ThrowIfFailed(childParameters->selectNodes(_bstr_t(ChildBusCategoriesXPath), categories.put()));
    CComPtr<IXMLDOMNode> category;
    while (categories && categories->nextNode(category.put()) == S_OK && category) {
        const _bstr_t communicationType = CXMLUtilities::GetAttributeValue(
            category, _bstr_t(L"./fdt:CommunicationTypeEntry"), _bstr_t(L"communicationType"), false);
        // A category without an entry counts as required: only "supported" ones are passed over.
        if (communicationType.length() != 0 && !CStringUtilities::Equals(communicationType, required, false))
            continue;
        const _bstr_t protocolId = CXMLUtilities::GetAttributeValue(category, Empty(), _bstr_t(L"busCategory"), false);
        if (IsProtocolSupported(protocolId))
            return;
    }
    throw CBaseException(CODE_SITE(L"CChannel::ValidateAddChild"), ErrorCode::ProtocolNotSupported, _bstr_t(L""));
}

HRESULT STDMETHODCALLTYPE CChannel::ValidateAddChild(BSTR childSystemTag, VARIANT_BOOL* allowed)
{
    return RunBoolBody(L"CChannel::ValidateAddChild", allowed, DtmCondition::ValidateAddChild, [&] {
        CDTMProxy child(Owner(L"CChannel::ValidateAddChild").GetContainerServices(), childSystemTag);
        child.LoadDTM();
        CDTMParameterDocumentImpl parameters;
        child.GetBusInformation(parameters);
        RequireSupportedChildProtocol(parameters.GetDocument());
        if (m_channelHandler)
            *allowed = m_channelHandler->ValidateChild(m_channelId, child, true) ? VARIANT_TRUE : VARIANT_FALSE;
        child.ReleaseDTM();
        return *allowed == VARIANT_TRUE;
    });
}

HRESULT STDMETHODCALLTYPE CChannel::ValidateRemoveChild(BSTR childSystemTag, VARIANT_BOOL* allowed)
{
    return RunBoolBody(L"CChannel::ValidateRemoveChild", allowed, DtmCondition::ValidateRemoveChild, [&] {
        CDTMProxy child(Owner(L"CChannel::ValidateRemoveChild").GetContainerServices(), childSystemTag);
        if (m_channelHandler)
            *allowed = m_channelHandler->ValidateChild(m_channelId, child, false) ? VARIANT_TRUE : VARIANT_FALSE;
        return *allowed == VARIANT_TRUE;
    });
}

HRESULT STDMETHODCALLTYPE CChannel::OnAddChild(BSTR childSystemTag)
{
    return RunActionBody(L"CChannel::OnAddChild", DtmCondition::OnAddChild, [&] {
        CDTMProxy child(Owner(L"CChannel::OnAddChild").GetContainerServices(), childSystemTag);
        if (m_channelHandler)
            m_channelHandler->OnChildChanged(m_channelId, child, true);
    });
}

HRESULT STDMETHODCALLTYPE CChannel::OnRemoveChild(BSTR childSystemTag)
{
    return RunActionBody(L"CChannel::OnRemoveChild", DtmCondition::OnRemoveChild, [&] {
        CDTMProxy child(Owner(L"CChannel::OnRemoveChild").GetContainerServices(), childSystemTag);
        if (m_channelHandler)
            m_channelHandler->OnChildChanged(m_channelId, child, false);
    });
}

// --- IFdtChannelSubTopology2 ---

HRESULT STDMETHODCALLTYPE CChannel::SetChildrenAdresses(BSTR deviceList, BSTR* result)
{
    return RunTextBody(L"CChannel::SetChildrenAdresses", result, DtmCondition::SetChildrenAddresses, [&](_bstr_t& text) {
        if (!m_channelHandler)
            throw CBaseException(CODE_SITE(L"CChannel::SetChildrenAdresses"), ErrorCode::NotInitialized,
                                 _bstr_t(L"channel handler"));
        CDtmDeviceList devices;
        devices.Load(_bstr_t(deviceList));
        m_channelHandler->SetChildrenAddresses(m_channelId, devices);
        const _bstr_t answer = devices.GetXML();
        // Only a list that validates goes out; otherwise the frame sees an empty answer.
        GetXMLLoader()->Validate(_bstr_t(L"CChannel::SetChildrenAdresses"), answer, true);
        text = answer;
    });
}

// --- IFdtCommunication ---

HRESULT STDMETHODCALLTYPE CChannel::Abort(BSTR abortDocument)
{
    return RunActionBody(L"CChannel::Abort", DtmCondition::CommunicationAbort, [&] {
        RequestHandler(L"CChannel::Abort").Abort(abortDocument, m_requestContext);
    });
}

HRESULT STDMETHODCALLTYPE CChannel::ConnectRequest(IFdtCommunicationEvents* callback, BSTR invokeId, BSTR protocolId,
                                                   BSTR request, VARIANT_BOOL* accepted)
{
    return RunBoolBody(L"CChannel::ConnectRequest", accepted, DtmCondition::ConnectRequest, [&] {
        IChannelRequestHandler& handler = RequestHandler(L"CChannel::ConnectRequest");
        const _bstr_t protocol(protocolId);
        if (!IsProtocolSupported(protocol))
            throw CBaseException(CODE_SITE(L"CChannel::ConnectRequest"), ErrorCode::ProtocolNotSupported, protocol);
        handler.ConnectRequest(callback, invokeId, protocol, request, *accepted, m_requestContext);
        return *accepted == VARIANT_TRUE;
    });
}

HRESULT STDMETHODCALLTYPE CChannel::DisconnectRequest(BSTR invokeId, BSTR request, VARIANT_BOOL* accepted)
{
    return RunBoolBody(L"CChannel::DisconnectRequest", accepted, DtmCondition::DisconnectRequest, [&] {
        RequestHandler(L"CChannel::DisconnectRequest")
            .DisconnectRequest(invokeId, request, *accepted, m_requestContext);
        return *accepted == VARIANT_TRUE;
    });
}

HRESULT STDMETHODCALLTYPE CChannel::TransactionRequest(BSTR invokeId, BSTR request, VARIANT_BOOL* accepted)
{
    return RunBoolBody(L"CChannel::TransactionRequest", accepted, DtmCondition::TransactionRequest, [&] {
        RequestHandler(L"CChannel::TransactionRequest")
            .TransactionRequest(invokeId, request, *accepted, m_requestContext);
        return *accepted == VARIANT_TRUE;
    });
}

HRESULT STDMETHODCALLTYPE CChannel::GetSupportedProtocols(BSTR* protocols)
{
    return RunTextBody(L"CChannel::GetSupportedProtocols", protocols, DtmCondition::GetSupportedProtocols,
                       [&](_bstr_t& text) {
                           if (HasSupportedProtocol())
                               text = SupportedProtocolsXML();
                       });
}

HRESULT STDMETHODCALLTYPE CChannel::SequenceBegin(BSTR, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CChannel::SequenceStart(BSTR, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CChannel::SequenceEnd(BSTR, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    return S_OK;
}

// --- IFdtFunctionBlockData ---

HRESULT STDMETHODCALLTYPE CChannel::SelectFBInstance(BSTR, VARIANT_BOOL* result)
{
    return RunBoolBody(L"CChannel::SelectFBInstance", result, DtmCondition::FunctionBlockData, [] { return false; });
}

HRESULT STDMETHODCALLTYPE CChannel::GetFBInstanceData(BSTR, BSTR* result)
{
    return RunCompletedTextBody(L"CChannel::GetFBInstanceData", result, DtmCondition::FunctionBlockData,
                                [&](_bstr_t& text) {
                                    text = FailSafeDataDocument;
                                    return S_OK;
                                });
}

// --- IFdtChannelScan ---

HRESULT STDMETHODCALLTYPE CChannel::ScanRequest(BSTR invokeId, BSTR request, VARIANT_BOOL* accepted)
{
    return RunBoolBody(L"CChannel::ScanRequest", accepted, DtmCondition::ChannelScanRequest, [&] {
        RequestHandler(L"CChannel::ScanRequest").ChannelScanRequest(invokeId, request, *accepted, m_requestContext);
        return *accepted == VARIANT_TRUE;
    });
}

HRESULT STDMETHODCALLTYPE CChannel::CancelAction(BSTR invokeId, VARIANT_BOOL* result)
{
    return RunBoolBody(L"CChannel::CancelAction", result, DtmCondition::ChannelScanCancelAction, [&] {
        RequestHandler(L"CChannel::CancelAction").CancelAction(invokeId, *result, m_requestContext);
        return *result == VARIANT_TRUE;
    });
}
