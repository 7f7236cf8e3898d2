/*
 * Keeps one DOM document of DTM parameters, refreshes it from its owner and hands out its text.
 * Initialize stores the owner and loads a template; GetParameters then runs FillTemplate, which
 * overwrites tag, states, device type and channels in place and lets the owner's callback add the
 * bus information, before the text is returned. Since the same document is reused, the parts that
 * are rebuilt are first removed. Without an owner nothing is refreshed, and the object serves to
 * load and read a document from elsewhere. New elements are created in the namespace bound to
 * "fdt", so that the queries used here find them again.
 */
#include "dtmbase/DTMParameterDocumentImpl.h"

#include "dtmbase/BusInformation.h"
#include "dtmbase/DeviceType.h"
#include "dtmbase/FdtEnumerations.h"
#include "dtmbase/IChannelAdministration.h"
#include "dtmbase/IDTMBaseCallback.h"
#include "dtmbase/IDTMStatus.h"
#include "dtmbase/IParameterDocumentOwner.h"
#include "dtmbase/PersistenceManager.h"
#include "foundation/BaseException.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/Logger.h"
#include "foundation/FdtCommonNamespaceManager.h"
#include "foundation/NullNamespaceManager.h"
#include "foundation/SourceLocation.h"
#include "foundation/StringUtilities.h"
#include "platform/com/ThrowIfFailed.h"
#include "foundation/Translator.h"
#include "foundation/XMLLoader.h"
#include "foundation/XMLUtilities.h"

#include <string>
#include <vector>

namespace {

// The namespace that the documents bind to the prefix "fdt".
const wchar_t DataTypesNamespace[] = L"x-schema:FDTDataTypesSchema.xml";

void RemoveIfPresent(IXMLDOMNode* node, const wchar_t* xpath)
{
    // Takes the first match only; a missing node is normal and changes nothing. A query that
    // starts with "//" searches the whole document, whatever node is passed.
    CComPtr<IXMLDOMNode> found = SelectSingle(node, xpath);
    if (found)
        CXMLUtilities::RemoveXMLElement(found);
}

void AppendChild(IXMLDOMNode* parent, IXMLDOMNode* child)
{
    CComPtr<IXMLDOMNode> appended;
    ThrowIfFailed(parent->appendChild(child, appended.put()));
}

// The queries name nodes with the prefix "fdt" as the documents write it. Wine's DOM finds a
// prefixed attribute step ("@fdt:tag") only when the prefix is bound, so the FDT prefixes are
// bound; they are the very prefixes and namespaces that the built-in template declares.
INamespaceManager* QueryPrefixes()
{
    // Both load methods use this one function, so documents from text and from a file answer the
    // same queries.
    return GetFdtCommonNamespaceManager();
}

// Bits of a channel's mode flags, in the order their elements are written.
const struct {
    long bit;
    const wchar_t* mode;
} ChannelModes[] = {
    {1, L"communication"},
    {2, L"moduleSlot"},
    {4, L"processValue"},
};

} // namespace

// Holds the nodes that the setters address by query: storageState, dataSetState and tag.
// modifiedInDevice is absent, because it does not belong in a document for an FDT 1.2 frame;
// SetModifiedInDevice creates it when needed. The empty DtmDeviceType is a placeholder that
// FillDeviceType replaces.
const wchar_t* const CDTMParameterDocumentImpl::BuiltInTemplate =
    L"<?xml version='1.0'?>"
    L"<FDT xmlns='x-schema:DTMParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
    L"fdt:storageState='persistent' fdt:dataSetState='default'>"
    L"<fdt:DtmDeviceType/>"
    L"<DtmDevice fdt:tag=''/>"
    L"</FDT>";

CDTMParameterDocumentImpl::CDTMParameterDocumentImpl() : m_owner(nullptr) {}

CDTMParameterDocumentImpl::~CDTMParameterDocumentImpl() = default;

void CDTMParameterDocumentImpl::Initialize(IParameterDocumentOwner* owner, const _bstr_t& xml)
{
    m_owner = owner;
    // An empty text selects the built-in template, so a document is loaded in either case. The
    // owner is kept as a plain pointer and must outlive its use here.
    LoadTemplate(xml.length() ? xml : _bstr_t(BuiltInTemplate));
}

