#pragma once
// The page "Autotune" (view 12): the tuning aggressiveness and the device's autotune in three
// steps (Start, Continue, Cancel) with a status line.
#include "gui/framework/CApplicationViewBase.h"
#include "gui/screens/resources/CAutotuneDlgResource.h"

class CAutotuneDlg : public CApplicationViewBase<CAutotuneDlg, IDD_AUTOTUNE> {
public:
    BEGIN_MSG_MAP(CAutotuneDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialogMessage)
        COMMAND_ID_HANDLER(IDC_AUTOTUNE_START, OnStart)
        COMMAND_ID_HANDLER(IDC_AUTOTUNE_CONTINUE, OnContinue)
        COMMAND_ID_HANDLER(IDC_AUTOTUNE_CANCEL, OnCancel)
        CHAIN_MSG_MAP(CApplicationViewCore)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void OnNotify(long code, const _bstr_t& data) override;
    void UpdateAccess() override { UpdateAccess(*this); }
    void OnInitView() override;

    // The access update of the pages with a step procedure (this one, find stops, the setup
    // wizard): the controls' access, then the operation buttons as saved while editing is allowed,
    // all of them disabled while it is not; the saved mask is kept for the way back.
    static void UpdateAccess(CApplicationViewCore& view);

private:
    LRESULT OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnStart(WORD, WORD, HWND, BOOL&);
    LRESULT OnContinue(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    void SetStatus(const wchar_t* text) { ::SetDlgItemTextW(m_hWnd, IDC_AUTOTUNE_STATUS, text); }
};
