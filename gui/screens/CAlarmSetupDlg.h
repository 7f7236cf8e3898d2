#pragma once
// The page "Alarm Setup" (view 7): the positioner's fault settings, with the pair check of the
// supply-pressure limits and those limits shown in the configured pressure unit.
#include "gui/framework/CApplicationViewBase.h"
#include "gui/screens/resources/CAlarmSetupDlgResource.h"

class CAlarmSetupDlg : public CApplicationViewBase<CAlarmSetupDlg, IDD_ALARMSETUP> {
public:
    BEGIN_MSG_MAP(CAlarmSetupDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialogMessage)
        COMMAND_HANDLER(IDC_ALARMSETUP_ENABLE, BN_CLICKED, OnPositionErrorEnableClicked)
        COMMAND_HANDLER(IDC_ALARMSETUP_SUPPLY_LOW, EN_KILLFOCUS, OnSupplyLimitKillFocus)
        COMMAND_HANDLER(IDC_ALARMSETUP_SUPPLY_HIGH, EN_KILLFOCUS, OnSupplyLimitKillFocus)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroyMessage)
        CHAIN_MSG_MAP(CApplicationViewCore)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void Activate() override;
    bool ValidateControls(long controlId) override;
    void ResetValidation() override;
    void OnNotify(long code, const _bstr_t& data) override;
    void OnInitView() override;
    void ShowModeRequirement(bool satisfied) override;

    void CheckSupplyLimits();
    void UpdatePositionErrorTimeAccess();
    void UpdateSupplyLimitUnits();
    bool AreSupplyLimitsInOrder() const { return m_supplyLimitsInOrder; }
    long GetPressureUnit() const { return m_pressureUnit; }

private:
    LRESULT OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPositionErrorEnableClicked(WORD, WORD, HWND, BOOL& handled);
    LRESULT OnSupplyLimitKillFocus(WORD, WORD, HWND, BOOL& handled)
    {
        CheckSupplyLimits();
        handled = FALSE;
        return 0;
    }
    LRESULT OnDestroyMessage(UINT, WPARAM, LPARAM, BOOL& handled);
    // The pair's count in the DTM taken back.
    void DropSupplyLimitsCount();
    bool IsInvalid(long controlId) const { return m_invalidControls.count(controlId) != 0; }

    bool m_supplyLimitsInOrder = true;
};
