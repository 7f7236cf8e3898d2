#include "gui/screens/CTuningDataDlg.h"

#include "device/DeviceOperation.h"
#include "gui/framework/controls/CDtmButtonControl.h"
#include "gui/framework/controls/CDtmTextControl.h"
#include "gui/framework/CUIController.h"
#include "gui/framework/IUIController.h"
#include "gui/framework/UIHelpers.h"

namespace {

const int kWriteDone = DeviceNotice::NoticeOf(DeviceOperation::kWritePidParameters);
const int kReadDone = DeviceNotice::NoticeOf(DeviceOperation::kReadPidParameters);

struct TextItems {
    long controlId;
    int edit, icon;
};
const TextItems kTexts[] = {
    {10, IDC_TUNINGDATA_P, IDC_TUNINGDATA_P_ICON},
    {11, IDC_TUNINGDATA_I, IDC_TUNINGDATA_I_ICON},
    {12, IDC_TUNINGDATA_D, IDC_TUNINGDATA_D_ICON},
    {13, IDC_TUNINGDATA_PADJ, IDC_TUNINGDATA_PADJ_ICON},
    {14, IDC_TUNINGDATA_DEADZONE, IDC_TUNINGDATA_DEADZONE_ICON},
    {15, IDC_TUNINGDATA_BETA, IDC_TUNINGDATA_BETA_ICON},
    {16, IDC_TUNINGDATA_COMPENSATION, IDC_TUNINGDATA_COMPENSATION_ICON},
    {17, IDC_TUNINGDATA_BOOST, IDC_TUNINGDATA_BOOST_ICON},
};

} // namespace

LRESULT CTuningDataDlg::OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    const LRESULT result = CApplicationViewCore::OnInitDialog();
    m_operationControls.push_back(::GetDlgItem(m_hWnd, IDC_TUNINGDATA_READ));
    m_operationControls.push_back(::GetDlgItem(m_hWnd, IDC_TUNINGDATA_WRITE));
    m_savedOperationMask |= 6;
    m_requiredModeMask = kModeSetup;
    ScrollControlIntoView(IDC_TUNINGDATA_GROUP);
    return result;
}

void CTuningDataDlg::OnInitView()
{
    CApplicationViewCore::OnInitView();
    for (const TextItems& items : kTexts) {
        auto* text = new CDtmTextControl(items.controlId, this, m_pController);
        text->Attach(nullptr, ::GetDlgItem(m_hWnd, items.icon), ::GetDlgItem(m_hWnd, items.edit), nullptr);
        RegisterControl(text);
    }
    auto* write = new CDtmButtonControl(18, this, m_pController);
    write->Attach(::GetDlgItem(m_hWnd, IDC_TUNINGDATA_WRITE));
    RegisterControl(write);
    auto* read = new CDtmButtonControl(19, this, m_pController);
    read->Attach(::GetDlgItem(m_hWnd, IDC_TUNINGDATA_READ));
    RegisterControl(read);
    ApplyViewSetting(LoadXmlResource(IDR_TUNINGDATA_SETTING));
}

LRESULT CTuningDataDlg::OnWrite(WORD, WORD, HWND, BOOL& handled)
{
    if (!m_invalidControls.empty()) {
        // The click is consumed: nothing invalid reaches the device.
        ValidateControls(-1);
        return 0;
    }
    if (!m_pController)
        return 0;
    StartPendingOperation(kWriteDone);
    // The Write button's control starts operation 13 next.
    handled = FALSE;
    return 0;
}

LRESULT CTuningDataDlg::OnRead(WORD, WORD, HWND, BOOL& handled)
{
    if (!m_pController)
        return 0;
    StartPendingOperation(kReadDone);
    // The Read button's control starts operation 28 next.
    handled = FALSE;
    return 0;
}

void CTuningDataDlg::OnNotify(long code, const _bstr_t& data)
{
    CApplicationViewCore::OnNotify(code, data);
    if (code == kWriteDone) {
        ApplyOperationControlsState(m_savedOperationMask, true);
        Refresh(-1);
    } else if (code == kReadDone) {
        // The device's values replace every refused input, and the DTM's count of them.
        DropInvalidInputs();
        ApplyOperationControlsState(m_savedOperationMask, true);
        Refresh(-1);
    }
}
