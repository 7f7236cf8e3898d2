/*
 * Reads and edits one fdt:DtmDeviceType element that lives in a DOM document. LoadFromXML or
 * Attach supplies element and document; until then RequireElement makes the methods that need them
 * raise NotInitialized. Queries select below the element, while writers create nodes from the
 * document, insert them where the schema order asks and set m_modified. Copies share the same DOM
 * nodes but have their own modified flag, so an edit through one is visible in the others without
 * marking them. Some methods log a failure and carry on, others let it reach the caller.
 */
#include "dtmbase/DeviceType.h"

#include "dtmbase/FdtEnumerations.h"
#include "dtmbase/IDTMStatus.h"
#include "foundation/BaseException.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/Logger.h"
#include "foundation/NullNamespaceManager.h"
#include "foundation/SourceLocation.h"
#include "foundation/StringUtilities.h"
#include "foundation/TextHead.h"
#include "foundation/UniqueHandle.h"
#include "platform/com/ThrowIfFailed.h"
#include "foundation/XMLComparer.h"
#include "foundation/FdtCommonNamespaceManager.h"
#include "foundation/XMLLoader.h"
#include "foundation/XMLUtilities.h"

#include <vector>

namespace {

// New elements are created in this namespace. With any other text the fdt: queries would not find
// them again, because XPath matches on the namespace and not on the prefix.
const wchar_t* const FdtNamespace = L"x-schema:FDTDataTypesSchema.xml";

// Opens two elements that ProtocolsTail closes, so the two texts have to change together.
const wchar_t* const ProtocolsHead =
    L"<?xml version='1.0'?><FDT xmlns='x-schema:DTMProtocolsSchema.xml' "
    L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:BusCategories>";
const wchar_t* const ProtocolsTail = L"</fdt:BusCategories></FDT>";

// The children of fdt:DtmDeviceType in schema order; a new child goes after those before it.
const wchar_t* const ChildOrder[] = {
    L"fdt:VersionInformation", L"fdt:SupportedLanguages", L"fdt:BusCategories", L"fdt:DeviceIcon",
    L"fdt:DtmDocuments",       L"fdt:DeviceBitmap",       L"fdt:ClassificationIds",
};
// The counts say how many leading ChildOrder names precede the child: 2 for BusCategories means
// VersionInformation and SupportedLanguages. A name added to or moved within ChildOrder shifts
// them.
const size_t BeforeBusCategories = 2;
const size_t BeforeDeviceIcon = 3;
const size_t BeforeDtmDocuments = 4;
const size_t BeforeDeviceBitmap = 5;
// The whole table: DataSetFormats comes after every child listed and is therefore not listed
// itself.
const size_t BeforeDataSetFormats = 7;

const _bstr_t NoText(L"");

} // namespace

// The attributes that a getter answers as they stand: the getter, the attribute's path below the
// device type element, and whether a missing attribute raises (otherwise it reads as empty).
struct DeviceTypeAttributeGetter {
    // Goes into the error location when no element is loaded, so it must name the public getter.
    const wchar_t* function;
    // A leading @ reads the device type element itself; the VersionInformation paths read a child
    // and find nothing if that child is missing.
    const wchar_t* xpath;
    bool required;
};

