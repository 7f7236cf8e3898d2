#pragma once
// An event sink on a control's default source dispatch interface: each event the control raises
// reaches the handler with its DISPID and arguments. The handler runs inside the catch
// convention, as the control's call is a COM call from outside.
//
// The sink is a counted object the control holds while connected; Disconnect (and the owner's
// destructor) ends the connection and drops the handler, so an event that comes later does nothing.
#include <windows.h>
#include <oaidl.h>
#include <ocidl.h>

#include <functional>

#include "platform/com/ComPtr.h"

class CDispEventSink {
public:
    using Handler = std::function<void(DISPID id, const DISPPARAMS& params)>;

    CDispEventSink() = default;
    ~CDispEventSink() { Disconnect(); }
    CDispEventSink(const CDispEventSink&) = delete;
    CDispEventSink& operator=(const CDispEventSink&) = delete;

    // Connects to the source interface the control names as its default (IProvideClassInfo2).
    HRESULT Connect(IUnknown* control, Handler handler);
    void Disconnect();
    bool IsConnected() const { return m_point.get() != nullptr; }

private:
    class CSink;
    CComPtr<IConnectionPoint> m_point;
    CSink* m_sink = nullptr;
    DWORD m_cookie = 0;
};
