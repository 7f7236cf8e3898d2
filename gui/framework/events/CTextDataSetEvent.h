#pragma once
// An edit field's write of its item once the user has left or confirmed it: the text typed, and
// whether the field's validator accepted it.
#include "gui/framework/events/CControlEvent.h"

class CTextDataSetEvent : public CControlEvent {
public:
    CTextDataSetEvent(long type, long viewId, long controlId, const _bstr_t& tag)
        : CControlEvent(type, viewId, controlId, tag)
    {
    }
    virtual _bstr_t GetValue() const = 0;
    virtual bool IsValid() const = 0;
};

class CTextDataSetEventImpl : public CTextDataSetEvent {
public:
    CTextDataSetEventImpl(long viewId, long controlId, const _bstr_t& tag, const _bstr_t& value, bool valid)
        : CTextDataSetEvent(kTextDataSetEvent, viewId, controlId, tag), m_value(value), m_valid(valid)
    {
    }
    _bstr_t GetValue() const override { return m_value; }
    bool IsValid() const override { return m_valid; }

private:
    _bstr_t m_value;
    bool m_valid;
};
