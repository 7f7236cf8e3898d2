#include "communication/CommunicationEventsProxy.h"

#include "foundation/CatchConvention.h"
#include "foundation/Logger.h"

CCommunicationEventsProxy::~CCommunicationEventsProxy()
{
    if (m_destroyed)
        *m_destroyed = true;
}

void CCommunicationEventsProxy::SetSinks(_IFdtCommunicationEvents* sink, _IFdtCommunicationEvents2* sink2)
{
    m_sink = sink;
    m_sink2 = sink2;
}

// The frame always gets S_OK: its answer has arrived, whatever the provider makes of it.
template <class Forward>
HRESULT CCommunicationEventsProxy::RunForward(const wchar_t* name, Forward&& forward) noexcept
{
    CatchAndLog(CODE_SITE(name), [&] {
        GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, _bstr_t(L""), CODE_SITE(name), _bstr_t(L""), _bstr_t(L""));
        forward();
    });
    return S_OK;
}

HRESULT CCommunicationEventsProxy::OnAbort(FdtUUIDString communicationReference)
{
    return RunForward(L"CCommunicationEventsProxy::OnAbort", [&] {
        if (m_sink)
            m_sink->OnAbort(communicationReference);
    });
}

HRESULT CCommunicationEventsProxy::OnConnectResponse(FdtUUIDString invokeId, FdtXmlDocument response)
{
    return RunForward(L"CCommunicationEventsProxy::OnConnectResponse", [&] {
        if (m_sink)
            m_sink->OnConnectResponse(invokeId, response);
    });
}

HRESULT CCommunicationEventsProxy::OnDisconnectResponse(FdtUUIDString invokeId, FdtXmlDocument response)
{
    return RunForward(L"CCommunicationEventsProxy::OnDisconnectResponse", [&] {
        if (m_sink)
            m_sink->OnDisconnectResponse(invokeId, response);
    });
}

HRESULT CCommunicationEventsProxy::OnTransactionResponse(FdtUUIDString invokeId, FdtXmlDocument response)
{
    return RunForward(L"CCommunicationEventsProxy::OnTransactionResponse", [&] {
        if (m_sink)
            m_sink->OnTransactionResponse(invokeId, response);
    });
}

HRESULT CCommunicationEventsProxy::OnConnectResponse2(FdtUUIDString invokeId, FdtXmlDocument connectResponse,
                                                      FdtXmlDocument response)
{
    return RunForward(L"CCommunicationEventsProxy::OnConnectResponse2", [&] {
        if (m_sink2)
            m_sink2->OnConnectResponse2(invokeId, connectResponse, response);
    });
}
