#include "gui/screens/CAlarmSetupDlg.h"

#include "device/DataSetItem.h"
#include "device/DeviceOperation.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "gui/framework/controls/CDtmCheckBox.h"
#include "gui/framework/controls/CDtmTextControl.h"
#include "gui/framework/CUIController.h"
#include "gui/framework/IUIController.h"
#include "gui/framework/UIHelpers.h"

using DataSetItem::ItemKey;

namespace {

const wchar_t kCaption[] = L"Tav II URX HART";

enum : long {
    kBand = 10,
    kEnable = 11,
    kTime = 12,
    kStuck = 13,
    kNearClosed = 14,
    kSupplyLow = 15,
    kSupplyHigh = 16,
    kLinkage = 17,
};

struct TextItems {
    long controlId;
    int edit, icon, unit;
};
const TextItems kTexts[] = {
    {kBand, IDC_ALARMSETUP_BAND, IDC_ALARMSETUP_BAND_ICON, 0},
    {kTime, IDC_ALARMSETUP_TIME, IDC_ALARMSETUP_TIME_ICON, 0},
    {kStuck, IDC_ALARMSETUP_STUCK, IDC_ALARMSETUP_STUCK_ICON, 0},
    {kNearClosed, IDC_ALARMSETUP_NEAR_CLOSED, IDC_ALARMSETUP_NEAR_CLOSED_ICON, 0},
    {kSupplyLow, IDC_ALARMSETUP_SUPPLY_LOW, IDC_ALARMSETUP_SUPPLY_LOW_ICON, IDC_ALARMSETUP_SUPPLY_LOW_UNIT},
    {kSupplyHigh, IDC_ALARMSETUP_SUPPLY_HIGH, IDC_ALARMSETUP_SUPPLY_HIGH_ICON, IDC_ALARMSETUP_SUPPLY_HIGH_UNIT},
    {kLinkage, IDC_ALARMSETUP_LINKAGE, IDC_ALARMSETUP_LINKAGE_ICON, 0},
};

const wchar_t* Text(const _bstr_t& text) { return text.length() ? static_cast<const wchar_t*>(text) : L""; }

int ReadInt(IUIController* controller, const wchar_t* tag)
{
    const _bstr_t text(controller->GetValue(tag));
    return CConversions::string_to_int(Text(text), 10);
}

} // namespace

LRESULT CAlarmSetupDlg::OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    const LRESULT result = CApplicationViewCore::OnInitDialog();
    m_requiredModeMask = kModeSetup;
    AddTooltip(::GetDlgItem(m_hWnd, IDC_ALARMSETUP_ENABLE),
               L"Enable Position Error- enable reporting of position errors.");
    ScrollControlIntoView(IDC_ALARMSETUP_GROUP);
    return result;
}

void CAlarmSetupDlg::OnInitView()
{
    CApplicationViewCore::OnInitView();
    for (const TextItems& items : kTexts) {
        auto* text = new CDtmTextControl(items.controlId, this, m_pController);
        text->Attach(nullptr, ::GetDlgItem(m_hWnd, items.icon), ::GetDlgItem(m_hWnd, items.edit),
                     items.unit ? ::GetDlgItem(m_hWnd, items.unit) : nullptr);
        RegisterControl(text);
    }
    auto* enable = new CDtmCheckBox(kEnable, this, m_pController);
    enable->Attach(::GetDlgItem(m_hWnd, IDC_ALARMSETUP_ENABLE));
    RegisterControl(enable);
    ApplyViewSetting(LoadXmlResource(IDR_ALARMSETUP_SETTING));
}

LRESULT CAlarmSetupDlg::OnPositionErrorEnableClicked(WORD, WORD, HWND, BOOL& handled)
{
    const bool checked = ::IsDlgButtonChecked(m_hWnd, IDC_ALARMSETUP_ENABLE) == BST_CHECKED;
    ::SendDlgItemMessageW(m_hWnd, IDC_ALARMSETUP_TIME, EM_SETREADONLY, !checked, 0);
    // The check box control writes the position error enable item next.
    handled = FALSE;
    return 0;
}

void CAlarmSetupDlg::UpdatePositionErrorTimeAccess()
{
    if (!m_pController || (m_viewState & kViewEditNotAllowed))
        return;
    CatchAndLog(CODE_SITE(L"CAlarmSetupDlg::UpdatePositionErrorTimeAccess"), [&] {
        const int enabled = ReadInt(m_pController, ItemKey<DataSetItem::kPositionErrorEnable>);
        ::SendDlgItemMessageW(m_hWnd, IDC_ALARMSETUP_TIME, EM_SETREADONLY, enabled == 0, 0);
    });
}

