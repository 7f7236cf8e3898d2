#include "communication/PendingRequest.h"

#include "foundation/StringUtilities.h"

CPendingRequest::CPendingRequest(long kind, const _bstr_t& invokeId, const _bstr_t& request, bool keepPending)
    : m_request(request), m_invokeId(invokeId), m_kind(kind), m_keepPending(keepPending)
{
}

void CPendingRequest::Reset()
{
    m_aborted = false;
    m_kind = PendingKind::Any;
    m_keepPending = false;
}

void CPendingRequest::SetResponse(const _bstr_t& response)
{
    m_response = response;
    m_aborted = false;
}

void CPendingRequest::SetAborted()
{
    m_response = _bstr_t(L"");
    m_aborted = true;
}

bool CPendingRequest::Matches(const CPendingRequest& filter) const
{
    const bool filterHasId = filter.m_invokeId.length() != 0;
    if (!filterHasId && filter.m_kind == PendingKind::Any)
        return true;
    if (filterHasId && CStringUtilities::Equals(filter.m_invokeId, m_invokeId, false))
        return true;
    return filter.m_kind != PendingKind::Any && filter.m_kind == m_kind;
}