namespace {
namespace AttributeGetters {
const DeviceTypeAttributeGetter Version = {L"CDeviceType::GetVerInfo_Version",
                                           L"fdt:VersionInformation/@version", false};
// The only required entry: a device type without a name raises, where a missing vendor or version
// reads as empty.
const DeviceTypeAttributeGetter Name = {L"CDeviceType::GetVerInfo_Name", L"fdt:VersionInformation/@name", true};
const DeviceTypeAttributeGetter Vendor = {L"CDeviceType::GetVerInfo_Vendor", L"fdt:VersionInformation/@vendor", false};
const DeviceTypeAttributeGetter Information = {L"CDeviceType::GetDeviceTypeInformation",
                                               L"@deviceTypeInformation", false};
const DeviceTypeAttributeGetter SubDeviceType = {L"CDeviceType::GetSubDeviceType", L"@subDeviceType", false};
const DeviceTypeAttributeGetter InformationPath = {L"CDeviceType::GetDeviceTypeInformationPath",
                                                   L"@deviceTypeInformationPath", false};
const DeviceTypeAttributeGetter DtmDevTypeID = {L"CDeviceType::GetDtmDevTypeID", L"@dtmDevTypeID", false};
const DeviceTypeAttributeGetter ManufacturerId = {L"CDeviceType::GetManufacturerId", L"@manufacturerId", false};
const DeviceTypeAttributeGetter DeviceTypeId = {L"CDeviceType::GetDeviceTypeId", L"@deviceTypeId", false};
const DeviceTypeAttributeGetter DtmDevTypeIDVersion = {L"CDeviceType::GetDtmDevTypeIDVersion",
                                                       L"@dtmDevTypeIDVersion", false};
} // namespace AttributeGetters

_bstr_t Attribute(IXMLDOMNode* node, const wchar_t* name)
{
    return CXMLUtilities::GetAttributeValue(node, NoText, _bstr_t(name), false);
}

// Asks the attribute map rather than the value, so an attribute that is present but empty counts
// as present.
bool HasAttribute(IXMLDOMNode* node, const wchar_t* name)
{
    CComPtr<IXMLDOMNamedNodeMap> attributes;
    ThrowIfFailed(node->get_attributes(attributes.put()));
    if (!attributes)
        return false;
    CComPtr<IXMLDOMNode> attribute;
    // A missing attribute is no error to the DOM: the call returns a success code and leaves the
    // pointer null.
    ThrowIfFailed(attributes->getNamedItem(_bstr_t(name), attribute.put()));
    return attribute != nullptr;
}

void SetAttribute(IXMLDOMNode* node, const wchar_t* name, const _bstr_t& value)
{
    CXMLUtilities::SetAttributeValue(node, NoText, _bstr_t(name), value);
}

bool SameText(const _bstr_t& a, const _bstr_t& b)
{
    return CStringUtilities::Equals(a, b, false);
}

void InsertInOrder(IXMLDOMNode* parent, IXMLDOMNode* child, size_t predecessorCount)
{
    // A count of 0 gives an empty list, for a child that nothing has to precede. The count must
    // not exceed the 7 names, as the range is built from plain pointers.
    std::vector<_bstr_t> names(ChildOrder, ChildOrder + predecessorCount);
    InsertChildInOrder(parent, child, names);
}

// Repeated calls reverse the order: the child added last stands first. AddBusCategory and
// AddDtmDocument build their lists this way.
void InsertFirst(IXMLDOMNode* parent, IXMLDOMNode* child)
{
    InsertChildNode(parent, child, false, true);
}

void Append(IXMLDOMNode* parent, IXMLDOMNode* child)
{
    InsertChildNode(parent, child, false, false);
}

} // namespace

// Holds no element yet, so it needs LoadFromXML, Attach or an assignment before use. It counts as
// modified from the start.
CDeviceType::CDeviceType() : m_modified(true), m_status(nullptr) {}

CDeviceType::CDeviceType(const _bstr_t& xml, IDTMStatus* status) : m_modified(true), m_status(status)
{
    LoadFromXML(xml);
    // LoadFromXML has just cleared the flag; a device type built from text starts as modified,
    // whereas a later LoadFromXML leaves it unmodified.
    m_modified = true;
}

// No node is cloned. A separate tree is to be had only through GetNode or by loading the text of
// WriteToXML.
CDeviceType::CDeviceType(const CDeviceType& other)
    : m_element(other.m_element), m_document(other.m_document), m_modified(other.m_modified),
      m_status(other.m_status)
{
}

CDeviceType& CDeviceType::operator=(const CDeviceType& other)
{
    // CopyTo is not const, hence the cast; it only reads the members of its source.
    if (this != &other)
        const_cast<CDeviceType&>(other).CopyTo(*this);
    return *this;
}

CDeviceType::~CDeviceType() = default;

// The caller passes its own name and line, so that the error names the public method and not this
// helper. The pointer returned is borrowed from m_element and is valid only while that holds the
// node.
IXMLDOMNode* CDeviceType::RequireElement(const wchar_t* function, int line) const
{
    if (!m_element)
        throw CBaseException(FormatSourceLocation(function, _bstr_t(__FILE__), line), ErrorCode::NotInitialized, NoText);
    return m_element;
}

CComPtr<IXMLDOMNode> CDeviceType::CreateElement(const wchar_t* name, bool outOfMemoryOnFailure)
{
    if (!m_document)
        _com_issue_error(E_POINTER);
    _variant_t type(static_cast<long>(NODE_ELEMENT));
    CComPtr<IXMLDOMNode> node;
    // The new node belongs to m_document but has no parent yet; the caller has to insert it.
    const HRESULT hr = m_document->createNode(type, _bstr_t(name), _bstr_t(FdtNamespace), node.put());
    // The location is fixed to AddCurrentDataSetFormat, the only method that passes true here; any
    // other caller would be reported under that name.
    if (outOfMemoryOnFailure && (FAILED(hr) || !node))
        throw CBaseException(CODE_SITE(L"CDeviceType::AddCurrentDataSetFormat"), ErrorCode::OutOfMemory, NoText);
    ThrowIfFailed(hr);
    if (!node)
        _com_issue_error(E_POINTER);
    return node;
}

CComPtr<IXMLDOMNode> CDeviceType::FindOrCreateContainer(const wchar_t* function, int line, const wchar_t* name,
                                                        size_t predecessorCount)
{
    // Searches at any depth below the element. m_element is used unchecked, so callers run
    // RequireElement first.
    const _bstr_t xpath = _bstr_t(L".//") + name;
    CComPtr<IXMLDOMNode> container = SelectSingle(m_element, xpath);
    if (container)
        return container;
    CComPtr<IXMLDOMNode> created = CreateElement(name, false);
    InsertInOrder(m_element, created, predecessorCount);
    // Selected again instead of returning the created node, which proves that the insertion took
    // effect and that later queries will find the container.
    container = SelectSingle(m_element, xpath);
    if (!container)
        throw CBaseException(FormatSourceLocation(function, _bstr_t(__FILE__), line), ErrorCode::OutOfMemory, NoText);
    return container;
}

