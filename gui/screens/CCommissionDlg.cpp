#include "gui/screens/CCommissionDlg.h"

#include "device/DeviceOperation.h"
#include "gui/framework/controls/CDtmProgressBarControl.h"
#include "gui/framework/UIHelpers.h"
#include "gui/screens/UpdatePressureScales.h"

namespace {

struct BarItems {
    long controlId;
    int bar, value, low, high;
};
const BarItems kBars[] = {
    {10, IDC_COMMISSION_INPUT_BAR, IDC_COMMISSION_INPUT_VALUE, 0, 0},
    {11, IDC_COMMISSION_POSITION_BAR, IDC_COMMISSION_POSITION_VALUE, 0, 0},
    {12, IDC_COMMISSION_PRESSURE_BAR, IDC_COMMISSION_PRESSURE_VALUE, IDC_COMMISSION_PRESSURE_LOW,
     IDC_COMMISSION_PRESSURE_HIGH},
    {13, IDC_COMMISSION_SUPPLY_BAR, IDC_COMMISSION_SUPPLY_VALUE, IDC_COMMISSION_SUPPLY_LOW,
     IDC_COMMISSION_SUPPLY_HIGH},
};

} // namespace

void CCommissionDlg::OnInitView()
{
    CApplicationViewCore::OnInitView();
    for (const BarItems& items : kBars) {
        auto* bar = new CDtmProgressBarControl(items.controlId, this, m_pController);
        bar->Attach(::GetDlgItem(m_hWnd, items.bar), ::GetDlgItem(m_hWnd, items.value),
                    items.low ? ::GetDlgItem(m_hWnd, items.low) : nullptr,
                    items.high ? ::GetDlgItem(m_hWnd, items.high) : nullptr);
        RegisterControl(bar);
    }
    ApplyViewSetting(LoadXmlResource(IDR_COMMISSION_SETTING));
}

void CCommissionDlg::Activate()
{
    CApplicationViewCore::Activate();
    UpdatePressureScales(*this, m_pressureUnit);
}

void CCommissionDlg::OnNotify(long code, const _bstr_t& data)
{
    CApplicationViewCore::OnNotify(code, data);
    if (code == DeviceNotice::NoticeOf(DeviceOperation::kUpload) ||
        code == DeviceNotice::NoticeOf(DeviceOperation::kDownload)) {
        UpdatePressureScales(*this, m_pressureUnit);
    } else if (code == DeviceNotice::NoticeOf(DeviceOperation::kPoll)) {
        UpdatePressureScales(*this, m_pressureUnit);
        RefreshControls(10, 13);
    }
}
