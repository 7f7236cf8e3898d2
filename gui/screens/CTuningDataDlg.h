#pragma once
// The page "Tuning Data" (view 13): the eight PID tuning parameters, read from and written to the
// device on request.
#include "gui/framework/CApplicationViewBase.h"
#include "gui/screens/resources/CTuningDataDlgResource.h"

class CTuningDataDlg : public CApplicationViewBase<CTuningDataDlg, IDD_TUNINGDATA> {
public:
    BEGIN_MSG_MAP(CTuningDataDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialogMessage)
        COMMAND_ID_HANDLER(IDC_TUNINGDATA_WRITE, OnWrite)
        COMMAND_ID_HANDLER(IDC_TUNINGDATA_READ, OnRead)
        CHAIN_MSG_MAP(CApplicationViewCore)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void OnNotify(long code, const _bstr_t& data) override;
    void OnInitView() override;

private:
    LRESULT OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnWrite(WORD, WORD, HWND, BOOL& handled);
    LRESULT OnRead(WORD, WORD, HWND, BOOL& handled);
};
