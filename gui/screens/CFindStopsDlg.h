#pragma once
// The page "Find Stops" (view 11): the automatic find-stops procedure (Start, Continue, Cancel)
// and the dialog of the manual one, whose steps the page writes and whose results it forwards.
#include "gui/framework/CApplicationViewBase.h"
#include "gui/screens/IManualStops.h"
#include "gui/screens/resources/CFindStopsDlgResource.h"

class CFindStopsDlg : public CApplicationViewBase<CFindStopsDlg, IDD_FINDSTOPS>, public IManualStops {
public:
    BEGIN_MSG_MAP(CFindStopsDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialogMessage)
        COMMAND_ID_HANDLER(IDC_FINDSTOPS_START, OnStartFindStops)
        COMMAND_ID_HANDLER(IDC_FINDSTOPS_CONTINUE, OnContinueFindStops)
        COMMAND_ID_HANDLER(IDC_FINDSTOPS_CANCEL, OnCancelFindStops)
        COMMAND_ID_HANDLER(IDC_FINDSTOPS_MANUAL, OnStartManualFindStops)
        CHAIN_MSG_MAP(CApplicationViewCore)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void OnNotify(long code, const _bstr_t& data) override;
    void UpdateAccess() override;
    void OnInitView() override;

    void SetWindow(HWND dialog) override { m_manualDialog = dialog; }
    void DoStep(int step) override;
    HWND GetManualDialog() const { return m_manualDialog; }

private:
    LRESULT OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnStartFindStops(WORD, WORD, HWND, BOOL&);
    LRESULT OnContinueFindStops(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancelFindStops(WORD, WORD, HWND, BOOL&);
    LRESULT OnStartManualFindStops(WORD, WORD, HWND, BOOL&);
    void SetStatus(const wchar_t* text) { ::SetDlgItemTextW(m_hWnd, IDC_FINDSTOPS_STATUS, text); }
    // Back to Start after the procedure ended: Continue and Cancel off, Start on.
    void ShowIdle();

    HWND m_manualDialog = nullptr;
};
