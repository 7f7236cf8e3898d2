#pragma once
// A radio group's write of its item after a click: the value of the button clicked.
#include "gui/framework/events/CControlEvent.h"

class CRadioSetEvent : public CControlEvent {
public:
    CRadioSetEvent(long type, long viewId, long controlId, const _bstr_t& tag)
        : CControlEvent(type, viewId, controlId, tag)
    {
    }
    virtual long GetValue() const = 0;
};

class CRadioSetEventImpl : public CRadioSetEvent {
public:
    CRadioSetEventImpl(long viewId, long controlId, const _bstr_t& tag, long value)
        : CRadioSetEvent(kRadioSetEvent, viewId, controlId, tag), m_value(value)
    {
    }
    long GetValue() const override { return m_value; }

private:
    long m_value;
};