_bstr_t CDTMParameterDocumentImpl::GetParameters()
{
    return CatchAndRethrow(CODE_SITE(L"CDTMParameterDocumentImpl::GetParameters"), [&] {
        // The refresh changes the stored document, so GetXML and GetDocument show the new state
        // afterwards too. A failure while filling leaves the parts already written and returns no
        // text.
        FillTemplate();
        return GetXML();
    });
}

void CDTMParameterDocumentImpl::FillTemplate()
{
    // Not an error: a document loaded without an owner keeps its content, and GetParameters
    // returns it as loaded.
    if (!m_owner)
        return;
    CatchAndRethrow(CODE_SITE(L"CDTMParameterDocumentImpl::FillTemplate"), [&] {
        IDTMStatus* status = m_owner->GetStatus();
        GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, status ? status->GetTag() : _bstr_t(L""),
                         CODE_SITE(L"CDTMParameterDocumentImpl::FillTemplate"), _bstr_t(L""), _bstr_t(L""));
        if (!m_document)
            throw CBaseException(CODE_SITE(L"CDTMParameterDocumentImpl::FillTemplate"), ErrorCode::NotInitialized,
                                 _bstr_t(L""));
        // Each step rewrites its own part from the owner's current state, so a second call gives
        // the same document when nothing has changed in between.
        FillTag();
        FillStorageState();
        FillDataSetState();
        FillDeviceType();
        FillChannels();
        // For an FDT 1.2 frame, whose version number lies below 1, the attribute is left out
        // altogether and not written as false.
        if (status->GetFdtVersion() >= 1)
            FillModifiedInDevice();
        // The callback is handed this document and can place its bus information with
        // SetBusInformation. It comes last, when the channel references that must precede that
        // element are already in place.
        m_owner->GetCallback()->GetBusInformation(*this);
    });
}

void CDTMParameterDocumentImpl::FillTag()
{
    CatchAndRethrow(CODE_SITE(L"CDTMParameterDocumentImpl::FillTag"),
                    [&] { SetTag(m_owner->GetCallback()->GetTag()); });
}

void CDTMParameterDocumentImpl::FillStorageState()
{
    CatchAndRethrow(CODE_SITE(L"CDTMParameterDocumentImpl::FillStorageState"), [&] {
        // Unsaved changes are reported as "transient", a saved data set as "persistent". The
        // question is asked at each refresh, so the text holds for the moment of the call.
        const bool dirty = m_owner->GetPersistenceManager()->IsDirty();
        SetNodeValue(m_document, _bstr_t(L"//FDT/@fdt:storageState"),
                                    _bstr_t(dirty ? L"transient" : L"persistent"));
    });
}

void CDTMParameterDocumentImpl::FillDataSetState()
{
    // The status value is passed on as a number, so its numbering has to agree with the one that
    // SetDataSetState expects.
    SetDataSetState(static_cast<int>(m_owner->GetStatus()->GetDataSetState()));
}

void CDTMParameterDocumentImpl::FillDeviceType()
{
    CatchAndRethrow(CODE_SITE(L"CDTMParameterDocumentImpl::FillDeviceType"), [&] {
        // Removes the template's placeholder or the element of the previous refresh; without this,
        // each call would add another device type.
        RemoveIfPresent(m_document, L"//fdt:DtmDeviceType");
        // Placed as the first child of FDT, ahead of DtmDevice.
        InsertChildNodeAt(m_document, _bstr_t(L"//FDT"), m_owner->GetDeviceType()->GetNode(), false,
                                         true);
    });
}

