#include "gui/screens/CSwitchesDlg.h"

#include "device/DataSetItem.h"
#include "device/DeviceOperation.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "gui/framework/controls/CDtmComboBoxControl.h"
#include "gui/framework/controls/CDtmTextControl.h"
#include "gui/framework/CUIController.h"
#include "gui/framework/IUIController.h"
#include "gui/framework/UIHelpers.h"

using DataSetItem::ItemKey;

namespace {

// The actions "5. Position Low Limit" and "6. Position Upper Limit"; the selection index of the
// choice list equals the action.
bool UsesPositionLimit(long action) { return action == 5 || action == 6; }

} // namespace

LRESULT CSwitchesDlg::OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    const LRESULT result = CApplicationViewCore::OnInitDialog();
    m_requiredModeMask = kModeSetup;
    ScrollControlIntoView(IDC_SWITCHES_GROUP);
    return result;
}

void CSwitchesDlg::OnInitView()
{
    CApplicationViewCore::OnInitView();
    auto* action = new CDtmComboBoxControl(10, this, m_pController);
    action->Attach(nullptr, nullptr, ::GetDlgItem(m_hWnd, IDC_SWITCHES_ACTION), nullptr);
    RegisterControl(action);
    auto* normally = new CDtmComboBoxControl(11, this, m_pController);
    normally->Attach(nullptr, nullptr, ::GetDlgItem(m_hWnd, IDC_SWITCHES_NORMALLY), nullptr);
    RegisterControl(normally);
    auto* value = new CDtmTextControl(12, this, m_pController);
    value->Attach(nullptr, ::GetDlgItem(m_hWnd, IDC_SWITCHES_VALUE_ICON), ::GetDlgItem(m_hWnd, IDC_SWITCHES_VALUE),
                  nullptr);
    RegisterControl(value);
    ApplyViewSetting(LoadXmlResource(IDR_SWITCHES_SETTING));
}

void CSwitchesDlg::SetValueWritable(bool writable)
{
    ::SendDlgItemMessageW(m_hWnd, IDC_SWITCHES_VALUE, EM_SETREADONLY, !writable, 0);
}

LRESULT CSwitchesDlg::OnSwitchActionChanged(WORD, WORD, HWND, BOOL& handled)
{
    SetValueWritable(UsesPositionLimit(
        static_cast<long>(::SendDlgItemMessageW(m_hWnd, IDC_SWITCHES_ACTION, CB_GETCURSEL, 0, 0))));
    // The combo box control writes the switch action item next.
    handled = FALSE;
    return 0;
}

void CSwitchesDlg::UpdateSwitchValueAccess()
{
    if (!m_pController || (m_viewState & kViewEditNotAllowed))
        return;
    CatchAndLog(CODE_SITE(L"CSwitchesDlg::UpdateSwitchValueAccess"), [&] {
        const _bstr_t text(m_pController->GetValue(ItemKey<DataSetItem::kSwitchAction>));
        SetValueWritable(UsesPositionLimit(
            CConversions::string_to_int(text.length() ? static_cast<const wchar_t*>(text) : L"", 10)));
    });
}

void CSwitchesDlg::ShowModeRequirement(bool satisfied)
{
    CApplicationViewCore::ShowModeRequirement(satisfied);
    if (satisfied &&
        !UsesPositionLimit(static_cast<long>(::SendDlgItemMessageW(m_hWnd, IDC_SWITCHES_ACTION, CB_GETCURSEL, 0, 0))))
        SetValueWritable(false);
}

void CSwitchesDlg::Activate()
{
    CApplicationViewCore::Activate();
    UpdateSwitchValueAccess();
}

void CSwitchesDlg::OnNotify(long code, const _bstr_t& data)
{
    CApplicationViewCore::OnNotify(code, data);
    if (code == DeviceNotice::NoticeOf(DeviceOperation::kUpload))
        UpdateSwitchValueAccess();
}
