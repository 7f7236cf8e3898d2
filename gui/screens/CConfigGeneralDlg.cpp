#include "gui/screens/CConfigGeneralDlg.h"

#include <cstdio>
#include <vector>

#include "device/DataSetItem.h"
#include "device/DeviceOperation.h"
#include "foundation/CatchConvention.h"
#include "gui/framework/controls/CDtmRadioControl.h"
#include "gui/framework/controls/CRadioItem.h"
#include "gui/framework/CUIController.h"
#include "gui/framework/UIHelpers.h"
#include "gui/screens/CPressureSettings.h"
#include "gui/screens/CViewControlTable.h"
#include "platform/win/DateTimePickerCtrl.h"

using DataSetItem::ItemKey;

namespace {

const ViewControlRow kControls[] = {
    {11, ViewControlKind::Text, IDC_GENERAL_TAG, IDC_GENERAL_TAG_ICON, 0},
    {12, ViewControlKind::Text, IDC_GENERAL_DESCRIPTOR, IDC_GENERAL_DESCRIPTOR_ICON, 0},
    {13, ViewControlKind::Text, IDC_GENERAL_MESSAGE, IDC_GENERAL_MESSAGE_ICON, 0},
    {15, ViewControlKind::Text, IDC_GENERAL_FINAL_ASSEMBLY, IDC_GENERAL_FINAL_ASSEMBLY_ICON, 0},
    {16, ViewControlKind::Combo, IDC_GENERAL_LANGUAGE, 0, 0},
    {17, ViewControlKind::Combo, IDC_GENERAL_PRESSURE_UNIT, 0, 0},
    {18, ViewControlKind::Combo, IDC_GENERAL_ACTUATOR, 0, 0},
    {19, ViewControlKind::Combo, IDC_GENERAL_AIR_ACTION, 0, 0},
    {20, ViewControlKind::Check, IDC_GENERAL_LATCH_TRIPS, 0, 0},
};

// The button lock's values, one radio button each.
struct LockButton {
    long value;
    int item;
    const wchar_t* tooltip;
};
const LockButton kLockButtons[] = {
    {0, IDC_GENERAL_ALLOW_BUTTONS, L"Allow Local Buttons - Buttons on the Tav II URX are enabled."},
    {1, IDC_GENERAL_LOCK_CAL_CONFIG,
     L"Lock Out Local Cal/Config - The user may use the buttons to perform operations in normal operating mode and "
     L"manual mode, however they may not go to configure or calibrate mode."},
    {2, IDC_GENERAL_LOCK_MANUAL_SETUP,
     L"Lock out Manual/Setup Mode - The user may examine variables in normal operating mode but may not put the valve "
     L"in manual or setup mode."},
    {3, IDC_GENERAL_LOCK_ALL, L"Lock Out All Buttons - The buttons are disabled."},
};
constexpr long kButtonLockControl = 10;

const wchar_t kDateTooltip[] = L"Date - Gregorian calendar date that is stored in the Field Device. This date can be used "
                               L"by the user in any way.";
const wchar_t* const kPressureUnit = ItemKey<DataSetItem::kPressureUnit>;
const wchar_t* const kDeviceDate = ItemKey<DataSetItem::kDeviceDate>;
const wchar_t kCaption[] = L"Tav II URX HART";
const wchar_t kUnitRefused[] = L"The pressure settings could not be converted to the new pressure unit.\nThe pressure "
                               L"unit has not been changed.";
// Operation 5 (identity texts written) succeeded.
constexpr long kIdentityWritten = DeviceNotice::NoticeOf(DeviceOperation::kWriteIdentityTexts);

} // namespace

LRESULT CConfigGeneralDlg::OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    const LRESULT result = OnInitDialog();
    m_datePicker = ::GetDlgItem(m_hWnd, IDC_GENERAL_DATE);
    m_requiredModeMask = kModeSetup;
    AddTooltip(m_datePicker, kDateTooltip);
    for (const LockButton& button : kLockButtons)
        AddTooltip(::GetDlgItem(m_hWnd, button.item), button.tooltip);
    ScrollControlIntoView(IDC_GENERAL_GROUP);
    if (m_pController)
        CatchAndLog(CODE_SITE(L"CConfigGeneralDlg::OnInitDialog"),
                    [&] { m_pressureUnit = CPressureSettings::ReadUnit(*m_pController, kPressureUnit); });
    return result;
}

void CConfigGeneralDlg::OnInitView()
{
    CApplicationViewCore::OnInitView();
    auto* lock = new CDtmRadioControl(kButtonLockControl, this, m_pController);
    std::vector<CRadioItem*> items;
    for (const LockButton& button : kLockButtons)
        AppendRadioItemCopy(items, button.value, ::GetDlgItem(m_hWnd, button.item));
    lock->SetRadioItems(items);
    for (CRadioItem* item : items)
        delete item;
    RegisterControl(lock);
    CViewControlTable::Create(*this, kControls);
    ApplyViewSetting(LoadXmlResource(IDR_CONFIGGENERALDLG));
}

