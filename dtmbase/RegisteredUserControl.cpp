#include "dtmbase/RegisteredUserControl.h"

#include "foundation/BaseException.h"
#include "foundation/CatchConvention.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/GIT.h"

#include "YorlanSatellite01.h"

_RegisteredUserControl::_RegisteredUserControl()
    : m_cookie(0), m_cookieIid(IID_IDtmActiveXControl), m_invokeId(L""), m_progId(L"")
{
}

_RegisteredUserControl::~_RegisteredUserControl() = default;

void _RegisteredUserControl::Initialize(const _bstr_t& progId, const _bstr_t& invokeId, IDtmActiveXControl* control)
{
    CatchAndRethrow(CODE_SITE(L"_RegisteredUserControl::Initialize"), [&] {
        m_progId = progId;
        m_invokeId = invokeId;
        // The notification thread reaches the control through IUpdateUI: registered as that, each
        // notice is one call into the control's apartment, not a query for it first. When the
        // table cannot hold the IUpdateUI (its marshalling fails) the control is registered as it
        // came, and each notice asks it for IUpdateUI in its apartment.
        CComPtr<IUpdateUI> update;
        if (control && SUCCEEDED(update.QueryFrom(control)) && update) {
            try {
                m_cookie = GetGIT()->RegisterInterface(update, IID_IUpdateUI);
                m_cookieIid = IID_IUpdateUI;
                return;
            } catch (const CBaseException& error) {
                if (error.GetErrorCode() != ErrorCode::GitRegistration)
                    throw;
            }
        }
        m_cookie = GetGIT()->RegisterInterface(control, IID_IDtmActiveXControl);
        m_cookieIid = IID_IDtmActiveXControl;
    });
}

void _RegisteredUserControl::RevokeCookie()
{
    const DWORD cookie = m_cookie;
    m_cookie = 0;
    GetGIT()->RevokeInterface(cookie);
}
