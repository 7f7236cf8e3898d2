#pragma once
// The page "Manual Setpoint" (view 16): the live valve position, and the valve moved fully open,
// fully closed or to a typed position in percent.
#include "gui/framework/CApplicationViewBase.h"
#include "gui/screens/resources/CSetpointDlgResource.h"

class CSetpointDlg : public CApplicationViewBase<CSetpointDlg, IDD_SETPOINT> {
public:
    BEGIN_MSG_MAP(CSetpointDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialogMessage)
        COMMAND_ID_HANDLER(IDC_SETPOINT_FULL_OPEN, OnFullOpen)
        COMMAND_ID_HANDLER(IDC_SETPOINT_FULL_CLOSE, OnFullClose)
        COMMAND_ID_HANDLER(IDC_SETPOINT_AS_POSITION, OnSetPosition)
        CHAIN_MSG_MAP(CApplicationViewCore)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void OnNotify(long code, const _bstr_t& data) override;
    void OnInitView() override;

private:
    LRESULT OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFullOpen(WORD, WORD, HWND, BOOL& handled);
    LRESULT OnFullClose(WORD, WORD, HWND, BOOL& handled);
    LRESULT OnSetPosition(WORD, WORD, HWND, BOOL& handled);
};