void CDTMParameterDocumentImpl::FillChannels()
{
    CatchAndRethrow(CODE_SITE(L"CDTMParameterDocumentImpl::FillChannels"), [&] {
        // Removed before the channels are looked at, so that a DTM that has no channels any more
        // also loses its old references.
        RemoveIfPresent(m_document, L"//DtmDevice/fdt:ChannelReferences");
        CComPtr<IChannelDictionary> dictionary = m_owner->GetChannelAdministration()->GetChannelDictionary();
        if (!dictionary)
            return;
        long count = 0;
        ThrowIfFailed(dictionary->Count(&count));
        if (count <= 0)
            return;
        // Looked up once. With an internal topology in the document, channels that it already
        // refers to are not listed a second time.
        CComPtr<IXMLDOMNode> topology = SelectSingle(m_document, L"//InternalTopology");
        CComPtr<IXMLDOMNode> references;
        // Positions in the channel collection start at 1, so the last one equals the count.
        for (long position = 1; position <= count; ++position) {
            CComPtr<IFdtChannel> channel;
            // A channel that cannot be fetched is left out and the others are still written. A
            // failure to read the path of a fetched channel, by contrast, ends the whole refresh.
            if (FAILED(dictionary->Item(_variant_t(position, VT_I4), channel.put())) || !channel)
                continue;
            BSTR rawPath = nullptr;
            ThrowIfFailed(channel->GetChannelPath(&rawPath));
            // The reference names a channel by the last part of its path. The temporary string
            // takes over the returned path and frees it.
            const _bstr_t id = CStringUtilities::GetAfterLast(_bstr_t(rawPath, false), _bstr_t(L"/"));
            // A query from "//" searches the whole document, also the references written so far.
            if (topology) {
                const std::wstring query = L"//fdt:ChannelReference[@idref='" +
                                           std::wstring(id.length() ? static_cast<const wchar_t*>(id) : L"") + L"']";
                // Say two channels both give the id "CH1" and the topology does not mention it:
                // the first is written, the second finds that reference and is skipped. Without a
                // topology there is no such check, and both are written.
                if (SelectSingle(topology, query.c_str()))
                    continue;
            }
            // Created with the first channel that is really written, so no empty ChannelReferences
            // appears when they are all skipped. It is put at the front of DtmDevice, where
            // SetBusInformation expects it.
            if (!references) {
                references = CreateElement(L"fdt:ChannelReferences");
                InsertChildNodeAt(m_document, _bstr_t(L"//DtmDevice"), references, false, true);
            }
            CComPtr<IXMLDOMNode> reference = CreateElement(L"fdt:ChannelReference");
            CXMLUtilities::SetAttributeValue(reference, _bstr_t(L""), _bstr_t(L"idref"), id);
            // Adds the optional details before the reference joins the document; when there are
            // none, the reference is written with its idref alone.
            FillChannelInformation(channel, reference);
            AppendChild(references, reference);
        }
    });
}

void CDTMParameterDocumentImpl::FillChannelInformation(IFdtChannel* channel, IXMLDOMNode* reference)
{
    CComPtr<IChannelConfiguration> configuration;
    // The configuration interface is optional for a channel, so its absence is no error.
    if (FAILED(channel->QueryInterface(__uuidof(IChannelConfiguration), configuration.put_void())) || !configuration)
        return;
    long modes = 0;
    ThrowIfFailed(configuration->GetChannelModes(&modes));
    BSTR rawProtocols = nullptr;
    ThrowIfFailed(configuration->GetSupportedProtocolsXML(&rawProtocols));
    const _bstr_t protocols(rawProtocols, false);
    // Without protocols no ChannelInformation is written at all, and the modes read above are
    // dropped with it.
    if (!protocols.length())
        return;

    CComPtr<IXMLDOMNode> information = CreateElement(L"fdt:ChannelInformation");
    InsertChildNode(reference, information, false, true);

    CComPtr<IXMLDOMDocument2> protocolsDocument;
    // The protocols arrive as a separate document, which is read here and discarded at the end of
    // the method.
    GetXMLLoader()->LoadFromString(protocolsDocument, protocols, true, GetNullNamespaceManager());
    CComPtr<IXMLDOMNodeList> categories;
    ThrowIfFailed(protocolsDocument->selectNodes(_bstr_t(L"//fdt:BusCategory"), categories.put()));
    long categoryCount = 0;
    if (categories)
        ThrowIfFailed(categories->get_length(&categoryCount));
    // An empty BusCategories element is avoided when the protocols name no category.
    if (categoryCount > 0) {
        CComPtr<IXMLDOMNode> busCategories = CreateElement(L"fdt:BusCategories");
        InsertChildNode(information, busCategories, false, true);
        for (long i = 0; i < categoryCount; ++i) {
            CComPtr<IXMLDOMNode> category;
            ThrowIfFailed(categories->get_item(i, category.put()));
            // A new element is built instead of moving the found one, which belongs to the other
            // document. The busCategory attribute is the one thing carried over.
            CComPtr<IXMLDOMNode> entry = CreateElement(L"fdt:BusCategory");
            CXMLUtilities::SetAttributeValue(
                entry, _bstr_t(L""), _bstr_t(L"busCategory"),
                CXMLUtilities::GetAttributeValue(category, _bstr_t(L""), _bstr_t(L"busCategory"), false));
            AppendChild(busCategories, entry);
        }
    }

    CComPtr<IXMLDOMNode> channelModes = CreateElement(L"fdt:ChannelModes");
    for (const auto& mode : ChannelModes) {
        // Each bit is tested on its own. Modes 5 is 1 + 4 and gives "communication" and
        // "processValue"; modes 8 matches no row and gives no entry.
        if (!(modes & mode.bit))
            continue;
        CComPtr<IXMLDOMNode> entry = CreateElement(L"fdt:ChannelMode");
        CXMLUtilities::SetAttributeValue(entry, _bstr_t(L""), _bstr_t(L"channelMode"), _bstr_t(mode.mode));
        AppendChild(channelModes, entry);
    }
    // Appended after the bus categories, and also when no bit matched, in which case ChannelModes
    // stays empty.
    AppendChild(information, channelModes);
}

