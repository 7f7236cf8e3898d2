#include "gui/screens/CSensorDlg.h"

#include "device/DataSetItem.h"
#include "device/DeviceOperation.h"
#include "foundation/CatchConvention.h"
#include "gui/framework/controls/CDtmTextControl.h"
#include "gui/framework/IUIController.h"
#include "gui/framework/UIHelpers.h"
#include "gui/screens/CPressureSettings.h"
#include "gui/screens/CViewControlTable.h"

using DataSetItem::ItemKey;

namespace {

const ViewControlRow kControls[] = {
    {10, ViewControlKind::Text, IDC_SENSOR_INPUT_SIGNAL, 0, 0},
    {11, ViewControlKind::Text, IDC_SENSOR_POSITION, 0, 0},
    {12, ViewControlKind::Text, IDC_SENSOR_RANGE_HIGH, 0, 0},
    {13, ViewControlKind::Text, IDC_SENSOR_RANGE_LOW, 0, 0},
    {14, ViewControlKind::Text, IDC_SENSOR_ACTUATOR_PRESSURE_1, 0, IDC_SENSOR_ACTUATOR_PRESSURE_1_UNIT},
    {15, ViewControlKind::Text, IDC_SENSOR_ACTUATOR_PRESSURE_2, 0, IDC_SENSOR_ACTUATOR_PRESSURE_2_UNIT},
    {16, ViewControlKind::Text, IDC_SENSOR_SUPPLY_PRESSURE, 0, IDC_SENSOR_SUPPLY_PRESSURE_UNIT},
    {17, ViewControlKind::Text, IDC_SENSOR_PILOT_PRESSURE, 0, IDC_SENSOR_PILOT_PRESSURE_UNIT},
    {18, ViewControlKind::Text, IDC_SENSOR_BOARD_TEMP, 0, 0},
    {19, ViewControlKind::Text, IDC_SENSOR_MIN_TEMP, 0, 0},
    {20, ViewControlKind::Text, IDC_SENSOR_MAX_TEMP, 0, 0},
    {21, ViewControlKind::Text, IDC_SENSOR_RAW_SIGNAL, 0, 0},
    {22, ViewControlKind::Text, IDC_SENSOR_RAW_POSITION, 0, 0},
    {23, ViewControlKind::Text, IDC_SENSOR_RAW_PRESSURE_1, 0, 0},
    {25, ViewControlKind::Text, IDC_SENSOR_LOWER_STOP, 0, 0},
    {26, ViewControlKind::Text, IDC_SENSOR_UPPER_STOP, 0, 0},
    {27, ViewControlKind::Text, IDC_SENSOR_IP_OUTPUT, 0, 0},
    {28, ViewControlKind::Text, IDC_SENSOR_IP_CURRENT, 0, 0},
    {29, ViewControlKind::Text, IDC_SENSOR_RAW_PRESSURE_2, 0, 0},
    {30, ViewControlKind::Text, IDC_SENSOR_RAW_SUPPLY_PRESSURE, 0, 0},
    {31, ViewControlKind::Text, IDC_SENSOR_RAW_PILOT_PRESSURE, 0, 0},
    {24, ViewControlKind::Combo, IDC_SENSOR_DI, 0, 0},
};

// The controls of the four pressures.
const long kPressureControls[] = {14, 15, 16, 17};
// The unit of the pressures the device reports.
const wchar_t* const kReportedPressureUnit = ItemKey<DataSetItem::kReportedPressureUnit>;

} // namespace

LRESULT CSensorDlg::OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    const LRESULT result = OnInitDialog();
    ScrollControlIntoView(IDC_SENSOR_RAW_GROUP);
    return result;
}

void CSensorDlg::OnInitView()
{
    CViewControlTable::InitView(*this, kControls, IDR_SENSORDLG);
}

void CSensorDlg::UpdatePressureUnitLabels()
{
    if (!m_pController)
        return;
    CatchAndLog(CODE_SITE(L"CSensorDlg::UpdatePressureUnitLabels"), [&] {
        const long unit = CPressureSettings::ReadUnit(*m_pController, kReportedPressureUnit);
        if (unit == m_pressureUnit)
            return;
        const _bstr_t label = GetPressureUnitName(unit);
        for (long id : kPressureControls)
            if (auto* text = dynamic_cast<CDtmTextControl*>(GetControl(id)))
                text->SetUnit(label);
        m_pressureUnit = unit;
    });
}

void CSensorDlg::Activate()
{
    CApplicationViewCore::Activate();
    UpdatePressureUnitLabels();
}

void CSensorDlg::OnNotify(long code, const _bstr_t& data)
{
    CApplicationViewCore::OnNotify(code, data);
    switch (code) {
    case DeviceNotice::NoticeOf(DeviceOperation::kUpload):
    case DeviceNotice::NoticeOf(DeviceOperation::kDownload):
        UpdatePressureUnitLabels();
        break;
    case DeviceNotice::NoticeOf(DeviceOperation::kPoll):
        Refresh(-1);
        break;
    default:
        break;
    }
}
