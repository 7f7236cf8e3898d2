// Requests of the DTM to its frame: user interfaces, the data-set lock, other DTMs of the
// topology, child DTMs below the DTM's channels and user dialogs. Each checks first whether the
// frame's FDT version allows the call in the current DTM state.
#include "dtmbase/DTMBaseImpl.h"

#include "dtmbase/DeviceType.h"
#include "dtmbase/FdtVersionExtenderBase.h"
#include "dtmbase/MessageDecoupler.h"
#include "foundation/BaseException.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/FdtCommonNamespaceManager.h"
#include "foundation/Logger.h"
#include "foundation/NullNamespaceManager.h"
#include "foundation/SourceLocation.h"
#include "foundation/StringUtilities.h"
#include "foundation/XMLLoader.h"
#include "foundation/XMLNodeIterator.h"
#include "platform/com/ThrowIfFailed.h"

namespace {

// Rows of the frame-capability table checked here.

const wchar_t* const ParameterPath = L"FDT";
// The leading // finds DtmSystemTag elements at any depth, so nested nodes of a topology answer
// are collected into the same flat list as the top ones.
const wchar_t* const SystemTagsXPath = L"//DtmSystemTag/@systemTag";

// The values that the XPath selects, in document order.
void AppendSelectedValues(IXMLDOMDocument2* document, const wchar_t* xpath, std::vector<_bstr_t>& values)
{
    CComPtr<IXMLDOMNodeList> nodes;
    // A failed query and an unset list are treated alike: the vector keeps what it held and the
    // caller gets no sign of the difference.
    if (FAILED(document->selectNodes(_bstr_t(xpath), nodes.put())) || !nodes)
        return;
    CComPtr<IXMLDOMNode> node;
    // At the end of the list nextNode returns S_FALSE, which SUCCEEDED accepts, so it is the test
    // of node that ends the loop.
    while (SUCCEEDED(nodes->nextNode(node.put())) && node) {
        _variant_t value;
        // Element nodes have a null node value and are skipped here. An XPath passed in must
        // therefore select attributes or text nodes to yield anything.
        if (SUCCEEDED(node->get_nodeValue(value.GetAddress())) && value.vt != VT_NULL)
            values.push_back(_bstr_t(value));
    }
}

// The caller passes its own site, so the log entry names the method that met the problem and not
// this helper.
void Warn(IDTMStatus& status, const CodeSite& site, const _bstr_t& text, const _bstr_t& details)
{
    GetLogger()->Log(LOG_LEVEL_WARNING, status.GetTag(), site, text, details);
}

// Builds the exception but leaves the throw to the caller. The number is appended directly to
// call, so that text has to end in something like "hr=".
CBaseException FrameRefused(const CodeSite& site, const wchar_t* call, HRESULT hr)
{
    return CBaseException(site, ErrorCode::FrameRefused, _bstr_t(call) + CConversions::long_to_string(hr));
}

} // namespace

// Returns true when the frame both succeeds and answers VARIANT_TRUE. A missing interface, a
// failed call and an exception caught by CatchAndLog all come back as false.
bool CDTMBaseImpl::OpenActiveXRequest(const _bstr_t& functionCall)
{
    bool result = false;
    CatchAndLog(TagForLog(), CODE_SITE(L"CDTMBaseImpl::OpenActiveXRequest"), [&] {
        VerifyOutgoingCondition(FrameCondition::ActiveX);
        CComPtr<IFdtActiveX> activeX = QueryContainer<IFdtActiveX>();
        // This return leaves just the lambda; the method still goes on to return result.
        if (!activeX)
            return;
        // Preset to a refusal, so a frame that returns success without writing the answer does not
        // count as having accepted.
        VARIANT_BOOL accepted = VARIANT_FALSE;
        const HRESULT hr = activeX->OpenActiveXControlRequest(GetSystemTag(), functionCall, &accepted);
        result = SUCCEEDED(hr) && accepted == VARIANT_TRUE;
    });
    return result;
}

