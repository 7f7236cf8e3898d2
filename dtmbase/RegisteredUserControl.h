#pragma once
// One open control of the DTM as the user-interface manager keeps it: its ProgID, the invoke id
// the frame gave it and the global-interface-table cookie of its IUpdateUI (of its
// IDtmActiveXControl when it has none or the table cannot hold it), so that the notification
// thread can reach it in its own apartment.
#include <windows.h>
#include <comutil.h>

#include "Fdt100.h"

class _RegisteredUserControl {
public:
    _RegisteredUserControl();
    // Does not revoke the cookie: RevokeCookie does, when the control goes.
    virtual ~_RegisteredUserControl();
    _RegisteredUserControl(const _RegisteredUserControl&) = delete;
    _RegisteredUserControl& operator=(const _RegisteredUserControl&) = delete;

    // Raises 548 (with this location in front) when the table refuses the control itself.
    void Initialize(const _bstr_t& progId, const _bstr_t& invokeId, IDtmActiveXControl* control);
    void RevokeCookie();

    DWORD GetCookie() const { return m_cookie; }
    // The interface the cookie holds: IID_IUpdateUI or IID_IDtmActiveXControl.
    const IID& GetCookieIid() const { return m_cookieIid; }
    _bstr_t GetInvokeId() const { return m_invokeId; }
    _bstr_t GetProgId() const { return m_progId; }

private:
    DWORD m_cookie;
    IID m_cookieIid;
    _bstr_t m_invokeId;
    _bstr_t m_progId;
};