// --- IPersistence ---

void CDeviceType::LoadFromXML(const _bstr_t& xml)
{
    GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, NoText, CODE_SITE(L"CDeviceType::LoadFromXML"), NoText, NoText);
    CatchAndRethrow(CODE_SITE(L"CDeviceType::LoadFromXML"), [&]() {
        // Works on locals until the text has passed every check, so a failure leaves the earlier
        // element, document and flag as they were.
        CComPtr<IXMLDOMDocument2> document;
        GetXMLLoader()->LoadFromString(document, xml, false, GetFdtCommonNamespaceManager());
        // The element may sit at any depth, so a bare device type and a larger document around one
        // are both accepted; the first one found is taken.
        CComPtr<IXMLDOMNode> element = SelectSingle(document, L"//fdt:DtmDeviceType");
        if (!element)
            throw CBaseException(CODE_SITE(L"CDeviceType::LoadFromXML"), ErrorCode::InvalidXml, TextHead(xml));
        // The DOM writes the values of namespace declarations as they stand (xmlns:y='&amp;'
        // comes out as xmlns:y="&"): a device type whose saved text would not load again is
        // refused now, not found out when the project is reopened.
        CComPtr<IXMLDOMNode> copy;
        // Same clone and serialisation as in WriteToXML, so the text tried here is the one that
        // would be saved.
        ThrowIfFailed(element->cloneNode(VARIANT_TRUE, copy.put()));
        CComPtr<IXMLDOMDocument2> again;
        GetXMLLoader()->LoadFromString(again, XmlOf(copy), false, GetNullNamespaceManager());
        // The document is kept along with the element because CreateElement needs it to make new
        // nodes.
        m_document = document;
        m_element = element;
        m_modified = false;
    });
}

_bstr_t CDeviceType::WriteToXML()
{
    // Writing does not reset the modified flag; the caller does that with ClearModified.
    RequireElement(L"CDeviceType::WriteToXML", __LINE__);
    // Serialised from a detached copy, which carries the namespace declarations that the element
    // inherits from its document: the text must load again on its own.
    CComPtr<IXMLDOMNode> copy;
    ThrowIfFailed(m_element->cloneNode(VARIANT_TRUE, copy.put()));
    return XmlOf(copy);
}

_bstr_t CDeviceType::GetXML()
{
    // WriteToXML checks again; checking here first puts GetXML in the error location.
    RequireElement(L"CDeviceType::GetXML", __LINE__);
    return WriteToXML();
}

bool CDeviceType::IsModified()
{
    return m_modified;
}

void CDeviceType::ClearModified()
{
    m_modified = false;
}

// --- sharing ---

void CDeviceType::Attach(CComPtr<IXMLDOMDocument2> document, CComPtr<IXMLDOMNode> element, IDTMStatus* status)
{
    // The caller's nodes are shared, so the writers here change the caller's document directly.
    // Neither pointer is checked: a null element shows up later as NotInitialized, a null document
    // as E_POINTER from CreateElement.
    m_document = document;
    m_element = element;
    m_status = status;
    m_modified = false;
}

void CDeviceType::CopyTo(CDeviceType& target)
{
    if (&target == this)
        return;
    // The target gives up its own nodes and flag, so changes it had not yet written out are lost
    // unless another object holds the same nodes.
    target.m_element = m_element;
    target.m_document = m_document;
    target.m_status = m_status;
    target.m_modified = m_modified;
}

CComPtr<IXMLDOMNode> CDeviceType::GetNode()
{
    CComPtr<IXMLDOMNode> copy;
    // A detached deep copy: the caller may change it without touching this device type, and later
    // changes here do not reach it.
    ThrowIfFailed(RequireElement(L"CDeviceType::GetNode", __LINE__)->cloneNode(VARIANT_TRUE, copy.put()));
    return copy;
}

bool CDeviceType::IsEqual(CDeviceType& other)
{
    // Nothing to compare is no equality.
    if (!m_element || !other.m_element)
        return false;
    // Only the XML content is compared; the status and the modified flag play no part.
    CXMLComparer comparer;
    return comparer.Compare(m_element, other.m_element);
}

// --- attribute getters ---

