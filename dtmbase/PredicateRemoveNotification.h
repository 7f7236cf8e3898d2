#pragma once
// Selects the queued notifications of one control, or of every control for cookie 0.
#include "dtmbase/Notification.h"
#include "foundation/PredicateBase.h"

class PredicateRemoveNotification : public Threading::CPredicateBase<_Notification> {
public:
    explicit PredicateRemoveNotification(DWORD cookie) : m_cookie(cookie) {}

    bool Test(_Notification* item) const override
    {
        return item && (m_cookie == 0 || item->GetCookie() == m_cookie);
    }

private:
    DWORD m_cookie;
};
