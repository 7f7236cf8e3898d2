#pragma once
// The page "Switches" (views 8 and 19): the second digital output's action, normal state and
// position limit; the limit is editable only for the two position-limit actions.
#include "gui/framework/CApplicationViewBase.h"
#include "gui/screens/resources/CSwitchesDlgResource.h"

class CSwitchesDlg : public CApplicationViewBase<CSwitchesDlg, IDD_SWITCHES> {
public:
    BEGIN_MSG_MAP(CSwitchesDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialogMessage)
        COMMAND_HANDLER(IDC_SWITCHES_ACTION, CBN_SELCHANGE, OnSwitchActionChanged)
        CHAIN_MSG_MAP(CApplicationViewCore)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void Activate() override;
    void OnNotify(long code, const _bstr_t& data) override;
    void OnInitView() override;
    void ShowModeRequirement(bool satisfied) override;

    void UpdateSwitchValueAccess();

private:
    LRESULT OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSwitchActionChanged(WORD, WORD, HWND, BOOL& handled);
    void SetValueWritable(bool writable);
};