// What true means depends on decoupled. Undecoupled, the frame has accepted the request;
// decoupled, the message has merely been posted, and the frame's later answer does not reach this
// caller.
bool CDTMBaseImpl::CloseActiveXRequest(const _bstr_t& invokeId, bool decoupled)
{
    bool result = false;
    CatchAndLog(TagForLog(), CODE_SITE(L"CDTMBaseImpl::CloseActiveXRequest"), [&] {
        VerifyOutgoingCondition(FrameCondition::ActiveX);
        if (decoupled) {
            // The window's handler asks the frame again, undecoupled, from the frame's message
            // loop; a message that cannot be posted frees its copy and the request fails here.
            result = m_decoupler && m_decoupler->PostCloseRequest(invokeId);
            return;
        }
        CComPtr<IFdtActiveX> activeX = QueryContainer<IFdtActiveX>();
        if (!activeX)
            return;
        VARIANT_BOOL accepted = VARIANT_FALSE;
        const HRESULT hr = activeX->CloseActiveXControlRequest(invokeId, &accepted);
        if (SUCCEEDED(hr) && accepted == VARIANT_TRUE) {
            result = true;
            return;
        }
        // Reached for a refusal as well as for an error. If the frame returns S_OK with
        // VARIANT_FALSE, the logged number is 0.
        Warn(*this, CODE_SITE(L"CDTMBaseImpl::CloseActiveXRequest"),
             L"IFdtActiveX::CloseActiveXControlRequest failed!", CConversions::long_to_string(hr));
    });
    return result;
}

bool CDTMBaseImpl::LockDataSet() { return AskFrameForDataSet(true); }

bool CDTMBaseImpl::UnlockDataSet() { return AskFrameForDataSet(false); }

// Serves both directions: lock picks the condition to verify, the frame call and the log texts, so
// these have to be changed together.
bool CDTMBaseImpl::AskFrameForDataSet(bool lock)
{
    const wchar_t* const function = lock ? L"CDTMBaseImpl::LockDataSet" : L"CDTMBaseImpl::UnlockDataSet";
    bool done = false;
    CatchAndLog(TagForLog(), CODE_SITE(function), [&] {
        VerifyOutgoingCondition(lock ? FrameCondition::LockDataSet : FrameCondition::UnlockDataSet);
        CComPtr<IFdtContainer> container = GetFdtContainer();
        if (!container)
            return;
        VARIANT_BOOL answer = VARIANT_FALSE;
        const HRESULT hr = lock ? container->LockDataSet(GetSystemTag(), &answer)
                                : container->UnlockDataSet(GetSystemTag(), &answer);
        done = SUCCEEDED(hr) && answer == VARIANT_TRUE;
    });
    // Logging stands outside the guarded block so that it also runs after an early return or a
    // caught exception. Each call thus ends in either one success trace or one warning.
    if (done)
        GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, GetTag(), CODE_SITE(function),
                         lock ? L"DataSet was successfully locked" : L"DataSet was successfully unlocked",
                         GetSystemTag());
    else
        Warn(*this, CODE_SITE(function), lock ? L"Cannot lock DTM dataset" : L"UnlockDataSet failed!", L"");
    return done;
}

// Returns null on every failure. A non-null result puts the caller under a duty: drop the pointer
// and call ReleaseDTMForSystemTag once with the same tag, which also brings s_outstandingLookups
// back down.
CComPtr<IDtm> CDTMBaseImpl::GetDTMForSystemTag(const _bstr_t& systemTag)
{
    GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, GetTag(), CODE_SITE(L"CDTMBaseImpl::GetDTMForSystemTag"), L"",
                     systemTag);
    CComPtr<IDtm> dtm;
    try {
        VerifyOutgoingCondition(FrameCondition::Topology);
        CComPtr<IFdtTopology> topology = QueryContainer<IFdtTopology>();
        if (topology) {
            if (FAILED(topology->GetDtmForSystemTag(systemTag, dtm.put()))) {
                // Clears anything the failed call may have left in the pointer, because the count
                // below and the callers take non-null to mean success.
                dtm.Release();
                Warn(*this, CODE_SITE(L"CDTMBaseImpl::GetDTMForSystemTag"), L"SystemTag not found!", L"");
            }
        }
    } catch (...) {
        dtm.Release();
    }
    // Only a DTM that was handed out has to be given back.
    if (dtm)
        ++s_outstandingLookups;
    return dtm;
}

// Counterpart of a GetDTMForSystemTag call that returned a DTM; it must not be called after a null
// result, since the count would then be lowered without having been raised.
void CDTMBaseImpl::ReleaseDTMForSystemTag(const _bstr_t& systemTag)
{
    GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, GetTag(), CODE_SITE(L"CDTMBaseImpl::ReleaseDTMForSystemTag"),
                     L"", systemTag);
    // Lowered before the frame is asked, so the count drops even if the frame refuses. Two lookups
    // and one release leave it at 1, whatever the frame answered.
    --s_outstandingLookups;
    bool released = false;
    try {
        VerifyOutgoingCondition(FrameCondition::Topology);
        CComPtr<IFdtTopology> topology = QueryContainer<IFdtTopology>();
        if (topology) {
            VARIANT_BOOL done = VARIANT_FALSE;
            released = SUCCEEDED(topology->ReleaseDtmForSystemTag(systemTag, &done)) && done == VARIANT_TRUE;
        }
    } catch (...) {
        released = false;
    }
    if (!released)
        Warn(*this, CODE_SITE(L"CDTMBaseImpl::ReleaseDTMForSystemTag"), L"ReleaseDTMForSystemTag failed!", L"");
}

