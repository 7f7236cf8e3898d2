#pragma once
// Shows one message to the user through the frame's user-dialog service.
#include <windows.h>
#include <comutil.h>

class IContainerServices;

class CUserDialog {
public:
    explicit CUserDialog(IContainerServices* container);
    virtual ~CUserDialog();
    CUserDialog(const CUserDialog&) = delete;
    CUserDialog& operator=(const CUserDialog&) = delete;

    // messageType: 0 exclamation, 1 information, 2 question, 3 stop; any other information.
    // Returns when the frame's call returns; the frame's answer is not passed on. A document
    // that does not validate raises 526 and shows nothing.
    void ShowDialog(long messageType, const _bstr_t& title, const _bstr_t& text);

private:
    IContainerServices* m_container;
};
