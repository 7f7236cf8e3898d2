/*
 * Builds the page from two tables and keeps its supply limits in step with the stored pressure
 * unit. A unit picked by the user goes through OnPressureUnitChanged, which converts the stored
 * values before it writes the unit. A unit that changed elsewhere is picked up by
 * ApplyPressureUnit on activation and after an upload or download. Both work from m_pressureUnit,
 * the unit the fields were last brought to, so it may be updated only after the texts that depend
 * on it.
 */
#include "gui/screens/COfflineDlg.h"

#include "device/DataSetItem.h"
#include "device/DeviceOperation.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "gui/framework/controls/CDtmComboBoxControl.h"
#include "gui/framework/controls/CDtmTextControl.h"
#include "gui/framework/IUIController.h"
#include "gui/framework/UIHelpers.h"
#include "gui/screens/CPressureSettings.h"

using DataSetItem::ItemKey;

namespace {

struct ComboRow {
    long controlId;
    int item;
};
struct TextRow {
    long controlId;
    int edit;
    int icon;
    // 0 for a field without a unit label; OnInitView then attaches no unit window.
    int unit;
};

// The page's controls in the order they are built: the combo boxes, then the text fields.
const ComboRow kCombos[] = {
    {COfflineDlg::kLatchTrips, IDC_OFFLINE_LATCH_TRIPS},   {COfflineDlg::kAirAction, IDC_OFFLINE_AIR_ACTION},
    {COfflineDlg::kLanguage, IDC_OFFLINE_LANGUAGE},        {COfflineDlg::kPressureUnit, IDC_OFFLINE_PRESSURE_UNIT},
    {COfflineDlg::kButtonLock, IDC_OFFLINE_BUTTON_LOCK},   {COfflineDlg::kTriggerAi, IDC_OFFLINE_TRIGGER_AI},
    {COfflineDlg::kTriggerButtons, IDC_OFFLINE_TRIGGER_BUTTONS}, {COfflineDlg::kTriggerHart, IDC_OFFLINE_TRIGGER_HART},
    {COfflineDlg::kErrorEnable, IDC_OFFLINE_ERROR_ENABLE},
};
const TextRow kTexts[] = {
    {COfflineDlg::kErrorBand, IDC_OFFLINE_ERROR_BAND, IDC_OFFLINE_ERROR_BAND_ICON, 0},
    {COfflineDlg::kErrorTime, IDC_OFFLINE_ERROR_TIME, IDC_OFFLINE_ERROR_TIME_ICON, 0},
    {COfflineDlg::kLinkage, IDC_OFFLINE_LINKAGE, IDC_OFFLINE_LINKAGE_ICON, 0},
    {COfflineDlg::kStuck, IDC_OFFLINE_STUCK, IDC_OFFLINE_STUCK_ICON, 0},
    {COfflineDlg::kNearClosed, IDC_OFFLINE_NEAR_CLOSED, IDC_OFFLINE_NEAR_CLOSED_ICON, 0},
    {COfflineDlg::kSupplyLow, IDC_OFFLINE_SUPPLY_LOW, IDC_OFFLINE_SUPPLY_LOW_ICON, IDC_OFFLINE_SUPPLY_LOW_UNIT},
    {COfflineDlg::kSupplyHigh, IDC_OFFLINE_SUPPLY_HIGH, IDC_OFFLINE_SUPPLY_HIGH_ICON, IDC_OFFLINE_SUPPLY_HIGH_UNIT},
};

constexpr const wchar_t* kPressureUnitItem = ItemKey<DataSetItem::kPressureUnit>;
constexpr const wchar_t* kCaption = L"Tav II URX HART";
constexpr const wchar_t* kUnitRefused = L"The pressure unit was not changed: the pressure values could not be converted.";

// Rounds to the number of decimals of the target unit, not of the source unit.
_bstr_t ConvertedText(double value, long fromUnit, long toUnit)
{
    return FormatDouble(ConvertPressure(static_cast<float>(value), fromUnit, toUnit), GetPressureDecimals(toUnit));
}

} // namespace

LRESULT COfflineDlg::OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    const LRESULT result = OnInitDialog();
    m_requiredModeMask = 1;
    ScrollControlIntoView(IDC_OFFLINE_GROUP);
    return result;
}

void COfflineDlg::OnInitView()
{
    CApplicationViewCore::OnInitView();
    for (const ComboRow& row : kCombos) {
        auto* control = new CDtmComboBoxControl(row.controlId, this, m_pController);
        control->Attach(nullptr, nullptr, ::GetDlgItem(m_hWnd, row.item), nullptr);
        RegisterControl(control);
    }
    for (const TextRow& row : kTexts) {
        auto* control = new CDtmTextControl(row.controlId, this, m_pController);
        control->Attach(nullptr, ::GetDlgItem(m_hWnd, row.icon), ::GetDlgItem(m_hWnd, row.edit),
                        row.unit ? ::GetDlgItem(m_hWnd, row.unit) : nullptr);
        RegisterControl(control);
    }
    ApplyViewSetting(LoadXmlResource(IDR_OFFLINEDLG_SETTING));
}

