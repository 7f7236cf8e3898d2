#pragma once
// A radio group's read of its item: the edit model answers the value whose button is checked.
#include "gui/framework/events/CControlEvent.h"

class CRadioGetEvent : public CControlEvent {
public:
    CRadioGetEvent(long type, long viewId, long controlId, const _bstr_t& tag)
        : CControlEvent(type, viewId, controlId, tag)
    {
    }
    virtual long GetValue() const = 0;
    virtual void SetValue(long value) = 0;
};

class CRadioGetEventImpl : public CRadioGetEvent {
public:
    CRadioGetEventImpl(long viewId, long controlId, const _bstr_t& tag)
        : CRadioGetEvent(kRadioGetEvent, viewId, controlId, tag), m_value(0)
    {
    }
    long GetValue() const override { return m_value; }
    void SetValue(long value) override { m_value = value; }

private:
    long m_value;
};