_bstr_t CDeviceType::GetVerInfo_Date(bool asLocalDate)
{
    IXMLDOMNode* element = RequireElement(L"CDeviceType::GetVerInfo_Date", __LINE__);
    // A missing date gives empty text in both forms, before any conversion is tried.
    CComPtr<IXMLDOMNode> attribute = SelectSingle(element, L"fdt:VersionInformation/@date");
    if (!attribute)
        return NoText;
    _variant_t value;
    ThrowIfFailed(attribute->get_nodeValue(&value));
    _bstr_t result(value);
    if (!asLocalDate)
        return result;
    // The text becomes an OLE date and then a short date in the user's own format: 2004-05-17
    // would read 17/05/2004 under a British setting. Text that is no date makes ChangeType raise,
    // which reaches the caller.
    _variant_t date(result);
    date.ChangeType(VT_DATE);
    SYSTEMTIME time = {};
    if (!VariantTimeToSystemTime(date.date, &time))
        _com_issue_error(DISP_E_TYPEMISMATCH);
    wchar_t formatted[255] = {};
    if (GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, formatted, 255) == 0)
        _com_issue_error(HRESULT_FROM_WIN32(GetLastError()));
    return formatted;
}

// __LINE__ is expanded in each getter, so the error location points at the getter and not at
// ReadAttribute.
_bstr_t CDeviceType::GetVerInfo_Version() { return ReadAttribute(AttributeGetters::Version, __LINE__); }
_bstr_t CDeviceType::GetVerInfo_Name() { return ReadAttribute(AttributeGetters::Name, __LINE__); }
_bstr_t CDeviceType::GetVerInfo_Vendor() { return ReadAttribute(AttributeGetters::Vendor, __LINE__); }
_bstr_t CDeviceType::GetDeviceTypeInformation() { return ReadAttribute(AttributeGetters::Information, __LINE__); }
_bstr_t CDeviceType::GetSubDeviceType() { return ReadAttribute(AttributeGetters::SubDeviceType, __LINE__); }
_bstr_t CDeviceType::GetDeviceTypeInformationPath()
{
    return ReadAttribute(AttributeGetters::InformationPath, __LINE__);
}
_bstr_t CDeviceType::GetDtmDevTypeID() { return ReadAttribute(AttributeGetters::DtmDevTypeID, __LINE__); }

unsigned long CDeviceType::GetManufacturerId()
{
    // A missing attribute arrives at the conversion as empty text, because none of the three
    // numeric entries is required.
    return CConversions::trimmed_document_to_ulong(ReadAttribute(AttributeGetters::ManufacturerId, __LINE__));
}

unsigned long CDeviceType::GetDeviceTypeId()
{
    return CConversions::trimmed_document_to_ulong(ReadAttribute(AttributeGetters::DeviceTypeId, __LINE__));
}

unsigned long CDeviceType::GetDtmDevTypeIDVersion()
{
    return CConversions::trimmed_document_to_ulong(ReadAttribute(AttributeGetters::DtmDevTypeIDVersion, __LINE__));
}

_bstr_t CDeviceType::ReadAttribute(const DeviceTypeAttributeGetter& getter, int line) const
{
    // Checks the element under the getter's name, then follows the getter's path from it. Whether
    // a missing attribute raises is decided by the table entry alone.
    return CXMLUtilities::GetNodeValue(RequireElement(getter.function, line), getter.xpath, getter.required);
}

// --- queries ---

_bstr_t CDeviceType::GetCurrentDataSetFormat()
{
    // Checked outside CatchAndLog, so a missing element still raises, whereas a failing query is
    // only logged and leaves the result empty. The other methods that use CatchAndLog keep the
    // same split.
    IXMLDOMNode* element = RequireElement(L"CDeviceType::GetCurrentDataSetFormat", __LINE__);
    _bstr_t result(L"");
    // Failures logged and swallowed by the framework classes carry no function in their location.
    CatchAndLog(NoText, CODE_SITE(L""), [&]() {
        CComPtr<IXMLDOMNode> current = SelectSingle(element, L".//fdt:DataSetFormats/fdt:Current");
        if (current)
            result = Attribute(current, L"dataSetID");
    });
    return result;
}

// Graphics are tried in document order and the first match wins. Callers check the element first,
// since m_element is used directly.
_bstr_t CDeviceType::FindGraphic(const wchar_t* xpath, DeviceGraphicState state, bool singleMatchesAnyState)
{
    const _bstr_t stateText = DeviceGraphicStateToString(state);
    const std::vector<CComPtr<IXMLDOMNode>> graphics = SelectAll(m_element, xpath);
    // A lone graphic without a state serves for every state asked for; one with a state of its own
    // must still match. With two graphics, one of them without a state, the loop below decides and
    // the stateless one is no fallback.
    if (singleMatchesAnyState && graphics.size() == 1) {
        const _bstr_t own = Attribute(graphics[0], L"deviceGraphicState");
        if (own.length() == 0 || SameText(own, stateText))
            return Attribute(graphics[0], L"path");
        return NoText;
    }
    for (const CComPtr<IXMLDOMNode>& graphic : graphics) {
        if (SameText(Attribute(graphic, L"deviceGraphicState"), stateText))
            return Attribute(graphic, L"path");
    }
    return NoText;
}

