#pragma once
// The "Position Retransmit" page: the retransmitter's range (the position at 20 mA and at 4 mA)
// and a fixed analog output for checking the loop wiring, until "Finished" returns the output to
// position measurement.
#include "gui/framework/CApplicationViewBase.h"
#include "gui/screens/resources/CRetransmitDlgResource.h"

class CRetransmitDlg : public CApplicationViewBase<CRetransmitDlg, IDD_RETRANSMITDLG> {
public:
    BEGIN_MSG_MAP(CRetransmitDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialogMessage)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroyMessage)
        COMMAND_HANDLER(IDC_RETRANSMIT_SET, BN_CLICKED, OnSet)
        COMMAND_HANDLER(IDC_RETRANSMIT_FINISHED, BN_CLICKED, OnFinished)
        COMMAND_HANDLER(IDC_RETRANSMIT_HIGH, EN_KILLFOCUS, OnRangeKillFocus)
        COMMAND_HANDLER(IDC_RETRANSMIT_LOW, EN_KILLFOCUS, OnRangeKillFocus)
        CHAIN_MSG_MAP(CApplicationViewCore)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void OnInitView() override;
    bool ValidateControls(long controlId) override;
    void ResetValidation() override;
    void OnNotify(long code, const _bstr_t& data) override;
    // The page works in every mode: its buttons keep their phase, its fields follow the mode.
    void ShowModeRequirement(bool satisfied) override;
    void ShowOnlineRequirement(bool satisfied) override;

    // Whether the last range check found High at least 5 above Low.
    bool IsRangeValid() const { return m_rangeValid; }

private:
    LRESULT OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroyMessage(UINT, WPARAM, LPARAM, BOOL& handled);
    // A valid output goes on to the "Set" button control (operation 17); an invalid one stops here.
    LRESULT OnSet(WORD, WORD, HWND, BOOL& handled);
    // Back to position measurement through the "Finished" button control (operation 18).
    LRESULT OnFinished(WORD, WORD, HWND, BOOL& handled);
    // Tells the DTM when the range becomes invalid or valid again; the fields see the focus too.
    LRESULT OnRangeKillFocus(WORD, WORD, HWND, BOOL& handled);
    void CheckRange();
    void TakeBackInvalidRange();

    bool m_rangeValid = true;
};