void CDTMParameterDocumentImpl::FillModifiedInDevice()
{
    SetModifiedInDevice(m_owner->GetStatus()->IsModifiedInDevice());
}

CComPtr<IXMLDOMNode> CDTMParameterDocumentImpl::CreateElement(const wchar_t* qualifiedName)
{
    // Under its qualified name, so that the text shows the prefix that the root element declares,
    // and in that prefix's namespace, so that later queries of this document with "fdt:" find it
    // in DOMs that match a prefixed name only through its namespace.
    CComPtr<IXMLDOMNode> node;
    ThrowIfFailed(m_document->createNode(_variant_t(static_cast<long>(NODE_ELEMENT)), _bstr_t(qualifiedName),
                                 _bstr_t(DataTypesNamespace), node.put()));
    return node;
}

void CDTMParameterDocumentImpl::SetDataSetState(int state)
{
    SetNodeValue(m_document, _bstr_t(L"//FDT/@fdt:dataSetState"), DataSetStateToString(state));
}

int CDTMParameterDocumentImpl::GetDataSetState()
{
    // Reads back the text that SetDataSetState writes; the two conversions must know the same
    // names.
    return static_cast<int>(
        DataSetStateFromString(CXMLUtilities::GetNodeValue(m_document, _bstr_t(L"//FDT/@fdt:dataSetState"), false)));
}

_bstr_t CDTMParameterDocumentImpl::GetTag()
{
    return CXMLUtilities::GetNodeValue(m_document, _bstr_t(L"//FDT/DtmDevice/@fdt:tag"), false);
}

void CDTMParameterDocumentImpl::SetTag(const _bstr_t& tag)
{
    SetNodeValue(m_document, _bstr_t(L"//FDT/DtmDevice/@fdt:tag"), tag);
}

_bstr_t CDTMParameterDocumentImpl::GetXML()
{
    // Unlike the setters, this tolerates a missing document, so GetBusInformation passes an empty
    // text to the parser in that case.
    if (!m_document)
        return _bstr_t(L"");
    return XmlOf(m_document);
}

void CDTMParameterDocumentImpl::SetBusInformation(CBusInformation* busInformation)
{
    if (!m_document || !busInformation)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMNode> element;
    // A clone, so the caller's object keeps its own element. It is taken before the old element is
    // removed: if cloning throws, the document is unchanged.
    busInformation->GetClonedNode(element);
    RemoveIfPresent(m_document, L"//BusInformation");
    // After a leading fdt:ChannelReferences, before every other child.
    const std::vector<_bstr_t> predecessors = {_bstr_t(L"fdt:ChannelReferences")};
    // With the children ChannelReferences and InternalTopology, the element lands between them;
    // without ChannelReferences it becomes the first child.
    InsertChildInOrder(SelectSingle(m_document, L"//DtmDevice"), element, predecessors);
}

