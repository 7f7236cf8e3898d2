#pragma once
// A bit-enumeration control's read of its item: the edit model answers the bits that are set,
// whether the control is enabled or read-only, and whether the value is the initial one.
#include "gui/framework/events/CControlEvent.h"

class CBitEnumGetEvent : public CControlEvent {
public:
    CBitEnumGetEvent(long type, long viewId, long controlId, const _bstr_t& tag)
        : CControlEvent(type, viewId, controlId, tag)
    {
    }
    virtual long GetValue() const = 0;
    virtual void SetValue(long value) = 0;
    virtual void SetEnabled(bool value) = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetReadOnly(bool value) = 0;
    virtual bool IsReadOnly() const = 0;
    virtual void KeepAsInitial() = 0;
    virtual bool IsKeptAsInitial() const = 0;
};

class CBitEnumGetEventImpl : public CBitEnumGetEvent {
public:
    CBitEnumGetEventImpl(long viewId, long controlId, const _bstr_t& tag)
        : CBitEnumGetEvent(kBitEnumGetEvent, viewId, controlId, tag), m_value(0), m_enabled(true), m_readOnly(false), m_keptAsInitial(false)
    {
    }
    long GetValue() const override { return m_value; }
    void SetValue(long value) override { m_value = value; }
    void SetEnabled(bool value) override { m_enabled = value; }
    bool IsEnabled() const override { return m_enabled; }
    void SetReadOnly(bool value) override { m_readOnly = value; }
    bool IsReadOnly() const override { return m_readOnly; }
    void KeepAsInitial() override { m_keptAsInitial = true; }
    bool IsKeptAsInitial() const override { return m_keptAsInitial; }

private:
    long m_value;
    bool m_enabled;
    bool m_readOnly;
    bool m_keptAsInitial;
};
