#pragma once
// A static text's read of its item: the edit model answers the text to show.
#include "gui/framework/events/CControlEvent.h"

class CStaticTextEvent : public CControlEvent {
public:
    CStaticTextEvent(long type, long viewId, long controlId, const _bstr_t& tag)
        : CControlEvent(type, viewId, controlId, tag)
    {
    }
    virtual void SetValue(const _bstr_t& value) = 0;
    virtual _bstr_t GetValue() const = 0;
};

class CStaticTextEventImpl : public CStaticTextEvent {
public:
    CStaticTextEventImpl(long viewId, long controlId, const _bstr_t& tag)
        : CStaticTextEvent(kStaticTextEvent, viewId, controlId, tag), m_value(L"")
    {
    }
    void SetValue(const _bstr_t& value) override { m_value = value; }
    _bstr_t GetValue() const override { return m_value; }

private:
    _bstr_t m_value;
};
