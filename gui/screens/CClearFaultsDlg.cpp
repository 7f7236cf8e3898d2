#include "gui/screens/CClearFaultsDlg.h"

#include <vector>

#include "device/DeviceOperation.h"
#include "gui/framework/controls/CDtmButtonControl.h"
#include "gui/framework/controls/CDtmListControl.h"
#include "gui/framework/controls/CDtmRadioControl.h"
#include "gui/framework/controls/CRadioItem.h"
#include "gui/framework/CUIController.h"
#include "gui/framework/hosting/GuiModule.h"
#include "gui/framework/IUIController.h"
#include "gui/framework/UIHelpers.h"
#include "platform/win/ListViewCtrl.h"

namespace {

const int kClearCurrentDone = DeviceNotice::NoticeOf(DeviceOperation::kClearCurrentFaults);
const int kClearAllDone = DeviceNotice::NoticeOf(DeviceOperation::kClearAllFaults);
const int kPollDone = DeviceNotice::NoticeOf(DeviceOperation::kPoll);
const int kModeDone = DeviceNotice::NoticeOf(DeviceOperation::kChangeMode);

enum : long {
    kCurrentFaults = 10,
    kHistoricalFaults = 11,
    kClearCurrent = 12,
    kClearAll = 13,
    kPneumatics = 14,
    kElectronics = 15,
};

struct RadioTooltip {
    int item;
    const wchar_t* text;
};
const RadioTooltip kRadioTooltips[] = {
    {IDC_CLEARFAULTS_PNEUMATICS_HIGH, L"Fail High - Pneumatics fault will fail at the predefined high level."},
    {IDC_CLEARFAULTS_PNEUMATICS_LOW, L"Fail Low - Pneumatics fault will fail at the predefined low level(failsafe)."},
    {IDC_CLEARFAULTS_ELECTRONICS_HIGH, L"Fail High - Electronics fault will fail at the predefined high level."},
    {IDC_CLEARFAULTS_ELECTRONICS_LOW,
     L"Fail Low - Electronics fault will fail at the predefined low level(failsafe)."},
};

// The fail behaviours of the radio groups: 4 fail high, 3 fail low.
struct FailBehaviour {
    long controlId;
    int high, low;
};
const FailBehaviour kFailBehaviours[] = {
    {kPneumatics, IDC_CLEARFAULTS_PNEUMATICS_HIGH, IDC_CLEARFAULTS_PNEUMATICS_LOW},
    {kElectronics, IDC_CLEARFAULTS_ELECTRONICS_HIGH, IDC_CLEARFAULTS_ELECTRONICS_LOW},
};

} // namespace

CClearFaultsDlg::~CClearFaultsDlg()
{
    if (m_images)
        ImageList_Destroy(m_images);
}

LRESULT CClearFaultsDlg::OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    const LRESULT result = CApplicationViewCore::OnInitDialog();
    m_images = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR32, 2, 2);
    if (m_images)
        for (int id : {IDI_CLEARFAULTS_INACTIVE, IDI_CLEARFAULTS_ACTIVE}) {
            auto icon = static_cast<HICON>(::LoadImageW(GuiModule(), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0));
            if (icon) {
                ImageList_AddIcon(m_images, icon);
                ::DestroyIcon(icon);
            }
        }
    m_operationControls.push_back(::GetDlgItem(m_hWnd, IDC_CLEARFAULTS_CLEAR_CURRENT));
    m_operationControls.push_back(::GetDlgItem(m_hWnd, IDC_CLEARFAULTS_CLEAR_ALL));
    m_savedOperationMask = 7;
    m_requiredModeMask = kModeSetup | kModeFailSafe;
    for (const RadioTooltip& tooltip : kRadioTooltips)
        AddTooltip(::GetDlgItem(m_hWnd, tooltip.item), tooltip.text);
    ScrollControlIntoView(IDC_CLEARFAULTS_GROUP);
    return result;
}

void CClearFaultsDlg::OnInitView()
{
    CApplicationViewCore::OnInitView();
    for (const auto& list : {std::make_pair(kCurrentFaults, IDC_CLEARFAULTS_CURRENT),
                             std::make_pair(kHistoricalFaults, IDC_CLEARFAULTS_HISTORICAL)}) {
        HWND window = ::GetDlgItem(m_hWnd, list.second);
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<wchar_t*>(L"");
        column.cx = 0;
        const CListViewCtrl faultList(window);
        faultList.InsertColumn(0, column);
        faultList.SetImageList(m_images, LVSIL_SMALL);
        auto* faults = new CDtmListControl(list.first, this, m_pController);
        faults->Attach(window);
        RegisterControl(faults);
    }
    auto* clearCurrent = new CDtmButtonControl(kClearCurrent, this, m_pController);
    clearCurrent->Attach(::GetDlgItem(m_hWnd, IDC_CLEARFAULTS_CLEAR_CURRENT));
    RegisterControl(clearCurrent);
    auto* clearAll = new CDtmButtonControl(kClearAll, this, m_pController);
    clearAll->Attach(::GetDlgItem(m_hWnd, IDC_CLEARFAULTS_CLEAR_ALL));
    RegisterControl(clearAll);
    for (const FailBehaviour& behaviour : kFailBehaviours) {
        auto* radio = new CDtmRadioControl(behaviour.controlId, this, m_pController);
        std::vector<CRadioItem*> items;
        AppendRadioItemCopy(items, 4, ::GetDlgItem(m_hWnd, behaviour.high));
        AppendRadioItemCopy(items, 3, ::GetDlgItem(m_hWnd, behaviour.low));
        radio->SetRadioItems(items);
        for (CRadioItem* item : items)
            delete item;
        RegisterControl(radio);
    }
    ApplyViewSetting(LoadXmlResource(IDR_CLEARFAULTS_SETTING));
}

LRESULT CClearFaultsDlg::OnClearCurrentFaults(WORD, WORD, HWND, BOOL& handled)
{
    StartPendingOperation(kClearCurrentDone);
    // The button's control starts the operation next; no confirmation is asked.
    handled = FALSE;
    return 0;
}

LRESULT CClearFaultsDlg::OnClearAllFaults(WORD, WORD, HWND, BOOL& handled)
{
    StartPendingOperation(kClearAllDone);
    handled = FALSE;
    return 0;
}

void CClearFaultsDlg::OnNotify(long code, const _bstr_t& data)
{
    CApplicationViewCore::OnNotify(code, data);
    switch (code) {
    case kClearCurrentDone:
    case kClearAllDone:
        RefreshControls(kCurrentFaults, kHistoricalFaults);
        ApplyOperationControlsState(m_savedOperationMask, true);
        break;
    case kPollDone:
        RefreshControls(kCurrentFaults, kHistoricalFaults);
        break;
    case kModeDone:
        ApplyOperationControlsState(m_savedOperationMask, true);
        break;
    default:
        break;
    }
}

void CClearFaultsDlg::ShowModeRequirement(bool satisfied)
{
    ApplyOperationControlsState(m_savedOperationMask, true);
    for (long id : {kPneumatics, kElectronics})
        if (IFdtControl* radio = GetControl(id))
            radio->Enable(satisfied);
}
