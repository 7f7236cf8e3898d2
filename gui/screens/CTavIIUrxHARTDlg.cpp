#include "gui/screens/CTavIIUrxHARTDlg.h"

#include "device/DataSetItem.h"
#include "device/DeviceOperation.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "gui/framework/controls/CDtmProgressBarControl.h"
#include "gui/framework/IUIController.h"
#include "gui/framework/UIHelpers.h"
#include "gui/screens/UpdatePressureScales.h"

using DataSetItem::ItemKey;

namespace {

struct BarItems {
    long controlId;
    int bar, value, low, high;
};
const BarItems kBars[] = {
    {10, IDC_TAVIIURXHART_INPUT_BAR, IDC_TAVIIURXHART_INPUT_VALUE, IDC_TAVIIURXHART_INPUT_LOW,
     IDC_TAVIIURXHART_INPUT_HIGH},
    {11, IDC_TAVIIURXHART_POSITION_BAR, IDC_TAVIIURXHART_POSITION_VALUE, IDC_TAVIIURXHART_POSITION_LOW,
     IDC_TAVIIURXHART_POSITION_HIGH},
    {12, IDC_TAVIIURXHART_PRESSURE_BAR, IDC_TAVIIURXHART_PRESSURE_VALUE, IDC_TAVIIURXHART_PRESSURE_LOW,
     IDC_TAVIIURXHART_PRESSURE_HIGH},
    {13, IDC_TAVIIURXHART_SUPPLY_BAR, IDC_TAVIIURXHART_SUPPLY_VALUE, IDC_TAVIIURXHART_SUPPLY_LOW,
     IDC_TAVIIURXHART_SUPPLY_HIGH},
};

HICON LoadLight(int id)
{
    return static_cast<HICON>(::LoadImageW(GuiModule(), MAKEINTRESOURCEW(id), IMAGE_ICON, 32, 32, 0));
}

} // namespace

CTavIIUrxHARTDlg::~CTavIIUrxHARTDlg()
{
    if (m_tripped)
        ::DestroyIcon(m_tripped);
    if (m_notTripped)
        ::DestroyIcon(m_notTripped);
    if (m_picture)
        ::DeleteObject(m_picture);
}

LRESULT CTavIIUrxHARTDlg::OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    const LRESULT result = CApplicationViewCore::OnInitDialog();
    HWND picture = ::GetDlgItem(m_hWnd, IDC_TAVIIURXHART_PICTURE);
    if (picture) {
        m_pictureControl.SubclassWindow(picture);
        const LONG_PTR style = ::GetWindowLongPtrW(picture, GWL_STYLE);
        const LONG_PTR wanted = WS_CHILD | SS_BITMAP | SS_NOTIFY;
        if ((style & wanted) != wanted)
            ::SetWindowLongPtrW(picture, GWL_STYLE, style | wanted);
        auto loaded = static_cast<HBITMAP>(::LoadImageW(GuiModule(), MAKEINTRESOURCEW(IDB_TAVIIURXHART_DEVICE),
                                                        IMAGE_BITMAP, 0, 0,
                                                        LR_LOADTRANSPARENT | LR_DEFAULTSIZE | LR_LOADMAP3DCOLORS));
        if (loaded) {
            if (m_picture)
                ::DeleteObject(m_picture);
            m_picture = loaded;
            BITMAP info = {};
            ::GetObjectW(m_picture, sizeof(info), &info);
            m_pictureControl.m_width = info.bmWidth;
            m_pictureControl.m_height = info.bmHeight;
            ::SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_picture));
        }
    }
    m_tripped = LoadLight(IDI_TAVIIURXHART_TRIPPED);
    m_notTripped = LoadLight(IDI_TAVIIURXHART_NOT_TRIPPED);
    ::SendDlgItemMessageW(m_hWnd, IDC_TAVIIURXHART_TRIP_LIGHT, STM_SETICON, reinterpret_cast<WPARAM>(m_notTripped),
                          0);
    ScrollControlIntoView(IDC_TAVIIURXHART_GROUP);
    return result;
}

void CTavIIUrxHARTDlg::OnInitView()
{
    CApplicationViewCore::OnInitView();
    for (const BarItems& items : kBars) {
        auto* bar = new CDtmProgressBarControl(items.controlId, this, m_pController);
        bar->Attach(::GetDlgItem(m_hWnd, items.bar), ::GetDlgItem(m_hWnd, items.value),
                    ::GetDlgItem(m_hWnd, items.low), ::GetDlgItem(m_hWnd, items.high));
        if (items.controlId >= 12)
            bar->SetUnit(L"psi");
        RegisterControl(bar);
    }
    ApplyViewSetting(LoadXmlResource(IDR_TAVIIURXHART_SETTING));
}

void CTavIIUrxHARTDlg::Activate()
{
    CApplicationViewCore::Activate();
    UpdatePressureScales(*this, m_pressureUnit);
    UpdateTripIndicator();
}

void CTavIIUrxHARTDlg::OnNotify(long code, const _bstr_t& data)
{
    CApplicationViewCore::OnNotify(code, data);
    switch (code) {
    case DeviceNotice::NoticeOf(DeviceOperation::kUpload):
    case DeviceNotice::NoticeOf(DeviceOperation::kDownload):
        UpdatePressureScales(*this, m_pressureUnit);
        UpdateTripIndicator();
        break;
    case DeviceNotice::NoticeOf(DeviceOperation::kPoll):
        UpdatePressureScales(*this, m_pressureUnit);
        UpdateTripIndicator();
        RefreshControls(10, 13);
        break;
    default:
        break;
    }
}

void CTavIIUrxHARTDlg::UpdateTripIndicator()
{
    if (!m_pController)
        return;
    int trip = 0;
    // A flag that cannot be read or is no number leaves the light as it is.
    if (!CatchAndLog(CODE_SITE(L"CTavIIUrxHARTDlg::UpdateTripIndicator"), [&] {
            const _bstr_t text(m_pController->GetValue(ItemKey<DataSetItem::kValveTripped>));
            trip = CConversions::string_to_int(text.length() ? static_cast<const wchar_t*>(text) : L"", 10);
        }))
        return;
    if (trip == m_lastTrip)
        return;
    m_lastTrip = trip;
    ::SendDlgItemMessageW(m_hWnd, IDC_TAVIIURXHART_TRIP_LIGHT, STM_SETICON,
                          reinterpret_cast<WPARAM>(trip != 0 ? m_tripped : m_notTripped), 0);
}