_bstr_t CDeviceType::GetDeviceIcon(DeviceGraphicState state)
{
    RequireElement(L"CDeviceType::GetDeviceIcon", __LINE__);
    _bstr_t result(L"");
    // The last argument accepts a lone icon without a state, the kind AddDeviceIcon writes for
    // state 3. GetDeviceBitmap passes false, as AddDeviceBitmap writes a state every time.
    CatchAndLog(NoText, CODE_SITE(L""), [&]() { result = FindGraphic(L".//fdt:DeviceIcon", state, true); });
    return result;
}

_bstr_t CDeviceType::GetDeviceBitmap(DeviceGraphicState state)
{
    RequireElement(L"CDeviceType::GetDeviceBitmap", __LINE__);
    _bstr_t result(L"");
    CatchAndLog(NoText, CODE_SITE(L""), [&]() { result = FindGraphic(L".//fdt:DeviceBitmap", state, false); });
    return result;
}

bool CDeviceType::GetDtmDocument(DocumentClassification classification, unsigned long languageId,
                                 DtmDocumentKind& kind, _bstr_t& label, _bstr_t& target, _bstr_t& parameters)
{
    IXMLDOMNode* element = RequireElement(L"CDeviceType::GetDtmDocument", __LINE__);
    // Set as the last step of a branch, so a failure on the way reports no document. When nothing
    // matches, the output arguments are left alone; when the matching document has no content
    // child, label is already written although the result is false.
    bool found = false;
    CatchAndLog(NoText, CODE_SITE(L""), [&]() {
        const _bstr_t classText = DocumentClassificationToString(classification);
        const std::vector<CComPtr<IXMLDOMNode>> documents = SelectAll(element, L".//fdt:DtmDocument");
        // The language filters only if one was asked for and at least one document, of any
        // classification, names a language. With 1033 asked for, an unmarked document is found as
        // long as no document is marked; a single one marked 1031 turns the filter on, and the
        // unmarked one is passed over.
        bool byLanguage = false;
        if (languageId != 0) {
            for (const CComPtr<IXMLDOMNode>& document : documents)
                byLanguage = byLanguage || HasAttribute(document, L"documentLanguageId");
        }
        const _bstr_t languageText = CConversions::ulong_to_string(languageId);
        // Borrowed from documents, which stays alive until the end of the block.
        IXMLDOMNode* match = nullptr;
        for (const CComPtr<IXMLDOMNode>& document : documents) {
            if (!SameText(Attribute(document, L"documentClassification"), classText))
                continue;
            if (byLanguage && !SameText(Attribute(document, L"documentLanguageId"), languageText))
                continue;
            match = document;
            break;
        }
        if (!match)
            return;
        label = Attribute(match, L"label");
        // One kind of content is read, file before URL before program; parameters is written for a
        // program only.
        if (CComPtr<IXMLDOMNode> file = SelectSingle(match, L"fdt:DocumentFile")) {
            kind = DocumentKindFile;
            target = Attribute(file, L"file");
            found = true;
        } else if (CComPtr<IXMLDOMNode> url = SelectSingle(match, L"fdt:DocumentUrl")) {
            kind = DocumentKindUrl;
            target = Attribute(url, L"url");
            found = true;
        } else if (CComPtr<IXMLDOMNode> program = SelectSingle(match, L"fdt:DocumentExe")) {
            kind = DocumentKindProgram;
            target = Attribute(program, L"file");
            parameters = Attribute(program, L"parameters");
            found = true;
        }
    });
    return found;
}

_bstr_t CDeviceType::ProtocolsDocument(const _bstr_t& categories) const
{
    return _bstr_t(ProtocolsHead) + categories + ProtocolsTail;
}

_bstr_t CDeviceType::ExtractSupportedProtocols()
{
    IXMLDOMNode* element = RequireElement(L"CDeviceType::ExtractSupportedProtocols", __LINE__);
    // One supported entry is enough, so a category marked as both supported and required appears
    // here and in ExtractRequiredProtocols, each time with both entries in its text.
    const std::vector<CComPtr<IXMLDOMNode>> categories =
        SelectAll(element, L".//fdt:BusCategory[fdt:CommunicationTypeEntry/@communicationType = 'supported']");
    // An empty list raises instead of giving a document without categories.
    if (categories.empty())
        throw CBaseException(CODE_SITE(L"CDeviceType::ExtractSupportedProtocols"), ErrorCode::NoProtocols, NoText);
    _bstr_t texts(L"");
    for (const CComPtr<IXMLDOMNode>& category : categories)
        texts += XmlOf(category);
    return ProtocolsDocument(texts);
}

