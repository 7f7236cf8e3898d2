#pragma once
// A combo box's write of its item after the user picked an entry: the entry and its index.
#include "gui/framework/controls/CChoice.h"
#include "gui/framework/events/CControlEvent.h"

class CComboBoxSetEvent : public CControlEvent {
public:
    CComboBoxSetEvent(long type, long viewId, long controlId, const _bstr_t& tag)
        : CControlEvent(type, viewId, controlId, tag)
    {
    }
    virtual CChoice GetChoice() const = 0;
    virtual long GetIndex() const = 0;
};

class CComboBoxSetEventImpl : public CComboBoxSetEvent {
public:
    CComboBoxSetEventImpl(long viewId, long controlId, const _bstr_t& tag, const CChoice& choice, long index)
        : CComboBoxSetEvent(kComboBoxSetEvent, viewId, controlId, tag), m_index(index),
          m_choice(choice)
    {
    }
    CChoice GetChoice() const override { return m_choice; }
    long GetIndex() const override { return m_index; }

private:
    long m_index;
    CChoice m_choice;
};
