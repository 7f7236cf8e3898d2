#include "gui/screens/CUrxGenDlg.h"

#include "device/DeviceOperation.h"
#include "gui/framework/hosting/GuiModule.h"

namespace {

// Centres the window on another one (on the screen when there is none).
void CentreOn(HWND window, HWND centre)
{
    RECT own = {};
    ::GetWindowRect(window, &own);
    RECT area = {};
    if (!centre || !::IsWindow(centre) || !::GetWindowRect(centre, &area))
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    const int x = area.left + (area.right - area.left - width) / 2;
    const int y = area.top + (area.bottom - area.top - height) / 2;
    ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

CUrxGenDlg::~CUrxGenDlg()
{
    if (m_icon)
        ::DestroyIcon(m_icon);
}

void CUrxGenDlg::EnableButtons(bool low, bool high, bool ok)
{
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_URXGEN_LOW), low);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_URXGEN_HIGH), high);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_URXGEN_OK), ok);
}

LRESULT CUrxGenDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_stops)
        m_stops->SetWindow(m_hWnd);
    CentreOn(m_hWnd, m_centre);
    SetText(L"Please press Low button to start Manual Find Stops.\r\n(The Latch Trips Enabled will be automatically "
            L"disabled and\r\ngoes back if Manual Find Stops completed.)");
    m_icon = static_cast<HICON>(::LoadImageW(GuiModule(), MAKEINTRESOURCEW(IDI_URXGEN), IMAGE_ICON, 16, 16, 0));
    if (m_icon)
        ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    return TRUE;
}

LRESULT CUrxGenDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_stops)
        m_stops->SetWindow(nullptr);
    return 0;
}

LRESULT CUrxGenDlg::OnLow(WORD, WORD, HWND, BOOL&)
{
    SetText(L"Executing Low Manual Stops...");
    EnableButtons(false, false, false);
    if (m_stops)
        m_stops->DoStep(kMoveLow);
    return 0;
}

LRESULT CUrxGenDlg::OnHigh(WORD, WORD, HWND, BOOL&)
{
    SetText(L"Executing High Manual Stops...");
    EnableButtons(false, false, false);
    if (m_stops)
        m_stops->DoStep(kMoveHigh);
    return 0;
}

LRESULT CUrxGenDlg::OnOk(WORD, WORD, HWND, BOOL&)
{
    SetText(L"");
    EnableButtons(false, false, false);
    if (!m_stops)
        return 0;
    if (m_stepFlags == (kLowReached | kHighReached)) {
        m_stepFlags = 0;
        m_stops->DoStep(kRecordHigh);
    } else {
        m_stops->DoStep(kRecordLow);
    }
    return 0;
}

LRESULT CUrxGenDlg::OnStepResult(UINT, WPARAM step, LPARAM result, BOOL&)
{
    const long code = static_cast<long>(result);
    if (code < 0) {
        SetText(code == DeviceResult::kProcessFailed ? L"Manual Find Stops Failed!"
                : code == DeviceResult::kBusy ? L"Device is busy, please wait a moment!"
                             : L"FindStops canceled by device!");
        EnableButtons(true, false, false);
        return 0;
    }
    switch (static_cast<int>(step)) {
    case kMoveLow:
        SetText(L"Wait until the valve is stable, then press Ok.");
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_URXGEN_OK), TRUE);
        m_stepFlags |= kLowReached;
        break;
    case kMoveHigh:
        SetText(L"Wait until the valve is stable, then press Ok.");
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_URXGEN_OK), TRUE);
        m_stepFlags |= kHighReached;
        break;
    case kRecordLow:
        SetText(L"Low Stop position recorded.\r\nPlease press High button to continue Manual Find Stops.");
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_URXGEN_HIGH), TRUE);
        break;
    case kRecordHigh:
        SetText(L"Manual find stops completed.");
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_URXGEN_LOW), TRUE);
        break;
    default:
        break;
    }
    return 0;
}
