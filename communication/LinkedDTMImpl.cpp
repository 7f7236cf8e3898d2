#include "communication/LinkedDTMImpl.h"

#include <memory>

#include "dtmbase/BusInformation.h"
#include "communication/DTMProxy.h"
#include "dtmbase/DTMParameterDocumentImpl.h"
#include "foundation/CatchConvention.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/SourceLocation.h"
#include "foundation/XMLUtilities.h"

CLinkedDTMImpl::CLinkedDTMImpl() : m_container(nullptr), m_busInformation(nullptr) {}

CLinkedDTMImpl::~CLinkedDTMImpl()
{
    delete m_busInformation;
}

bool CLinkedDTMImpl::Initialize(const _bstr_t& systemTag, CBusInformation* busInformation,
                                IContainerServices* container)
{
    m_systemTag = systemTag;
    if (busInformation != m_busInformation) {
        delete m_busInformation;
        m_busInformation = busInformation;
    }
    m_container = container;
    return Load();
}

bool CLinkedDTMImpl::Load()
{
    return CatchAndLog(m_systemTag, CODE_SITE(L"CLinkedDTMImpl::Load"), [&] {
        CDTMProxy proxy(m_container, m_systemTag);
        CDTMParameterDocumentImpl document;
        proxy.GetBusInformation(document);
        CComPtr<IXMLDOMDocument2> dom = document.GetDocument();
        m_tag = CXMLUtilities::GetNodeValue(dom, L"//DtmDevice/@fdt:tag", false);
        m_deviceTypeName =
            CXMLUtilities::GetNodeValue(dom, L"//fdt:DtmDeviceType/fdt:VersionInformation/@name", false);
        if (m_busInformation)
            document.GetBusInformation(m_busInformation);
    });
}

void CLinkedDTMImpl::SetBusInformation(const _bstr_t& xml)
{
    CDTMProxy proxy(m_container, m_systemTag);
    if (!m_busInformation)
        throw CBaseException(CODE_SITE(L"CLinkedDTMImpl::SetBusInformation"), ErrorCode::NotInitialized,
                             _bstr_t(L""));
    std::unique_ptr<CBusInformation> address(m_busInformation->Clone());
    if (!address)
        throw CBaseException(CODE_SITE(L"CLinkedDTMImpl::SetBusInformation"), ErrorCode::OutOfMemory,
                             _bstr_t(L""));
    address->Parse(xml);
    proxy.SetBusInformation(*address);
    Load();
}

_bstr_t CLinkedDTMImpl::GetBusInformation()
{
    return m_busInformation ? m_busInformation->GetXML() : _bstr_t(L"");
}

_bstr_t CLinkedDTMImpl::GetTag()
{
    return m_tag;
}

_bstr_t CLinkedDTMImpl::GetDeviceTypeName()
{
    return m_deviceTypeName;
}
