#include "communication/Profibus/MasterSlaveBusInfo.h"

#include "communication/BusInformationDocument.h"
#include "foundation/BaseException.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/StringUtilities.h"
#include "foundation/XMLUtilities.h"

namespace doc = BusInformationDocument;

CMasterSlaveBusInfo::CMasterSlaveBusInfo()
    : m_busAddress(L""), m_busMasterConfigurationPart(L""), m_readAccess(L""), m_writeAccess(L"")
{
}

CMasterSlaveBusInfo::~CMasterSlaveBusInfo() = default;

void CMasterSlaveBusInfo::Parse(const _bstr_t& xml)
{
    CatchAndRethrow(CODE_SITE(L"CMasterSlaveBusInfo::Parse"), [&]() {
        CComPtr<IXMLDOMDocument2> document = doc::Load(xml);
        if (!SelectSingle(document, L"//BusInformation")) {
            m_busAddress = L"";
            m_busMasterConfigurationPart = L"";
            m_readAccess = L"";
            m_writeAccess = L"";
            return;
        }
        const _bstr_t address =
            CXMLUtilities::GetNodeValue(document, L"//BusInformation/MasterSlaveBus/@busAddress", true);
        doc::CheckAddress(address);
        const _bstr_t part = CXMLUtilities::GetNodeValue(
            document, L"//BusInformation/MasterSlaveBus/@busMasterConfigurationPart", true);
        CComPtr<IXMLDOMNode> element = SelectSingle(document, L"//BusInformation/MasterSlaveBus");
        const _bstr_t readAccess = doc::AccessAttribute(element, L"fdt:readAccess");
        const _bstr_t writeAccess = doc::AccessAttribute(element, L"fdt:writeAccess");
        m_busAddress = address;
        m_busMasterConfigurationPart = part;
        m_readAccess = readAccess;
        m_writeAccess = writeAccess;
    });
}

_bstr_t CMasterSlaveBusInfo::GetXML()
{
    return CatchAndRethrow(CODE_SITE(L"CMasterSlaveBusInfo::GetXML"), [&]() {
        // An address that its own Parse would refuse is not written (550).
        doc::CheckAddress(m_busAddress);
        CComPtr<IXMLDOMDocument2> document = doc::Create();
        CComPtr<IXMLDOMElement> bus = doc::AddAddressElement(document, L"MasterSlaveBus");
        doc::SetPlainAttribute(bus, L"busAddress", m_busAddress);
        doc::SetPlainAttribute(bus, L"busMasterConfigurationPart", m_busMasterConfigurationPart);
        doc::SetFdtAttributeIfNotEmpty(document, bus, L"fdt:readAccess", m_readAccess);
        doc::SetFdtAttributeIfNotEmpty(document, bus, L"fdt:writeAccess", m_writeAccess);
        return doc::Text(document);
    });
}

bool CMasterSlaveBusInfo::IsEqual(CBusInformation* other)
{
    bool equal = false;
    CatchAndLog(CODE_SITE(L"CMasterSlaveBusInfo::IsEqual"), [&]() {
        if (!other)
            throw CBaseException(CODE_SITE(L"CMasterSlaveBusInfo::IsEqual"), ErrorCode::InvalidArgument, _bstr_t(L""));
        CMasterSlaveBusInfo& bus = dynamic_cast<CMasterSlaveBusInfo&>(*other);
        equal = CStringUtilities::Equals(m_busAddress, bus.m_busAddress, false) &&
                CStringUtilities::Equals(m_busMasterConfigurationPart, bus.m_busMasterConfigurationPart, false);
    });
    return equal;
}

CBusInformation* CMasterSlaveBusInfo::Clone()
{
    CMasterSlaveBusInfo* copy = new CMasterSlaveBusInfo();
    copy->m_busAddress = m_busAddress;
    copy->m_busMasterConfigurationPart = m_busMasterConfigurationPart;
    copy->m_readAccess = m_readAccess;
    copy->m_writeAccess = m_writeAccess;
    return copy;
}

void CMasterSlaveBusInfo::GetClonedNode(CComPtr<IXMLDOMNode>& node)
{
    CatchAndRethrow(CODE_SITE(L"CMasterSlaveBusInfo::GetNode"), [&]() { node = doc::CloneElement(GetXML()); });
}

void CMasterSlaveBusInfo::SetBusAddress(const _bstr_t& address)
{
    if (CStringUtilities::Equals(m_busAddress, address, false))
        return;
    m_busAddress = address;
    m_modified = true;
}

void CMasterSlaveBusInfo::SetBusMasterConfigurationPart(const _bstr_t& part)
{
    if (CStringUtilities::Equals(m_busMasterConfigurationPart, part, false))
        return;
    m_busMasterConfigurationPart = part;
    m_modified = true;
}