void COfflineDlg::Activate()
{
    CApplicationViewCore::Activate();
    // The stored unit may have changed while the page was not active.
    ApplyPressureUnit();
}

void COfflineDlg::OnNotify(long code, const _bstr_t& value)
{
    CApplicationViewCore::OnNotify(code, value);
    // Both operations can leave a different unit in the data, so the labels are checked again.
    if (code == DeviceNotice::NoticeOf(DeviceOperation::kUpload) ||
        code == DeviceNotice::NoticeOf(DeviceOperation::kDownload))
        ApplyPressureUnit();
}

bool COfflineDlg::OnPressureUnitChanged()
{
    if (!m_pController)
        return true;
    const long newUnit = CPressureSettings::UnitOfSelection(
        ::SendDlgItemMessageW(m_hWnd, IDC_OFFLINE_PRESSURE_UNIT, CB_GETCURSEL, 0, 0));
    // The stored unit is read afresh because it is both the source of the conversion and the
    // selection to return to. If the read fails, nothing is converted, the last known unit is
    // selected again and the change is refused.
    const bool read = CatchAndLog(CODE_SITE(L"COfflineDlg::OnPressureUnitChanged"), [&] {
        m_pressureUnit = CPressureSettings::ReadUnit(*m_pController, kPressureUnitItem);
    });
    if (read && newUnit == m_pressureUnit)
        return true;
    // All seven values in the new unit, or none; the unit follows only when they do.
    if (read && CPressureSettings::ConvertAll(*m_pController, m_pressureUnit, newUnit)) {
        const bool written = CatchAndLog(CODE_SITE(L"COfflineDlg::OnPressureUnitChanged"), [&] {
            _variant_t unit;
            // Set by hand to get VT_INT; building the variant from the long would give VT_I4.
            unit.vt = VT_INT;
            unit.intVal = static_cast<int>(newUnit);
            m_pController->SetValue(kPressureUnitItem, unit);
        });
        if (written) {
            // Must run while m_pressureUnit still holds the old unit. With the new one already in
            // place it would return early and leave the labels and any refused text unconverted.
            ApplyPressureUnit();
            RefreshControls(kSupplyLow, kSupplyHigh);
            // ApplyPressureUnit sets this as well, but not when its own read of the unit fails.
            m_pressureUnit = newUnit;
            return true;
        }
        // The values are already in the new unit but the unit itself was not written, so they are
        // converted back.
        CPressureSettings::ConvertAll(*m_pController, newUnit, m_pressureUnit);
    }
    ::SendDlgItemMessageW(m_hWnd, IDC_OFFLINE_PRESSURE_UNIT, CB_SETCURSEL,
                          static_cast<WPARAM>(CPressureSettings::SelectionOfUnit(m_pressureUnit)), 0);
    // The selection is put back in either case; only the message depends on dialogs being allowed.
    if (m_pController->IsPrivateDialogEnabled())
        ::MessageBoxW(m_hWnd, kUnitRefused, kCaption, MB_ICONERROR | MB_OK);
    return false;
}

void COfflineDlg::ApplyPressureUnit()
{
    if (!m_pController)
        return;
    long unit = 0;
    if (!CatchAndLog(CODE_SITE(L"COfflineDlg::ApplyPressureUnit"),
                     [&] { unit = CPressureSettings::ReadUnit(*m_pController, kPressureUnitItem); }))
        return;
    // Makes repeated calls harmless: a refused text is converted once per change of unit, not once
    // per notification.
    if (unit == m_pressureUnit)
        return;
    for (long id : {kSupplyLow, kSupplyHigh}) {
        auto* control = dynamic_cast<CDtmTextControl*>(GetControl(id));
        if (!control)
            continue;
        // Guarded for each field, so that a failure on one limit does not stop the other.
        CatchAndLog(CODE_SITE(L"COfflineDlg::ApplyPressureUnit"), [&] {
            // A refused entry exists only as text in the window, so converting the stored items
            // does not reach it. It is converted from the old unit here.
            if (m_invalidControls.count(id)) {
                wchar_t text[64] = {};
                ::GetWindowTextW(control->GetWindowHandle(), text, 64);
                ::SetWindowTextW(control->GetWindowHandle(),
                                 ConvertedText(CConversions::string_to_double(text), m_pressureUnit, unit));
            }
            control->SetUnit(GetPressureUnitName(unit));
            control->SetPressureUnit(unit);
        });
    }
    // Last, because the loop still needs the old unit as the source of its conversions.
    m_pressureUnit = unit;
}
