#pragma once
// The Offline control's one page: the device parameters the DTM holds, edited without the
// navigation. Its own logic keeps the pressure fields in the device's pressure unit.
#include "gui/framework/CApplicationViewBase.h"
#include "gui/screens/resources/COfflineDlgResource.h"

class COfflineDlg : public CApplicationViewBase<COfflineDlg, IDD_OFFLINEDLG> {
public:
    // The page's control ids beyond the header.
    enum Control : long {
        kLatchTrips = 10,
        kAirAction = 11,
        kLanguage = 12,
        kPressureUnit = 13,
        kButtonLock = 14,
        kTriggerAi = 15,
        kTriggerButtons = 16,
        kTriggerHart = 17,
        kErrorBand = 18,
        kErrorEnable = 19,
        kErrorTime = 20,
        kLinkage = 21,
        kStuck = 22,
        kNearClosed = 23,
        kSupplyLow = 24,
        kSupplyHigh = 25,
    };

    BEGIN_MSG_MAP(COfflineDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialogMessage)
        COMMAND_HANDLER(IDC_OFFLINE_PRESSURE_UNIT, CBN_SELCHANGE, OnPressureUnitCommand)
        CHAIN_MSG_MAP(CApplicationViewCore)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void Activate() override;
    void OnNotify(long code, const _bstr_t& value) override;
    void OnInitView() override;

    // The user picked another unit: the seven pressure items are converted and the unit written,
    // or, when any of them cannot be, nothing is and the old unit stays selected. False when the
    // change was refused (the selection change then goes no further).
    bool OnPressureUnitChanged();
    // Relabels the supply limits (and converts an entry never written) for the stored unit.
    void ApplyPressureUnit();
    long GetPressureUnit() const { return m_pressureUnit; }

private:
    LRESULT OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPressureUnitCommand(WORD, WORD, HWND, BOOL& handled)
    {
        // Left unhandled when accepted, so that the combo control writes its choice as well.
        handled = OnPressureUnitChanged() ? FALSE : TRUE;
        return 0;
    }
};
