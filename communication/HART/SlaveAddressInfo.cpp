#include "communication/HART/SlaveAddressInfo.h"

#include "communication/BusInformationDocument.h"
#include "foundation/BaseException.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/StringUtilities.h"
#include "foundation/XMLUtilities.h"

#include <cwchar>

namespace doc = BusInformationDocument;

CSlaveAddressInfo::CSlaveAddressInfo() : m_slaveAddress(L""), m_readAccess(L""), m_writeAccess(L"") {}

CSlaveAddressInfo::~CSlaveAddressInfo() = default;

void CSlaveAddressInfo::Parse(const _bstr_t& xml)
{
    CatchAndRethrow(CODE_SITE(L"CSlaveAddressInfo::Parse"), [&]() {
        CComPtr<IXMLDOMDocument2> document = doc::Load(xml);
        CComPtr<IXMLDOMNode> element = SelectSingle(document, L"//BusInformation/SlaveAddress");
        if (!element) {
            m_slaveAddress = L"";
            m_readAccess = L"";
            m_writeAccess = L"";
            return;
        }
        const _bstr_t address =
            CXMLUtilities::GetNodeValue(document, L"//BusInformation/SlaveAddress/@slaveAddress", true);
        // Only the check: the address is kept as the document writes it.
        doc::CheckAddress(address);
        // The fdt-prefixed attributes are read from the element itself: a query for them needs
        // selection namespaces, which this text is loaded without.
        const _bstr_t readAccess = doc::AccessAttribute(element, L"fdt:readAccess");
        const _bstr_t writeAccess = doc::AccessAttribute(element, L"fdt:writeAccess");
        m_slaveAddress = address;
        m_readAccess = readAccess;
        m_writeAccess = writeAccess;
    });
}

_bstr_t CSlaveAddressInfo::GetXML()
{
    return CatchAndRethrow(CODE_SITE(L"CSlaveAddressInfo::GetXML"), [&]() {
        // An address that its own Parse would refuse is not written (550).
        doc::CheckAddress(m_slaveAddress);
        CComPtr<IXMLDOMDocument2> document = doc::Create();
        CComPtr<IXMLDOMElement> address = doc::AddAddressElement(document, L"SlaveAddress");
        doc::SetPlainAttribute(address, L"slaveAddress", m_slaveAddress);
        doc::SetFdtAttributeIfNotEmpty(document, address, L"fdt:readAccess", m_readAccess);
        doc::SetFdtAttributeIfNotEmpty(document, address, L"fdt:writeAccess", m_writeAccess);
        return doc::Text(document);
    });
}

bool CSlaveAddressInfo::IsEqual(CBusInformation* other)
{
    bool equal = false;
    CatchAndLog(CODE_SITE(L"CSlaveAddressInfo::IsEqual"), [&]() {
        if (!other)
            throw CBaseException(CODE_SITE(L"CSlaveAddressInfo::IsEqual"), ErrorCode::InvalidArgument, _bstr_t(L""));
        // Another bus's object throws std::bad_cast, which is logged like any failure.
        CSlaveAddressInfo& slave = dynamic_cast<CSlaveAddressInfo&>(*other);
        equal = CStringUtilities::Equals(m_slaveAddress, slave.m_slaveAddress, false);
    });
    return equal;
}

CBusInformation* CSlaveAddressInfo::Clone()
{
    CSlaveAddressInfo* copy = new CSlaveAddressInfo();
    copy->m_slaveAddress = m_slaveAddress;
    copy->m_readAccess = m_readAccess;
    copy->m_writeAccess = m_writeAccess;
    return copy;
}

void CSlaveAddressInfo::GetClonedNode(CComPtr<IXMLDOMNode>& node)
{
    CatchAndRethrow(CODE_SITE(L"CSlaveAddressInfo::GetClonedNode"),
                    [&]() { node = doc::CloneElement(GetXML()); });
}

int CSlaveAddressInfo::GetSlaveAddress()
{
    return CatchAndRethrow(CODE_SITE(L"CSlaveAddressInfo::GetSlaveAddress"),
                           [&]() { return static_cast<int>(CConversions::bstr_to_byte(m_slaveAddress, 10)); });
}

void CSlaveAddressInfo::SetSlaveAddress(int address)
{
    wchar_t text[16];
    swprintf(text, 16, L"%d", address);
    if (CStringUtilities::Equals(m_slaveAddress, _bstr_t(text), false))
        return;
    m_slaveAddress = text;
    m_modified = true;
}
