#pragma once
// A read of an item as plain text, for the controls that only show it (list and progress bar).
#include "gui/framework/events/CControlEvent.h"

class CGenericGetEvent : public CControlEvent {
public:
    CGenericGetEvent(long type, long viewId, long controlId, const _bstr_t& tag)
        : CControlEvent(type, viewId, controlId, tag)
    {
    }
    virtual _bstr_t GetValue() const = 0;
    virtual void SetValue(const _bstr_t& value) = 0;
};

class CGenericGetEventImpl : public CGenericGetEvent {
public:
    CGenericGetEventImpl(long viewId, long controlId, const _bstr_t& tag)
        : CGenericGetEvent(kGenericGetEvent, viewId, controlId, tag), m_value(L"")
    {
    }
    _bstr_t GetValue() const override { return m_value; }
    void SetValue(const _bstr_t& value) override { m_value = value; }

private:
    _bstr_t m_value;
};
