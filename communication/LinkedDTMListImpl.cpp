#include "communication/LinkedDTMListImpl.h"

#include <memory>

#include "dtmbase/BusInformation.h"
#include "communication/BusInformationFactory.h"
#include "communication/LinkedDTMImpl.h"
#include "dtmbase/IContainerServices.h"
#include "foundation/BaseException.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/SourceLocation.h"

CLinkedDTMListImpl::CLinkedDTMListImpl() : m_container(nullptr) {}

CLinkedDTMListImpl::~CLinkedDTMListImpl()
{
    Clear();
}

void CLinkedDTMListImpl::Initialize(IContainerServices* container)
{
    SetContainer(container);
}

void CLinkedDTMListImpl::SetContainer(IContainerServices* container)
{
    m_container = container;
}

long CLinkedDTMListImpl::GetCount()
{
    return static_cast<long>(m_entries.size());
}

CLinkedDTM* CLinkedDTMListImpl::GetAt(long index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size())
        throw CBaseException(CODE_SITE(L"CLinkedDTMListImpl::GetAt"), ErrorCode::InvalidIndex, _bstr_t(index));
    return m_entries[static_cast<size_t>(index)];
}

void CLinkedDTMListImpl::Clear()
{
    for (CLinkedDTM* entry : m_entries)
        delete entry;
    m_entries.clear();
}

void CLinkedDTMListImpl::Refresh(const _bstr_t& selector1, const _bstr_t& selector2, const _bstr_t& protocolId)
{
    if (!m_container)
        throw CBaseException(CODE_SITE(L"CLinkedDTMListImpl::Refresh"), ErrorCode::NotInitialized, _bstr_t(L""));
    Clear();
    std::vector<_bstr_t> systemTags;
    m_container->GetLinkedDTMs(selector1, selector2, systemTags);
    for (const _bstr_t& systemTag : systemTags) {
        std::unique_ptr<CLinkedDTMImpl> entry(new CLinkedDTMImpl());
        CBusInformation* busInformation = CreateBusInformation(protocolId);
        if (!busInformation)
            throw CBaseException(CODE_SITE(L"CLinkedDTMListImpl::Refresh"), ErrorCode::ProtocolNotSupported,
                                 protocolId);
        if (entry->Initialize(systemTag, busInformation, m_container))
            m_entries.push_back(entry.release());
    }
}