_bstr_t CDeviceType::ExtractRequiredProtocols()
{
    IXMLDOMNode* element = RequireElement(L"CDeviceType::ExtractRequiredProtocols", __LINE__);
    _bstr_t texts(L"");
    size_t count = 0;
    // This query has to run before the loop that marks categories; afterwards those would match
    // here too and be written twice.
    for (const CComPtr<IXMLDOMNode>& category :
         SelectAll(element, L".//fdt:BusCategory[fdt:CommunicationTypeEntry/@communicationType = 'required']")) {
        texts += XmlOf(category);
        ++count;
    }
    // A category that names no communication type counts as required; it is marked so in place.
    for (const CComPtr<IXMLDOMNode>& category :
         SelectAll(element, L".//fdt:BusCategory[not(fdt:CommunicationTypeEntry)]")) {
        // The list was collected beforehand, so inserting entries does not disturb the loop. The
        // mark stays in the element: the next call finds this category in the first loop, at its
        // place in document order.
        CComPtr<IXMLDOMNode> entry = CreateElement(L"fdt:CommunicationTypeEntry", false);
        SetAttribute(entry, L"communicationType", CommunicationTypeToString(CommunicationRequired));
        InsertInOrder(category, entry, 0);
        texts += XmlOf(category);
        ++count;
    }
    const _bstr_t result = ProtocolsDocument(texts);
    if (count == 0)
        throw CBaseException(CODE_SITE(L"CDeviceType::ExtractRequiredProtocols"), ErrorCode::NoProtocols, NoText);
    GetXMLLoader()->Validate(CODE_SITE(L"CDeviceType::ExtractRequiredProtocols"), result, true);
    return result;
}

bool CDeviceType::HasProtocol(const _bstr_t& protocolId)
{
    IXMLDOMNode* element = RequireElement(L"CDeviceType::HasProtocol", __LINE__);
    for (const CComPtr<IXMLDOMNode>& category : SelectAll(element, L".//fdt:BusCategory")) {
        // The communication type does not matter: a category counts whether supported, required or
        // unmarked.
        if (CStringUtilities::Equals(Attribute(category, L"busCategory"), protocolId, true))
            return true;
    }
    return false;
}

// --- attribute setters ---

void CDeviceType::SetDeviceTypeInformationFromString(const _bstr_t& information)
{
    IXMLDOMNode* element = RequireElement(L"CDeviceType::SetDeviceTypeInformationFromString", __LINE__);
    // The flag is set after the write and inside the block, so a failed write is logged and does
    // not mark the device type as modified.
    CatchAndLog(NoText, CODE_SITE(L""), [&]() {
        SetAttribute(element, L"deviceTypeInformation", information);
        m_modified = true;
    });
}

void CDeviceType::SetDtmDevTypeID(const _bstr_t& id)
{
    IXMLDOMNode* element = RequireElement(L"CDeviceType::SetDtmDevTypeID", __LINE__);
    CatchAndLog(NoText, CODE_SITE(L""), [&]() {
        SetAttribute(element, L"dtmDevTypeID", id);
        m_modified = true;
    });
}

void CDeviceType::SetDtmDevTypeIDVersion(int version)
{
    IXMLDOMNode* element = RequireElement(L"CDeviceType::SetDtmDevTypeIDVersion", __LINE__);
    CatchAndLog(NoText, CODE_SITE(L""), [&]() {
        SetAttribute(element, L"dtmDevTypeIDVersion", CConversions::int_to_string(version));
        m_modified = true;
    });
}

void CDeviceType::SetDeviceTypeId(unsigned long deviceTypeId)
{
    // Not wrapped in CatchAndLog, unlike the setters above: a failed write reaches the caller and
    // leaves the flag as it was. SetSubDeviceType does the same.
    SetAttribute(RequireElement(L"CDeviceType::SetDeviceTypeId", __LINE__), L"deviceTypeId",
                 CConversions::ulong_to_string(deviceTypeId));
    m_modified = true;
}

void CDeviceType::SetSubDeviceType(const _bstr_t& subDeviceType)
{
    SetAttribute(RequireElement(L"CDeviceType::SetSubDeviceType", __LINE__), L"subDeviceType", subDeviceType);
    m_modified = true;
}

void CDeviceType::SetDeviceTypeInformationFromFile(const _bstr_t& path)
{
    IXMLDOMNode* element = RequireElement(L"CDeviceType::SetDeviceTypeInformationFromFile", __LINE__);
    CatchAndLog(NoText, CODE_SITE(L""), [&]() {
        // An empty _bstr_t can yield a null pointer, which is replaced by an empty path. Any
        // failure to open, not only an absent file, is reported as MissingFile, and the block logs
        // it, so the caller gets no exception.
        const CUniqueHandle file(CreateFileW(static_cast<const wchar_t*>(path) ? static_cast<const wchar_t*>(path) : L"",
                                             GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            throw CBaseException(CODE_SITE(L"CDeviceType::SetDeviceTypeInformationFromFile"), ErrorCode::MissingFile,
                                 path);

        LARGE_INTEGER size = {};
        // An empty file leaves the information as it was, and so does a very large one: the upper
        // limit keeps the size within the DWORD that ReadFile takes.
        if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0 && size.QuadPart < MAXDWORD) {
            // One byte more than the file holds, so that the text is terminated: 10 bytes read
            // need a buffer of 11. _bstr_t converts from the ANSI code page, so the reading of
            // non-ASCII text depends on the system's setting.
            std::vector<char> bytes(static_cast<size_t>(size.QuadPart) + 1, '\0');
            DWORD read = 0;
            if (ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(size.QuadPart), &read, nullptr) &&
                read == static_cast<DWORD>(size.QuadPart)) {
                // The text ends at the first zero byte, as a C string would.
                SetAttribute(element, L"deviceTypeInformation", _bstr_t(bytes.data()));
                m_modified = true;
            }
        }
        // The path is an FDT 1.2.1 attribute; an FDT 1.2 frame would refuse it.
        if (m_status && m_status->GetFdtVersion() > 0) {
            // Reached also when the file was empty or not read in full; only an exception above,
            // such as the one for a failed open, skips it.
            SetAttribute(element, L"deviceTypeInformationPath", path);
            m_modified = true;
        }
    });
}