// Reads the other DTM's parameter document, has CDeviceType extract the required protocols and
// compares their bus categories with protocolId. False covers both "not required" and "could not
// be determined", for instance when the DTM is not found.
bool CDTMBaseImpl::IsProtocolRequired(const _bstr_t& systemTag, const _bstr_t& protocolId)
{
    bool required = false;
    bool obtained = false;
    CatchAndLog(TagForLog(), CODE_SITE(L"CDTMBaseImpl::IsProtocolRequired"), [&] {
        CComPtr<IDtm> other = GetDTMForSystemTag(systemTag);
        // Noted outside the lambda before any step that can fail, so the DTM is given back even if
        // reading or parsing its parameters raises.
        obtained = static_cast<bool>(other);
        CComPtr<IDtmParameter> parameter;
        if (other)
            parameter.QueryFrom(other);
        if (!parameter)
            return;
        BSTR text = nullptr;
        const HRESULT hr = parameter->GetParameters(_bstr_t(ParameterPath), &text);
        // Passing false makes the _bstr_t take over the BSTR instead of copying it. Doing so
        // before the FAILED test frees the string on every path.
        const _bstr_t parameters(text, false);
        if (FAILED(hr))
            return;

        CDeviceType deviceType(parameters, this);
        const _bstr_t protocols = deviceType.ExtractRequiredProtocols();
        CComPtr<IXMLDOMDocument2> document;
        GetXMLLoader()->LoadFromString(document, protocols, true, GetNullNamespaceManager());
        if (!document)
            return;
        // Serves the trace alone; if the text cannot be fetched, the comparison below still runs.
        BSTR xml = nullptr;
        if (SUCCEEDED(document->get_xml(&xml)))
            GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, GetTag(), CODE_SITE(L"CDTMBaseImpl::IsProtocolRequired"),
                             L"Required protocols of the child DTM", _bstr_t(xml, false));
        std::vector<_bstr_t> categories;
        AppendSelectedValues(document, L"//fdt:BusCategory/@busCategory", categories);
        for (const _bstr_t& category : categories) {
            if (CStringUtilities::Equals(category, protocolId, true)) {
                required = true;
                break;
            }
        }
    });
    // Placed after the lambda on purpose: the pointers other and parameter have been released by
    // then, so no reference from here is left when the frame takes the DTM back.
    if (obtained)
        ReleaseDTMForSystemTag(systemTag);
    return required;
}

// Found tags are appended to systemTags, so entries already there stay. Failures are logged and
// not raised; a caller sees no difference between a failed query and a DTM without links.
void CDTMBaseImpl::GetLinkedDTMs(const _bstr_t& text1, const _bstr_t& text2, std::vector<_bstr_t>& systemTags)
{
    CatchAndLog(TagForLog(), CODE_SITE(L"CDTMBaseImpl::GetLinkedDTMs"), [&] {
        CComPtr<IFdtTopology> topology = QueryContainer<IFdtTopology>();
        // Stands ahead of the null test, so a call the frame's version forbids is reported as such
        // and not as a missing interface.
        VerifyOutgoingCondition(FrameCondition::Topology);
        if (!topology) {
            Warn(*this, CODE_SITE(L"CDTMBaseImpl::GetLinkedDTMs"),
                 L"Container application does not suppoert IFdtTopology", L"");
            return;
        }
        BSTR answer = nullptr;
        const HRESULT hr = topology->GetChildNodes(text1, text2, &answer);
        const _bstr_t children(answer, false);
        if (FAILED(hr)) {
            Warn(*this, CODE_SITE(L"CDTMBaseImpl::GetLinkedDTMs"), L"IFdtContainer::GetChildNodes failed!",
                 CConversions::long_to_string(hr));
            return;
        }
        CComPtr<IXMLDOMDocument2> document;
        GetXMLLoader()->LoadFromString(document, children, true, GetFdtCommonNamespaceManager());
        AppendSelectedValues(document, SystemTagsXPath, systemTags);
    });
}

