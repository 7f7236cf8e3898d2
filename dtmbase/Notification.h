#pragma once
// One queued notification of one control: the code and text for its IUpdateUI::Update, and the
// global-interface-table cookie (holding IUpdateUI or IDtmActiveXControl, as iid names) through
// which the notification thread reaches the control.
#include "dtmbase/IDecoupledFunctionObject.h"

#include <windows.h>
#include <comutil.h>

class _Notification : public IDecoupledFunctionObject {
public:
    _Notification(DWORD cookie, const IID& iid, long code, const _bstr_t& text);
    ~_Notification() override;

    // A control whose interfaces can no longer be fetched is skipped without a report; the
    // control's own answer is not looked at.
    void Execute() override;

    DWORD GetCookie() const { return m_cookie; }

private:
    DWORD m_cookie;
    IID m_iid;
    _bstr_t m_text;
    long m_code;
};
