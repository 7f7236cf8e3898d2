#pragma once
// A check box's read of its item (kCheckBoxGetEvent: the edit model answers 0 or 1) or its write
// after a click (kCheckBoxSetEvent: the new state).
#include "gui/framework/events/CControlEvent.h"

class CCheckBoxEvent : public CControlEvent {
public:
    CCheckBoxEvent(long type, long viewId, long controlId, const _bstr_t& tag)
        : CControlEvent(type, viewId, controlId, tag)
    {
    }
    virtual void SetValue(long value) = 0;
    virtual long GetValue() const = 0;
};

class CCheckBoxEventImpl : public CCheckBoxEvent {
public:
    CCheckBoxEventImpl(long type, long viewId, long controlId, const _bstr_t& tag)
        : CCheckBoxEvent(type, viewId, controlId, tag), m_value(0)
    {
    }
    void SetValue(long value) override { m_value = value; }
    long GetValue() const override { return m_value; }

private:
    long m_value;
};
