#pragma once
// One request sent to the frame and not answered yet. The same record is the answer handed to the
// waiting worker and the filter with which the worker names the answer it waits for.
#include <windows.h>
#include <comutil.h>

namespace PendingKind {
enum : long {
    Connect = 0,
    Disconnect = 1,
    Transaction = 2,
    Any = 3, // filters only
};
} // namespace PendingKind

class CPendingRequest {
public:
    CPendingRequest() = default;
    CPendingRequest(long kind, const _bstr_t& invokeId, const _bstr_t& request, bool keepPending);

    // aborted false, kind Any, keepPending false; the texts stay.
    void Reset();
    long GetKind() const { return m_kind; }
    void SetKind(long kind) { m_kind = kind; }
    // keepPending: the record stays registered when its answer arrives.
    bool GetFlag() const { return m_keepPending; }
    _bstr_t GetInvokeId() const { return m_invokeId; }
    void SetInvokeId(const _bstr_t& invokeId) { m_invokeId = invokeId; }
    _bstr_t GetRequest() const { return m_request; }

    void SetResponse(const _bstr_t& response);
    // An abort ends the request without an answer.
    void SetAborted();
    _bstr_t GetResponse() const { return m_response; }
    bool IsAborted() const { return m_aborted; }

    // This record against a filter: a filter without invoke id and of kind Any takes every record;
    // otherwise the invoke id must be equal exactly, or the filter's kind (other than Any) equal.
    bool Matches(const CPendingRequest& filter) const;

private:
    _bstr_t m_request;
    _bstr_t m_response;
    _bstr_t m_invokeId;
    bool m_aborted = false;
    long m_kind = PendingKind::Any;
    bool m_keepPending = false;
};
