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
#include "foundation/ThrowIfFailed.h"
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

_bstr_t XmlOf(IXMLDOMDocument2* document)
{
    BSTR text = nullptr;
    ThrowIfFailed(document->get_xml(&text));
    return _bstr_t(text, false);
}

// An out text set to a copy of the value (null stays null).
void Hand(BSTR* out, const _bstr_t& value)
{
    *out = value.copy();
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
    const bool built = CatchAndLog(Empty(), SOURCE_LOCATION(L"CChannel::FinalConstruct"), [&] {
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

_bstr_t CChannel::LogContext() const noexcept
{
    try {
        return m_owner ? m_owner->GetStatus()->GetTag() : Empty();
    } catch (...) {
        return Empty();
    }
}

void CChannel::TraceEntry(const wchar_t* name, const char* file, int line) const noexcept
{
    try {
        GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, LogContext(),
                         FormatSourceLocation(_bstr_t(name), _bstr_t(file), line), Empty(), Empty());
    } catch (...) {
        // Tracing never fails a call.
    }
}

void CChannel::Warn(const _bstr_t& location, const _bstr_t& text, const _bstr_t& value) const noexcept
{
    GetLogger()->Log(LOG_LEVEL_WARNING, LogContext(), location, text, value);
}

template <class Work>
HRESULT CChannel::RunFlagMethod(const wchar_t* name, VARIANT_BOOL* flag, unsigned long condition, Work&& work)
{
    TraceEntry(name, __FILE__, __LINE__);
    if (!flag)
        return E_POINTER;
    *flag = VARIANT_FALSE;
    CatchAndLog(LogContext(), FormatSourceLocation(_bstr_t(name), _bstr_t(__FILE__), __LINE__), [&] {
        VerifyCondition(condition);
        work();
    });
    return S_OK;
}

template <class Work>
HRESULT CChannel::RunMethod(const wchar_t* name, unsigned long condition, Work&& work)
{
    TraceEntry(name, __FILE__, __LINE__);
    CatchAndLog(LogContext(), FormatSourceLocation(_bstr_t(name), _bstr_t(__FILE__), __LINE__), [&] {
        VerifyCondition(condition);
        work();
    });
    return S_OK;
}

IChannelOwner& CChannel::Owner(const wchar_t* function) const
{
    if (!m_owner)
        throw CBaseException(SOURCE_LOCATION(function), ErrorCode::NotInitialized, _bstr_t(L"owning DTM"));
    return *m_owner;
}

IChannelRequestHandler& CChannel::RequestHandler(const wchar_t* function) const
{
    if (!m_requestHandler)
        throw CBaseException(SOURCE_LOCATION(function), ErrorCode::NotInitialized, _bstr_t(L"request handler"));
    return *m_requestHandler;
}

void CChannel::VerifyCondition(unsigned long condition) const
{
    Owner(L"CChannel::VerifyCondition").GetStatus()->VerifyCondition(condition);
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
    CatchAndLog(LogContext(), SOURCE_LOCATION(L"CChannel::SupportedProtocolsXML"), [&] {
        GetXMLLoader()->Validate(_bstr_t(L"CChannel::GetSupportedProtocolsXML"), text, true);
    });
    return text;
}

HRESULT STDMETHODCALLTYPE CChannel::GetSupportedProtocolsXML(BSTR* protocolsXml)
{
    TraceEntry(L"CChannel::GetSupportedProtocolsXML", __FILE__, __LINE__);
    if (!protocolsXml)
        return E_POINTER;
    *protocolsXml = nullptr;
    HRESULT answer = S_OK;
    CatchAndLog(LogContext(), SOURCE_LOCATION(L"CChannel::GetSupportedProtocolsXML"), [&] {
        if (!HasSupportedProtocol()) {
            answer = ErrorCodeResult(ErrorCode::NotInitialized);
            return;
        }
        Hand(protocolsXml, SupportedProtocolsXML());
    });
    return answer;
}

HRESULT STDMETHODCALLTYPE CChannel::AddSupportedProtocol(BSTR protocolId, BSTR protocolName)
{
    TraceEntry(L"CChannel::AddSupportedProtocol", __FILE__, __LINE__);
    CatchAndLog(LogContext(), SOURCE_LOCATION(L"CChannel::AddSupportedProtocol"), [&] {
        CComPtr<IXMLDOMNode> categories;
        ThrowIfFailed(m_protocolsDocument->selectSingleNode(_bstr_t(L"/FDT/fdt:BusCategories"), categories.put()));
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
    return S_OK;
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
    TraceEntry(L"CChannel::GetChannelPath", __FILE__, __LINE__);
    if (!path)
        return E_POINTER;
    _bstr_t answer(L"");
    CatchAndLog(LogContext(), SOURCE_LOCATION(L"CChannel::GetChannelPath"), [&] {
        VerifyCondition(DtmCondition::Channel);
        answer = AppendPathSegment(Owner(L"CChannel::GetChannelPath").GetStatus()->GetSystemTag(),
                                   m_channelId);
    });
    Hand(path, answer);
    return S_OK;
}

// --- IFdtChannelSubTopology ---

HRESULT STDMETHODCALLTYPE CChannel::ScanRequest(BSTR invokeId, VARIANT_BOOL* accepted)
{
    return RunFlagMethod(L"CChannel::ScanRequest", accepted, DtmCondition::SubTopologyScanRequest, [&] {
        RequestHandler(L"CChannel::ScanRequest").SubTopologyScanRequest(invokeId, *accepted, m_requestContext);
    });
}

void CChannel::RequireSupportedChildProtocol(IXMLDOMDocument2* childParameters)
{
    if (!childParameters)
        throw CBaseException(SOURCE_LOCATION(L"CChannel::ValidateAddChild"), ErrorCode::ProtocolNotSupported,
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
    throw CBaseException(SOURCE_LOCATION(L"CChannel::ValidateAddChild"), ErrorCode::ProtocolNotSupported, _bstr_t(L""));
}

HRESULT STDMETHODCALLTYPE CChannel::ValidateAddChild(BSTR childSystemTag, VARIANT_BOOL* allowed)
{
    return RunFlagMethod(L"CChannel::ValidateAddChild", allowed, DtmCondition::ValidateAddChild, [&] {
        CDTMProxy child(Owner(L"CChannel::ValidateAddChild").GetContainerServices(), childSystemTag);
        child.LoadDTM();
        CDTMParameterDocumentImpl parameters;
        child.GetBusInformation(parameters);
        RequireSupportedChildProtocol(parameters.GetDocument());
        if (m_channelHandler)
            *allowed = m_channelHandler->ValidateChild(m_channelId, child, true) ? VARIANT_TRUE : VARIANT_FALSE;
        child.ReleaseDTM();
    });
}

HRESULT STDMETHODCALLTYPE CChannel::ValidateRemoveChild(BSTR childSystemTag, VARIANT_BOOL* allowed)
{
    return RunFlagMethod(L"CChannel::ValidateRemoveChild", allowed, DtmCondition::ValidateRemoveChild, [&] {
        CDTMProxy child(Owner(L"CChannel::ValidateRemoveChild").GetContainerServices(), childSystemTag);
        if (m_channelHandler)
            *allowed = m_channelHandler->ValidateChild(m_channelId, child, false) ? VARIANT_TRUE : VARIANT_FALSE;
    });
}

HRESULT STDMETHODCALLTYPE CChannel::OnAddChild(BSTR childSystemTag)
{
    return RunMethod(L"CChannel::OnAddChild", DtmCondition::OnAddChild, [&] {
        CDTMProxy child(Owner(L"CChannel::OnAddChild").GetContainerServices(), childSystemTag);
        if (m_channelHandler)
            m_channelHandler->OnChildChanged(m_channelId, child, true);
    });
}

HRESULT STDMETHODCALLTYPE CChannel::OnRemoveChild(BSTR childSystemTag)
{
    return RunMethod(L"CChannel::OnRemoveChild", DtmCondition::OnRemoveChild, [&] {
        CDTMProxy child(Owner(L"CChannel::OnRemoveChild").GetContainerServices(), childSystemTag);
        if (m_channelHandler)
            m_channelHandler->OnChildChanged(m_channelId, child, false);
    });
}

// --- IFdtChannelSubTopology2 ---

HRESULT STDMETHODCALLTYPE CChannel::SetChildrenAdresses(BSTR deviceList, BSTR* result)
{
    TraceEntry(L"CChannel::SetChildrenAdresses", __FILE__, __LINE__);
    if (!result)
        return E_POINTER;
    *result = SysAllocString(L"");
    const _bstr_t request(deviceList);
    _bstr_t answer;
    const bool done = CatchAndLog(LogContext(), SOURCE_LOCATION(L"CChannel::SetChildrenAdresses"), [&] {
        VerifyCondition(DtmCondition::SetChildrenAddresses);
        if (!m_channelHandler)
            throw CBaseException(SOURCE_LOCATION(L"CChannel::SetChildrenAdresses"), ErrorCode::NotInitialized,
                                 _bstr_t(L"channel handler"));
        CDtmDeviceList devices;
        devices.Load(request);
        m_channelHandler->SetChildrenAddresses(m_channelId, devices);
        answer = devices.GetXML();
        GetXMLLoader()->Validate(_bstr_t(L"CChannel::SetChildrenAdresses"), answer, true);
    });
    if (done) {
        SysFreeString(*result);
        Hand(result, answer);
    }
    return S_OK;
}

// --- IFdtCommunication ---

HRESULT STDMETHODCALLTYPE CChannel::Abort(BSTR abortDocument)
{
    return RunMethod(L"CChannel::Abort", DtmCondition::CommunicationAbort, [&] {
        RequestHandler(L"CChannel::Abort").Abort(abortDocument, m_requestContext);
    });
}

HRESULT STDMETHODCALLTYPE CChannel::ConnectRequest(IFdtCommunicationEvents* callback, BSTR invokeId, BSTR protocolId,
                                                   BSTR request, VARIANT_BOOL* accepted)
{
    return RunFlagMethod(L"CChannel::ConnectRequest", accepted, DtmCondition::ConnectRequest, [&] {
        IChannelRequestHandler& handler = RequestHandler(L"CChannel::ConnectRequest");
        const _bstr_t protocol(protocolId);
        if (!IsProtocolSupported(protocol))
            throw CBaseException(SOURCE_LOCATION(L"CChannel::ConnectRequest"), ErrorCode::ProtocolNotSupported, protocol);
        handler.ConnectRequest(callback, invokeId, protocol, request, *accepted, m_requestContext);
    });
}

HRESULT STDMETHODCALLTYPE CChannel::DisconnectRequest(BSTR invokeId, BSTR request, VARIANT_BOOL* accepted)
{
    return RunFlagMethod(L"CChannel::DisconnectRequest", accepted, DtmCondition::DisconnectRequest, [&] {
        RequestHandler(L"CChannel::DisconnectRequest")
            .DisconnectRequest(invokeId, request, *accepted, m_requestContext);
    });
}

HRESULT STDMETHODCALLTYPE CChannel::TransactionRequest(BSTR invokeId, BSTR request, VARIANT_BOOL* accepted)
{
    return RunFlagMethod(L"CChannel::TransactionRequest", accepted, DtmCondition::TransactionRequest, [&] {
        RequestHandler(L"CChannel::TransactionRequest")
            .TransactionRequest(invokeId, request, *accepted, m_requestContext);
    });
}

HRESULT STDMETHODCALLTYPE CChannel::GetSupportedProtocols(BSTR* protocols)
{
    TraceEntry(L"CChannel::GetSupportedProtocols", __FILE__, __LINE__);
    if (!protocols)
        return E_POINTER;
    *protocols = SysAllocString(L"");
    CatchAndLog(LogContext(), SOURCE_LOCATION(L"CChannel::GetSupportedProtocols"), [&] {
        VerifyCondition(DtmCondition::GetSupportedProtocols);
        if (!HasSupportedProtocol())
            return;
        const _bstr_t text = SupportedProtocolsXML();
        SysFreeString(*protocols);
        Hand(protocols, text);
    });
    return S_OK;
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
    return RunFlagMethod(L"CChannel::SelectFBInstance", result, DtmCondition::FunctionBlockData, [] {});
}

HRESULT STDMETHODCALLTYPE CChannel::GetFBInstanceData(BSTR, BSTR* result)
{
    TraceEntry(L"CChannel::GetFBInstanceData", __FILE__, __LINE__);
    if (!result)
        return E_POINTER;
    *result = nullptr;
    CatchAndLog(LogContext(), SOURCE_LOCATION(L"CChannel::GetFBInstanceData"), [&] {
        VerifyCondition(DtmCondition::FunctionBlockData);
        Hand(result, _bstr_t(FailSafeDataDocument));
    });
    return S_OK;
}

// --- IFdtChannelScan ---

HRESULT STDMETHODCALLTYPE CChannel::ScanRequest(BSTR invokeId, BSTR request, VARIANT_BOOL* accepted)
{
    return RunFlagMethod(L"CChannel::ScanRequest", accepted, DtmCondition::ChannelScanRequest, [&] {
        RequestHandler(L"CChannel::ScanRequest").ChannelScanRequest(invokeId, request, *accepted, m_requestContext);
    });
}

HRESULT STDMETHODCALLTYPE CChannel::CancelAction(BSTR invokeId, VARIANT_BOOL* result)
{
    return RunFlagMethod(L"CChannel::CancelAction", result, DtmCondition::ChannelScanCancelAction, [&] {
        RequestHandler(L"CChannel::CancelAction").CancelAction(invokeId, *result, m_requestContext);
    });
}
