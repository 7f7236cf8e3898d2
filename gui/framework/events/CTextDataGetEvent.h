#pragma once
// An edit field's read of its item: the edit model answers the text, the unit label, whether the
// field is enabled or read-only, and whether the text is the initial one.
#include "gui/framework/events/CControlEvent.h"

class CTextDataGetEvent : public CControlEvent {
public:
    CTextDataGetEvent(long type, long viewId, long controlId, const _bstr_t& tag)
        : CControlEvent(type, viewId, controlId, tag)
    {
    }
    virtual _bstr_t GetValue() const = 0;
    virtual void SetValue(const _bstr_t& value) = 0;
    virtual _bstr_t GetSecondText() const = 0;
    virtual void SetSecondText(const _bstr_t& value) = 0;
    virtual void SetEnabled(bool value) = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetReadOnly(bool value) = 0;
    virtual bool IsReadOnly() const = 0;
    virtual void KeepAsInitial() = 0;
    virtual bool IsKeptAsInitial() const = 0;
};

class CTextDataGetEventImpl : public CTextDataGetEvent {
public:
    CTextDataGetEventImpl(long viewId, long controlId, const _bstr_t& tag)
        : CTextDataGetEvent(kTextDataGetEvent, viewId, controlId, tag), m_value(L""), m_enabled(true), m_readOnly(false), m_keptAsInitial(false), m_secondText(L"")
    {
    }
    _bstr_t GetValue() const override { return m_value; }
    void SetValue(const _bstr_t& value) override { m_value = value; }
    _bstr_t GetSecondText() const override { return m_secondText; }
    void SetSecondText(const _bstr_t& value) override { m_secondText = value; }
    void SetEnabled(bool value) override { m_enabled = value; }
    bool IsEnabled() const override { return m_enabled; }
    void SetReadOnly(bool value) override { m_readOnly = value; }
    bool IsReadOnly() const override { return m_readOnly; }
    void KeepAsInitial() override { m_keptAsInitial = true; }
    bool IsKeptAsInitial() const override { return m_keptAsInitial; }

private:
    _bstr_t m_value;
    bool m_enabled;
    bool m_readOnly;
    bool m_keptAsInitial;
    _bstr_t m_secondText;
};
