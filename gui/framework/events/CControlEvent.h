#pragma once
// What every control's event carries: the view and the control that raised it and the tag of the
// item it reads or writes.
#include "gui/framework/events/CUIEventBase.h"

class CControlEvent : public CUIEventBase {
public:
    CControlEvent(long type, long viewId, long controlId, const _bstr_t& tag)
        : CUIEventBase(type), m_viewId(viewId), m_controlId(controlId), m_tag(tag)
    {
    }
    long GetViewId() const { return m_viewId; }
    long GetControlId() const { return m_controlId; }
    _bstr_t GetTag() const { return m_tag; }

private:
    long m_viewId;
    long m_controlId;
    _bstr_t m_tag;
};
