#pragma once
// The page "Commission Service" (view 14), the parent of the commissioning pages: the live input
// signal, position and pressures as bars, the pressures scaled to the device's pressure unit.
#include "gui/framework/CApplicationViewBase.h"
#include "gui/screens/resources/CCommissionDlgResource.h"

class CCommissionDlg : public CApplicationViewBase<CCommissionDlg, IDD_COMMISSION> {
public:
    BEGIN_MSG_MAP(CCommissionDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialogMessage)
        CHAIN_MSG_MAP(CApplicationViewCore)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void Activate() override;
    void OnNotify(long code, const _bstr_t& data) override;
    void OnInitView() override;
    long GetPressureUnit() const { return m_pressureUnit; }

private:
    LRESULT OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&)
    {
        const LRESULT result = CApplicationViewCore::OnInitDialog();
        ScrollControlIntoView(IDC_COMMISSION_GROUP);
        return result;
    }
};
