#pragma once
// A bit-enumeration control's write of its item after a click: the new bits, and whether the
// control found them valid.
#include "gui/framework/events/CControlEvent.h"

class CBitEnumSetEvent : public CControlEvent {
public:
    CBitEnumSetEvent(long type, long viewId, long controlId, const _bstr_t& tag)
        : CControlEvent(type, viewId, controlId, tag)
    {
    }
    virtual long GetValue() const = 0;
    virtual bool IsValid() const = 0;
};

class CBitEnumSetEventImpl : public CBitEnumSetEvent {
public:
    CBitEnumSetEventImpl(long viewId, long controlId, const _bstr_t& tag, long value, bool valid)
        : CBitEnumSetEvent(kBitEnumSetEvent, viewId, controlId, tag), m_value(value), m_valid(valid)
    {
    }
    long GetValue() const override { return m_value; }
    bool IsValid() const override { return m_valid; }

private:
    long m_value;
    bool m_valid;
};
