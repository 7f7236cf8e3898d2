#include "dtmbase/Notification.h"

#include "foundation/GIT.h"

#include "Fdt100.h"
#include "YorlanSatellite01.h"

_Notification::_Notification(DWORD cookie, const IID& iid, long code, const _bstr_t& text)
    : m_cookie(cookie), m_iid(iid), m_text(text), m_code(code)
{
}

_Notification::~_Notification() = default;

void _Notification::Execute()
{
    // Fetched anew for this thread: the call is marshalled into the control's apartment. A kept
    // proxy would hold the control past the frame's last release of it. The query of a fetched
    // IUpdateUI is answered by its proxy; that of a fetched control goes to the control.
    CComPtr<IUnknown> fetched = GetGIT()->GetInterface(m_cookie, m_iid);
    CComPtr<IUpdateUI> update;
    if (!fetched || FAILED(update.QueryFrom(fetched)) || !update)
        return;
    _variant_t value(m_text.length() ? m_text : _bstr_t(L""));
    update->Update(m_code, value);
}