void CAlarmSetupDlg::UpdateSupplyLimitUnits()
{
    if (!m_pController)
        return;
    long code = 0;
    if (!CatchAndLog(CODE_SITE(L"CAlarmSetupDlg::UpdateSupplyLimitUnits"),
                     [&] { code = ReadInt(m_pController, ItemKey<DataSetItem::kPressureUnit>); }))
        return;
    if (code == m_pressureUnit)
        return;
    const _bstr_t name = GetPressureUnitName(code);
    const int decimals = code == kUnitPsi ? 1 : code == kUnitBar ? 3 : 0;
    for (long id : {kSupplyLow, kSupplyHigh}) {
        auto* text = dynamic_cast<CDtmTextControl*>(GetControl(id));
        if (!text)
            continue;
        // A failure on one limit leaves the other to be done.
        CatchAndLog(CODE_SITE(L"CAlarmSetupDlg::UpdateSupplyLimitUnits"), [&] {
            if (IsInvalid(id)) {
                // The refused text is still the user's: it follows the unit.
                HWND edit = text->GetWindowHandle();
                const double typed = CConversions::string_to_double(Text(GetWindowTextAsBstr(edit)));
                const float converted = ConvertPressure(static_cast<float>(typed), m_pressureUnit, code);
                SetWindowTextFromBstr(edit, FormatDouble(converted, decimals));
            }
            text->SetUnit(name);
            text->SetPressureUnit(code);
        });
    }
    m_pressureUnit = code;
}

void CAlarmSetupDlg::CheckSupplyLimits()
{
    // An invalid limit is reported by its own control.
    if (IsInvalid(kSupplyLow) || IsInvalid(kSupplyHigh))
        return;
    CatchAndLog(CODE_SITE(L"CAlarmSetupDlg::CheckSupplyLimits"), [&] {
        double low = 30;
        double high = 120;
        if (IFdtControl* control = GetControl(kSupplyLow))
            low = CConversions::string_to_double(Text(GetWindowTextAsBstr(control->GetWindowHandle())));
        if (IFdtControl* control = GetControl(kSupplyHigh))
            high = CConversions::string_to_double(Text(GetWindowTextAsBstr(control->GetWindowHandle())));
        if (high > low) {
            if (!m_supplyLimitsInOrder) {
                CountInvalidInput(-1);
                m_supplyLimitsInOrder = true;
            }
        } else if (m_supplyLimitsInOrder) {
            CountInvalidInput(1);
            m_supplyLimitsInOrder = false;
        }
    });
}

bool CAlarmSetupDlg::ValidateControls(long controlId)
{
    if (!m_supplyLimitsInOrder && !IsInvalid(kSupplyLow) && !IsInvalid(kSupplyHigh) && m_pController &&
        m_pController->IsPrivateDialogEnabled())
        ::MessageBoxW(m_hWnd, L"Supply Limit Low must be less than Supply Limit High.", kCaption,
                      MB_ICONERROR | MB_OK);
    return CApplicationViewCore::ValidateControls(controlId);
}

void CAlarmSetupDlg::DropSupplyLimitsCount()
{
    // The pair counted in the DTM is taken back with the rest, or its downloads stay refused.
    if (!m_supplyLimitsInOrder)
        CatchAndLog(CODE_SITE(L"CAlarmSetupDlg::DropSupplyLimitsCount"),
                    [&] { CountInvalidInput(-1); });
    m_supplyLimitsInOrder = true;
}

void CAlarmSetupDlg::ResetValidation()
{
    CApplicationViewCore::ResetValidation();
    DropSupplyLimitsCount();
}

LRESULT CAlarmSetupDlg::OnDestroyMessage(UINT, WPARAM, LPARAM, BOOL& handled)
{
    DropSupplyLimitsCount();
    // The view base takes back the controls' invalid inputs next.
    handled = FALSE;
    return 0;
}

void CAlarmSetupDlg::ShowModeRequirement(bool satisfied)
{
    CApplicationViewCore::ShowModeRequirement(satisfied);
    if (satisfied && ::IsDlgButtonChecked(m_hWnd, IDC_ALARMSETUP_ENABLE) != BST_CHECKED)
        ::SendDlgItemMessageW(m_hWnd, IDC_ALARMSETUP_TIME, EM_SETREADONLY, TRUE, 0);
}

void CAlarmSetupDlg::Activate()
{
    CApplicationViewCore::Activate();
    UpdatePositionErrorTimeAccess();
    UpdateSupplyLimitUnits();
}

void CAlarmSetupDlg::OnNotify(long code, const _bstr_t& data)
{
    CApplicationViewCore::OnNotify(code, data);
    if (code == DeviceNotice::NoticeOf(DeviceOperation::kUpload)) {
        UpdateSupplyLimitUnits();
        UpdatePositionErrorTimeAccess();
    } else if (code == DeviceNotice::NoticeOf(DeviceOperation::kDownload)) {
        UpdateSupplyLimitUnits();
    }
}