_bstr_t CConfigGeneralDlg::DateText(const SYSTEMTIME& date)
{
    wchar_t text[40] = {};
    _snwprintf(text, 39, L"%d-%d-%d", static_cast<int>(date.wYear) - 1900, static_cast<int>(date.wMonth),
               static_cast<int>(date.wDay));
    return _bstr_t(text);
}

bool CConfigGeneralDlg::ParseDateText(const wchar_t* text, SYSTEMTIME& date)
{
    if (!text || !*text)
        return false;
    int numbers[3] = {0, 0, 0};
    swscanf(text, L"%d-%d-%d", &numbers[0], &numbers[1], &numbers[2]);
    date = SYSTEMTIME{};
    date.wYear = static_cast<WORD>(numbers[0] + 1900);
    date.wMonth = static_cast<WORD>(numbers[1]);
    date.wDay = static_cast<WORD>(numbers[2]);
    return true;
}

LRESULT CConfigGeneralDlg::OnDateChanged(int, NMHDR* header, BOOL& handled)
{
    if (!header || header->hwndFrom != m_datePicker) {
        handled = FALSE;
        return 0;
    }
    const auto* change = reinterpret_cast<const NMDATETIMECHANGE*>(header);
    if (change->dwFlags != GDT_VALID || !m_pController)
        return 0;
    // A refused write leaves the picker as the user set it; the next refresh shows the item again.
    CatchAndLog(CODE_SITE(L"CConfigGeneralDlg::OnDateChanged"),
                [&] { m_pController->SetValue(kDeviceDate, _variant_t(DateText(change->st))); });
    return 0;
}

LRESULT CConfigGeneralDlg::OnPressureUnitChanged(WORD, WORD, HWND, BOOL& handled)
{
    if (!m_pController) {
        handled = FALSE;
        return 0;
    }
    const LRESULT selection =
        ::SendDlgItemMessageW(m_hWnd, IDC_GENERAL_PRESSURE_UNIT, CB_GETCURSEL, 0, 0);
    const long unit = CPressureSettings::UnitOfSelection(selection);
    long stored = 0;
    if (!CatchAndLog(CODE_SITE(L"CConfigGeneralDlg::OnPressureUnitChanged"),
                     [&] { stored = CPressureSettings::ReadUnit(*m_pController, kPressureUnit); })) {
        // Without the stored unit the settings cannot be converted: the unit must not change.
        RefusePressureUnit();
        return 0;
    }
    m_pressureUnit = stored;
    if (unit != m_pressureUnit) {
        if (!CPressureSettings::ConvertAll(*m_pController, m_pressureUnit, unit)) {
            RefusePressureUnit();
            return 0;
        }
        m_pressureUnit = unit;
    }
    handled = FALSE;
    return 0;
}

void CConfigGeneralDlg::RefusePressureUnit()
{
    // The selection goes back to the unit the settings are still in; the combo control never
    // sees the change, so the pressure unit item keeps it.
    ::SendDlgItemMessageW(m_hWnd, IDC_GENERAL_PRESSURE_UNIT, CB_SETCURSEL,
                          static_cast<WPARAM>(CPressureSettings::SelectionOfUnit(m_pressureUnit)), 0);
    if (m_pController->IsPrivateDialogEnabled())
        ::MessageBoxW(m_hWnd, kUnitRefused, kCaption, MB_ICONERROR | MB_OK);
}

void CConfigGeneralDlg::Refresh(long controlId)
{
    CApplicationViewCore::Refresh(controlId);
    if (controlId != -1 || !m_pController)
        return;
    CatchAndLog(CODE_SITE(L"CConfigGeneralDlg::Refresh"), [&] {
        const _bstr_t text(m_pController->GetValue(kDeviceDate));
        SYSTEMTIME date = {};
        if (ParseDateText(text.length() ? static_cast<const wchar_t*>(text) : L"", date))
            CDateTimePickerCtrl(m_datePicker).SetSystemTime(date);
    });
}

void CConfigGeneralDlg::UpdateAccess()
{
    CApplicationViewCore::UpdateAccess();
    ::EnableWindow(m_datePicker, (m_viewState & kViewEditNotAllowed) == 0);
}

void CConfigGeneralDlg::ShowModeRequirement(bool satisfied)
{
    CApplicationViewCore::ShowModeRequirement(satisfied);
    ::EnableWindow(m_datePicker, satisfied);
}

void CConfigGeneralDlg::OnNotify(long code, const _bstr_t& data)
{
    CApplicationViewCore::OnNotify(code, data);
    if (code == kIdentityWritten)
        Refresh(-1);
}
