#pragma once
// The page "View/Clear Faults" (view 21): the current and the historical fault flags as two lists,
// the two clear operations and the fail behaviour of pneumatics and electronics faults.
#include "gui/framework/CApplicationViewBase.h"

#include <commctrl.h>
#include "gui/screens/resources/CClearFaultsDlgResource.h"

class CClearFaultsDlg : public CApplicationViewBase<CClearFaultsDlg, IDD_CLEARFAULTS> {
public:
    ~CClearFaultsDlg() override;

    BEGIN_MSG_MAP(CClearFaultsDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialogMessage)
        COMMAND_ID_HANDLER(IDC_CLEARFAULTS_CLEAR_CURRENT, OnClearCurrentFaults)
        COMMAND_ID_HANDLER(IDC_CLEARFAULTS_CLEAR_ALL, OnClearAllFaults)
        CHAIN_MSG_MAP(CApplicationViewCore)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void OnNotify(long code, const _bstr_t& data) override;
    void OnInitView() override;
    // The mode requirement gates only the two fail-behaviour groups.
    void ShowModeRequirement(bool satisfied) override;

    HIMAGELIST GetImageList() const { return m_images; }

private:
    LRESULT OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClearCurrentFaults(WORD, WORD, HWND, BOOL& handled);
    LRESULT OnClearAllFaults(WORD, WORD, HWND, BOOL& handled);

    HIMAGELIST m_images = nullptr;
};
