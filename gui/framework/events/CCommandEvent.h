#pragma once
// A click on a data-bound push button: the edit model starts the device operation the button's tag
// names.
#include "gui/framework/events/CControlEvent.h"

class CCommandEvent : public CControlEvent {
public:
    CCommandEvent(long type, long viewId, long controlId, const _bstr_t& tag)
        : CControlEvent(type, viewId, controlId, tag)
    {
    }
    virtual void SetFlag(bool value) = 0;
    virtual bool GetFlag() const = 0;
};

class CCommandEventImpl : public CCommandEvent {
public:
    CCommandEventImpl(long type, long viewId, long controlId, const _bstr_t& tag)
        : CCommandEvent(type, viewId, controlId, tag), m_flag(true)
    {
    }
    void SetFlag(bool value) override { m_flag = value; }
    bool GetFlag() const override { return m_flag; }

private:
    bool m_flag;
};