// --- child writers ---

void CDeviceType::SetVersionInfo(const _bstr_t& name, const _bstr_t& vendor, const _bstr_t& version,
                                 const _bstr_t& date)
{
    IXMLDOMNode* element = RequireElement(L"CDeviceType::SetVersionInfo", __LINE__);
    CatchAndRethrow(CODE_SITE(L"CDeviceType::SetVersionInfo"), [&]() {
        CComPtr<IXMLDOMNode> information = SelectSingle(element, L"fdt:VersionInformation");
        if (!information) {
            CComPtr<IXMLDOMNode> created = CreateElement(L"fdt:VersionInformation", false);
            // Zero predecessors, because VersionInformation is the first child in the schema
            // order.
            InsertInOrder(element, created, 0);
            information = SelectSingle(element, L"fdt:VersionInformation");
            if (!information)
                throw CBaseException(CODE_SITE(L"CDeviceType::SetVersionInfo"), ErrorCode::OutOfMemory, NoText);
        }
        // All four are written every time, so an empty argument replaces the value that was there.
        SetAttribute(information, L"name", name);
        SetAttribute(information, L"vendor", vendor);
        SetAttribute(information, L"version", version);
        SetAttribute(information, L"date", date);
        m_modified = true;
    });
}

void CDeviceType::AddBusCategory(const _bstr_t& id, const _bstr_t& name, int communicationType)
{
    RequireElement(L"CDeviceType::AddBusCategory", __LINE__);
    CComPtr<IXMLDOMNode> categories =
        FindOrCreateContainer(L"CDeviceType::AddBusCategory", __LINE__, L"fdt:BusCategories", BeforeBusCategories);

    // A communicationType of 0 stands for supported, 1 for required and 2 for both. Any other
    // number writes no entry, and ExtractRequiredProtocols later takes such a category as
    // required.
    CComPtr<IXMLDOMNode> category = CreateElement(L"fdt:BusCategory", false);
    SetAttribute(category, L"busCategory", id);
    if (name.length() > 0)
        SetAttribute(category, L"busCategoryName", name);
    // Each entry goes first, so for both types "supported" ends up before "required".
    if (communicationType == 1 || communicationType == 2) {
        CComPtr<IXMLDOMNode> entry = CreateElement(L"fdt:CommunicationTypeEntry", false);
        SetAttribute(entry, L"communicationType", CommunicationTypeToString(CommunicationRequired));
        InsertFirst(category, entry);
    }
    if (communicationType == 0 || communicationType == 2) {
        CComPtr<IXMLDOMNode> entry = CreateElement(L"fdt:CommunicationTypeEntry", false);
        SetAttribute(entry, L"communicationType", CommunicationTypeToString(CommunicationSupported));
        InsertFirst(category, entry);
    }
    // The category added last stands first. An id already present is not looked for, so adding it
    // again gives a second category.
    InsertFirst(categories, category);
    m_modified = true;
}

void CDeviceType::AddDeviceIcon(DeviceGraphicState state, const _bstr_t& path)
{
    IXMLDOMNode* element = RequireElement(L"CDeviceType::AddDeviceIcon", __LINE__);
    // The number 3 asks for an icon without a state.
    const bool withoutState = static_cast<long>(state) == 3;
    if (withoutState) {
        // Adding an icon without a state again replaces the path of the existing one. Icons with a
        // state are added each time, even if that state is already present.
        if (CComPtr<IXMLDOMNode> icon = SelectSingle(element, L".//fdt:DeviceIcon[not(@deviceGraphicState)]")) {
            SetAttribute(icon, L"path", path);
            m_modified = true;
            return;
        }
    }
    CComPtr<IXMLDOMNode> icon = CreateElement(L"fdt:DeviceIcon", false);
    if (!withoutState)
        SetAttribute(icon, L"deviceGraphicState", DeviceGraphicStateToString(state));
    SetAttribute(icon, L"path", path);
    InsertInOrder(element, icon, BeforeDeviceIcon);
    m_modified = true;
}

