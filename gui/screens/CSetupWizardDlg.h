#pragma once
// The page "Setup Wizard" (view 3): the four basic set-up operations in a fixed order (write the
// identification, find stops, autotune, reset), each run or skipped in turn.
#include <deque>
#include <vector>

#include "gui/framework/CApplicationViewBase.h"
#include "gui/screens/WizardStep.h"
#include "gui/screens/resources/CSetupWizardDlgResource.h"

class CSetupWizardDlg : public CApplicationViewBase<CSetupWizardDlg, IDD_SETUPWIZARD> {
public:
    BEGIN_MSG_MAP(CSetupWizardDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialogMessage)
        COMMAND_ID_HANDLER(IDC_SETUPWIZARD_START, OnStart)
        COMMAND_ID_HANDLER(IDC_SETUPWIZARD_CONTINUE, OnContinue)
        COMMAND_ID_HANDLER(IDC_SETUPWIZARD_SKIP, OnSkip)
        COMMAND_ID_HANDLER(IDC_SETUPWIZARD_CANCEL, OnCancel)
        CHAIN_MSG_MAP(CApplicationViewCore)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void OnNotify(long code, const _bstr_t& data) override;
    void UpdateAccess() override;
    void OnInitView() override;

    bool RunStep(const WizardStep& step);
    // The step that Continue runs next; null when there is none.
    const WizardStep* TopStep() const { return m_stack.empty() ? nullptr : m_stack.back(); }

private:
    LRESULT OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnStart(WORD, WORD, HWND, BOOL&);
    LRESULT OnContinue(WORD, WORD, HWND, BOOL&);
    LRESULT OnSkip(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    void SetStatus(const wchar_t* text) { ::SetDlgItemTextW(m_hWnd, IDC_SETUPWIZARD_STATUS, text); }
    // Step 1 on top again.
    void FillStack();
    void ShowReady();

    std::vector<WizardStep> m_steps;
    std::deque<const WizardStep*> m_stack;
};