void CDTMParameterDocumentImpl::RemoveBusInformation()
{
    if (!m_document)
        _com_issue_error(E_POINTER);
    // Finds the element at any depth and does nothing when there is none, so repeated calls do no
    // harm.
    RemoveIfPresent(m_document, L"//BusInformation");
}

void CDTMParameterDocumentImpl::GetBusInformation(CBusInformation* busInformation)
{
    if (!busInformation)
        _com_issue_error(E_POINTER);
    busInformation->Parse(GetXML());
}

void CDTMParameterDocumentImpl::LoadTemplate(const _bstr_t& xml)
{
    CatchAndRethrow(CODE_SITE(L"CDTMParameterDocumentImpl::LoadTemplate"), [&] {
        // Released first, so a failed load cannot leave the old parameters to be read as the new
        // ones.
        m_document.Release();
        GetXMLLoader()->LoadFromString(m_document, xml, false, QueryPrefixes());
        Translate();
    });
}

void CDTMParameterDocumentImpl::LoadTemplateFromFile(const _bstr_t& path)
{
    CatchAndRethrow(CODE_SITE(L"CDTMParameterDocumentImpl::LoadTemplateFromFile"), [&] {
        m_document.Release();
        GetXMLLoader()->LoadFromFile(m_document, path, false, QueryPrefixes());
        // Translation belongs to loading from a file as well; tags and other values set afterwards
        // are left as given.
        Translate();
    });
}

CComPtr<IXMLDOMDocument2> CDTMParameterDocumentImpl::GetDocument()
{
    return m_document;
}

bool CDTMParameterDocumentImpl::HasExportedVariables()
{
    // Looks at one exact path from the root, not anywhere in the document. A missing document
    // simply counts as having no exported variables.
    return m_document && NodeExists(m_document, _bstr_t(L"/FDT/DtmDevice/ExportedVariables"));
}

void CDTMParameterDocumentImpl::SetModifiedInDevice(bool modified)
{
    if (!m_document)
        throw CBaseException(CODE_SITE(L"CDTMParameterDocumentImpl::SetModifiedInDevice"), ErrorCode::InvalidArgument,
                             _bstr_t(L""));
    const _bstr_t value = CConversions::bool_to_string(modified);
    CComPtr<IXMLDOMNode> root = SelectSingle(m_document, L"//FDT");
    // A document without an FDT element is left alone without an error, whereas a missing document
    // throws.
    if (!root)
        return;
    const _bstr_t attribute(L"./@fdt:modifiedInDevice");
    // The query is relative to the root element. An existing attribute just gets the new value;
    // the rest of the method runs when it is still missing.
    if (NodeExists(root, attribute)) {
        SetNodeValue(root, attribute, value);
        return;
    }
    // Created in its namespace, so that the next call and IsModifiedInDevice find it again.
    CComPtr<IXMLDOMNode> created;
    ThrowIfFailed(m_document->createNode(_variant_t(static_cast<long>(NODE_ATTRIBUTE)), _bstr_t(L"fdt:modifiedInDevice"),
                                 _bstr_t(DataTypesNamespace), created.put()));
    ThrowIfFailed(created->put_nodeValue(_variant_t(value)));
    CComPtr<IXMLDOMNamedNodeMap> attributes;
    ThrowIfFailed(root->get_attributes(attributes.put()));
    if (!attributes)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMNode> replaced;
    // The attribute takes part in the document only from here on. Nothing is replaced, since the
    // check above found none of this name.
    ThrowIfFailed(attributes->setNamedItem(created, replaced.put()));
}

bool CDTMParameterDocumentImpl::IsModifiedInDevice()
{
    // Depends on string_to_bool understanding the text that bool_to_string produced in
    // SetModifiedInDevice.
    return CConversions::string_to_bool(
        CXMLUtilities::GetNodeValue(m_document, _bstr_t(L"//FDT/@fdt:modifiedInDevice"), false));
}

void CDTMParameterDocumentImpl::Translate()
{
    CatchAndRethrow(CODE_SITE(L"CDTMParameterDocumentImpl::Translate"),
                    [&] { CTranslator().TranslateAttributeValues(m_document); });
}