void CDeviceType::AddDeviceBitmap(DeviceGraphicState state, const _bstr_t& path)
{
    IXMLDOMNode* element = RequireElement(L"CDeviceType::AddDeviceBitmap", __LINE__);
    CComPtr<IXMLDOMNode> bitmap = CreateElement(L"fdt:DeviceBitmap", false);
    SetAttribute(bitmap, L"deviceGraphicState", DeviceGraphicStateToString(state));
    SetAttribute(bitmap, L"path", path);
    // Five predecessors, up to and including DtmDocuments, so the bitmap follows the icons and the
    // documents.
    InsertInOrder(element, bitmap, BeforeDeviceBitmap);
    m_modified = true;
}

void CDeviceType::AddDtmDocument(DocumentClassification classification, unsigned long languageId,
                                 DtmDocumentKind kind, const _bstr_t& label, const _bstr_t& target,
                                 const _bstr_t& parameters)
{
    RequireElement(L"CDeviceType::AddDtmDocument", __LINE__);
    // Built completely before it is linked in below, so a failure up to then leaves the device
    // type unchanged.
    CComPtr<IXMLDOMNode> document = CreateElement(L"fdt:DtmDocument", false);
    SetAttribute(document, L"label", label);
    SetAttribute(document, L"documentClassification", DocumentClassificationToString(classification));
    // For 0 no attribute is written, and GetDtmDocument passes such a document over whenever its
    // language filter is active.
    if (languageId > 0)
        SetAttribute(document, L"documentLanguageId", CConversions::ulong_to_string(languageId));

    CComPtr<IXMLDOMNode> content;
    switch (static_cast<long>(kind)) {
    case 0:
        content = CreateElement(L"fdt:DocumentFile", false);
        SetAttribute(content, L"file", target);
        break;
    case 1:
        content = CreateElement(L"fdt:DocumentUrl", false);
        SetAttribute(content, L"url", target);
        break;
    case 2:
        content = CreateElement(L"fdt:DocumentExe", false);
        SetAttribute(content, L"file", target);
        SetAttribute(content, L"parameters", parameters);
        break;
    // A document of another kind is still added, but without content, and GetDtmDocument will
    // report it as not found.
    default:
        break;
    }
    if (content)
        InsertFirst(document, content);

    CComPtr<IXMLDOMNode> documents =
        FindOrCreateContainer(L"CDeviceType::AddDtmDocument", __LINE__, L"fdt:DtmDocuments", BeforeDtmDocuments);
    // GetDtmDocument takes the first match, so of two documents with the same classification and
    // language the one added last is found.
    InsertFirst(documents, document);
    m_modified = true;
}

void CDeviceType::AddCurrentDataSetFormat(const _bstr_t& dataSetId, const _bstr_t& description)
{
    IXMLDOMNode* element = RequireElement(L"CDeviceType::AddCurrentDataSetFormat", __LINE__);
    CComPtr<IXMLDOMNode> formats = SelectSingle(element, L".//fdt:DataSetFormats");
    CComPtr<IXMLDOMNode> current;
    // An existing Current is changed below instead of a second one being added, so repeated calls
    // leave one current format.
    if (formats)
        current = SelectSingle(element, L".//fdt:Current");

    if (current) {
        // Both attributes are overwritten, so an empty description replaces the old one, whereas a
        // new element is created without the attribute in that case.
        SetAttribute(current, L"dataSetID", dataSetId);
        SetAttribute(current, L"description", description);
    } else {
        if (!formats) {
            formats = CreateElement(L"fdt:DataSetFormats", true);
            InsertInOrder(element, formats, BeforeDataSetFormats);
        }
        current = CreateElement(L"fdt:Current", true);
        SetAttribute(current, L"dataSetID", dataSetId);
        if (description.length() > 0)
            SetAttribute(current, L"description", description);
        // Goes ahead of the Supported entries, which AddSupportedDataSetFormat appends at the end.
        InsertFirst(formats, current);
    }
    m_modified = true;
}

void CDeviceType::AddSupportedDataSetFormat(const _bstr_t& dataSetId, LevelOfSupport level,
                                            const _bstr_t& description)
{
    IXMLDOMNode* element = RequireElement(L"CDeviceType::AddSupportedDataSetFormat", __LINE__);
    CComPtr<IXMLDOMNode> formats = SelectSingle(element, L".//fdt:DataSetFormats");
    // The container is not created here. Without it the call logs an error and returns normally,
    // so the caller is not told that the format was not added.
    if (!formats) {
        GetLogger()->Log(LOG_LEVEL_ERROR, NoText, CODE_SITE(L"CDeviceType::AddSupportedDataSetFormat"),
                         L"You should call CDeviceType::AddCurrentDataSetFormat first.", NoText);
        return;
    }
    CComPtr<IXMLDOMNode> supported = CreateElement(L"fdt:Supported", false);
    SetAttribute(supported, L"dataSetID", dataSetId);
    SetAttribute(supported, L"levelOfSupport", LevelOfSupportToString(level));
    SetAttribute(supported, L"description", description);
    // Appended, so Current stays first and the supported formats keep the order of the calls. A
    // dataSetID already present is not looked for.
    Append(formats, supported);
    m_modified = true;
}
