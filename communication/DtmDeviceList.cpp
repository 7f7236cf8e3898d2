/*
 * Turns a device list text into a validated DOM document plus one CDtmDevice for each matching
 * node. The devices share their nodes with the document, so an address written through a device
 * shows up when GetXML serialises it. Load has to succeed before GetXML can be used.
 */
#include "communication/DtmDeviceList.h"

#include "communication/DtmDevice.h"
#include "foundation/BaseException.h"
#include "foundation/Conversions.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/NamespaceManager.h"
#include "foundation/SourceLocation.h"
#include "foundation/XMLLoader.h"
#include "foundation/XMLUtilities.h"
#include "platform/com/ThrowIfFailed.h"

namespace {

// Must stay the same prefix that DevicesXPath uses, because the query resolves it through the
// namespace registered in Load.
const wchar_t* const DeviceListPrefix = L"devList";
const wchar_t* const DeviceListNamespace = L"x-schema:DTMDeviceListSchema.xml";
// Frames write the list with the default namespace or with the devList prefix.
const wchar_t* const DevicesXPath = L"/FDT/DeviceList/Device|/devList:FDT/devList:DeviceList/devList:Device";

} // namespace

CDtmDeviceList::CDtmDeviceList() = default;

CDtmDeviceList::~CDtmDeviceList()
{
    Clear();
}

void CDtmDeviceList::Clear()
{
    // The devices first: their nodes belong to the document.
    m_devices.clear();
    m_document.Release();
}

void CDtmDeviceList::Load(const _bstr_t& xml)
{
    // Emptying the list before parsing means a failed load leaves no devices of the previous text
    // behind.
    Clear();
    CNamespaceManager namespaces;
    namespaces.AddNamespace(DeviceListPrefix, DeviceListNamespace);
    CComPtr<IXMLDOMDocument2> document;
    GetXMLLoader()->LoadFromString(document, xml, true, &namespaces);

    CComPtr<IXMLDOMNodeList> nodes;
    ThrowIfFailed(document->selectNodes(_bstr_t(DevicesXPath), nodes.put()));
    std::vector<std::unique_ptr<CDtmDevice>> devices;
    CComPtr<IXMLDOMNode> node;
    // nextNode returns S_FALSE with a null node at the end, which stops the loop; a text without
    // devices gives an empty list.
    while (nodes && nodes->nextNode(node.put()) == S_OK && node)
        devices.push_back(std::make_unique<CDtmDevice>(node));
    // Only a list that was read completely is taken.
    m_document = document;
    m_devices = std::move(devices);
}

void CDtmDeviceList::AddDtmDevice(CDtmDevice* device)
{
    if (!device)
        throw CBaseException(CODE_SITE(L"CDtmDeviceList::AddDtmDevice"), ErrorCode::InvalidArgument, _bstr_t(L""));
    // Ownership is taken before the vector grows, so the device is freed if push_back throws. Its
    // node is not inserted into m_document, so GetXML shows it only if it already belongs there.
    std::unique_ptr<CDtmDevice> owned(device);
    m_devices.push_back(std::move(owned));
}

_bstr_t CDtmDeviceList::GetXML()
{
    if (!m_document)
        throw CBaseException(CODE_SITE(L"CDtmDeviceList::GetXML"), ErrorCode::NotInitialized, _bstr_t(L""));
    return XmlOf(m_document);
}

CDtmDevice* CDtmDeviceList::GetAt(size_t index) const
{
    if (index >= m_devices.size())
        throw CBaseException(CODE_SITE(L"CDtmDeviceList::GetAt"), ErrorCode::InvalidIndex,
                             CConversions::ulong_to_string(static_cast<unsigned long>(index)));
    return m_devices[index].get();
}
