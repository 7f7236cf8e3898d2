#pragma once
// A combo box's read of its item: the edit model answers the entries with the selected one, the
// second text, whether the box is enabled or read-only, and whether the selection is the initial one.
#include "gui/framework/controls/CChoiceCollection.h"
#include "gui/framework/events/CControlEvent.h"

class CComboBoxGetEvent : public CControlEvent {
public:
    CComboBoxGetEvent(long type, long viewId, long controlId, const _bstr_t& tag)
        : CControlEvent(type, viewId, controlId, tag)
    {
    }
    // The event's own collection, to select in.
    virtual CChoiceCollection& GetChoices() = 0;
    virtual void SetChoices(const CChoiceCollection& choices) = 0;
    virtual _bstr_t GetSecondText() const = 0;
    virtual void SetSecondText(const _bstr_t& value) = 0;
    virtual void SetEnabled(bool value) = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetReadOnly(bool value) = 0;
    virtual bool IsReadOnly() const = 0;
    virtual void KeepAsInitial() = 0;
    virtual bool IsKeptAsInitial() const = 0;
};

class CComboBoxGetEventImpl : public CComboBoxGetEvent {
public:
    CComboBoxGetEventImpl(long viewId, long controlId, const _bstr_t& tag)
        : CComboBoxGetEvent(kComboBoxGetEvent, viewId, controlId, tag)
    {
    }
    CChoiceCollection& GetChoices() override { return m_choices; }
    void SetChoices(const CChoiceCollection& choices) override
    {
        choices.CopyTo(m_choices);
        m_choicesGiven = true;
    }
    bool AreChoicesGiven() const { return m_choicesGiven; }
    _bstr_t GetSecondText() const override { return m_secondText; }
    void SetSecondText(const _bstr_t& value) override { m_secondText = value; }
    void SetEnabled(bool value) override { m_enabled = value; }
    bool IsEnabled() const override { return m_enabled; }
    void SetReadOnly(bool value) override { m_readOnly = value; }
    bool IsReadOnly() const override { return m_readOnly; }
    void KeepAsInitial() override { m_keptAsInitial = true; }
    bool IsKeptAsInitial() const override { return m_keptAsInitial; }

private:
    CChoiceCollection m_choices;
    bool m_enabled = true;
    bool m_readOnly = false;
    bool m_keptAsInitial = false;
    _bstr_t m_secondText{L""};
    bool m_choicesGiven = false;
};
