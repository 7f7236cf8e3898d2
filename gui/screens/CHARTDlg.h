#pragma once
// The "HART" page: the link-layer data (preambles, device flags, physical signalling), read-only,
// and the burst mode with its command.
#include "gui/framework/CApplicationViewBase.h"
#include "gui/screens/resources/CHARTDlgResource.h"

class CHARTDlg : public CApplicationViewBase<CHARTDlg, IDD_HARTDLG> {
public:
    BEGIN_MSG_MAP(CHARTDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialogMessage)
        COMMAND_HANDLER(IDC_HART_BURST_MODE, CBN_SELCHANGE, OnBurstModeChanged)
        CHAIN_MSG_MAP(CApplicationViewCore)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void OnInitView() override;

private:
    LRESULT OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&);
    // Only "Enter" lets the user choose the burst command; the choice goes on to the combo control.
    LRESULT OnBurstModeChanged(WORD, WORD, HWND, BOOL& handled);
};