// An empty result may be an empty reply or a failure; the two differ only in the warning that is
// logged.
_bstr_t CDTMBaseImpl::UserDialog(const _bstr_t& userMessage)
{
    _bstr_t answer(L"");
    // Kept apart from answer because an empty reply is a valid one and must not trigger the
    // warning.
    bool answered = false;
    CatchAndLog(TagForLog(), CODE_SITE(L"CDTMBaseImpl::UserDialog"), [&] {
        VerifyOutgoingCondition(FrameCondition::Dialog);
        CComPtr<IFdtDialog> dialog = QueryContainer<IFdtDialog>();
        if (!dialog)
            return;
        BSTR text = nullptr;
        const HRESULT hr = dialog->UserDialog(GetSystemTag(), userMessage, &text);
        const _bstr_t reply(text, false);
        if (FAILED(hr))
            return;
        // A null BSTR has length 0 and is replaced by a real empty string, so callers can use the
        // result's text pointer without a null test.
        answer = reply.length() ? reply : _bstr_t(L"");
        answered = true;
    });
    if (!answered)
        Warn(*this, CODE_SITE(L"CDTMBaseImpl::UserDialog"), L"UserDialog failed!", L"");
    return answer;
}

// The topology operations below raise: their callers (the channels) report the failure.

CComPtr<IFdtTopology> CDTMBaseImpl::TopologyForChannel(const wchar_t* function, const _bstr_t& channelName,
                                                       _bstr_t& channelPath)
{
    // Common start of GetChildren, DeleteChild and CreateChild. Unlike the methods above, it
    // raises when the interface is missing instead of returning null, which is why its callers use
    // the topology untested. The function argument lets the exception name the calling method.
    VerifyOutgoingCondition(FrameCondition::Topology);
    CComPtr<IFdtTopology> topology = QueryContainer<IFdtTopology>();
    if (!topology)
        throw CBaseException(CODE_SITE(function), ErrorCode::InterfaceNotSupported, _bstr_t(L"IFdtTopology"));
    CComPtr<IFdtChannel> channel = FindChannelByName(channelName);
    BSTR pathText = nullptr;
    ThrowIfFailed(channel->GetChannelPath(&pathText));
    // Written last, so the caller's string is untouched if an earlier step raises.
    channelPath = _bstr_t(pathText, false);
    return topology;
}

// Appends the system tags of the DTMs below the channel. Failures are raised, so a normal return
// that adds nothing means the frame's answer held no tags.
void CDTMBaseImpl::GetChildren(const _bstr_t& channelName, std::vector<_bstr_t>& children)
{
    CatchAndRethrow(CODE_SITE(L"CDTMBaseImpl::GetChildren"), [&] {
        _bstr_t path;
        CComPtr<IFdtTopology> topology = TopologyForChannel(L"CDTMBaseImpl::GetChildren", channelName, path);

        BSTR answer = nullptr;
        const HRESULT hr = topology->GetChildNodes(GetSystemTag(), path, &answer);
        // Ownership is taken before the throw below, which would otherwise leak the answer.
        const _bstr_t nodes(answer, false);
        if (FAILED(hr))
            throw FrameRefused(CODE_SITE(L"CDTMBaseImpl::GetChildren"), L"IFdtTopology::GetChildren hr=", hr);

        CXMLNodeIterator iterator;
        iterator.Load(nodes, _bstr_t(SystemTagsXPath), false, GetNullNamespaceManager());
        while (iterator.MoveNext())
            children.push_back(_bstr_t(iterator.GetValue()));
    });
}

void CDTMBaseImpl::DeleteChild(const _bstr_t& channelName, const _bstr_t& child)
{
    CatchAndRethrow(CODE_SITE(L"CDTMBaseImpl::DeleteChild"), [&] {
        _bstr_t path;
        CComPtr<IFdtTopology> topology = TopologyForChannel(L"CDTMBaseImpl::DeleteChild", channelName, path);

        VARIANT_BOOL done = VARIANT_FALSE;
        const HRESULT hr = topology->DeleteChild(child, path, &done);
        // Success needs both a good HRESULT and an answer other than VARIANT_FALSE. A plain
        // refusal with S_OK is raised too, and its text then ends in "hr=0".
        if (FAILED(hr) || done == VARIANT_FALSE)
            throw FrameRefused(CODE_SITE(L"CDTMBaseImpl::DeleteChild"), L"IFdtTopology::DeleteChild hr=", hr);
    });
}

// Hands back the frame's answer unexamined. If the call succeeds without giving a string, the
// result is empty and nothing is raised.
_bstr_t CDTMBaseImpl::CreateChild(const _bstr_t& channelName, const _bstr_t& child)
{
    return CatchAndRethrow(CODE_SITE(L"CDTMBaseImpl::CreateChild"), [&] {
        _bstr_t path;
        CComPtr<IFdtTopology> topology = TopologyForChannel(L"CDTMBaseImpl::CreateChild", channelName, path);

        BSTR answer = nullptr;
        const HRESULT hr = topology->CreateChild(child, path, &answer);
        const _bstr_t created(answer, false);
        if (FAILED(hr))
            throw FrameRefused(CODE_SITE(L"CDTMBaseImpl::CreateChild"), L"IFdtTopology::CreateChild hr=", hr);
        return created;
    });
}
