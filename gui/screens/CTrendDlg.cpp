#include "gui/screens/CTrendDlg.h"

#include <cmath>
#include <initializer_list>

#include "device/DataSetItem.h"
#include "device/DeviceOperation.h"
#include "foundation/CatchConvention.h"
#include "gui/framework/controls/CDtmStaticTextControl.h"
#include "gui/framework/IUIController.h"
#include "gui/framework/UIHelpers.h"

using DataSetItem::ItemKey;

namespace {

const COLORREF kSilver = RGB(192, 192, 192);
constexpr float kImplausible = 99999;
// Samples older than the window are dropped only while more than this many are held.
constexpr size_t kKeptSamples = 100;

// The second axis by HART pressure unit.
const struct {
    long unit;
    float to;
    const wchar_t* title;
} kPressureAxes[] = {
    {kUnitPsi, 100, L"psi"},
    {kUnitBar, 10, L"bar"},
    {kUnitKpa, 1000, L"kpa"},
};

} // namespace

LRESULT CTrendDlg::OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    const LRESULT result = CApplicationViewCore::OnInitDialog();
    m_operationControls = {::GetDlgItem(m_hWnd, kItemApplyMode)};
    m_savedOperationMask = 1;
    m_requiredModeMask = 512;
    RECT rect = {};
    if (HWND placeholder = ::GetDlgItem(m_hWnd, IDC_TREND_CHART)) {
        ::GetWindowRect(placeholder, &rect);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
        ::DestroyWindow(placeholder);
    }
    m_graph.Create(m_hWnd, rect, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);
    m_graph.SetColor6(kSilver);
    m_graph.SetSeriesColor(0, RGB(0, 0, 255));
    m_graph.SetSeriesColor(1, RGB(0, 0, 0));
    m_graph.SetSeriesColor(2, RGB(255, 0, 0));
    m_graph.SetVisibleRange(0, m_axisEnd, 0, 120);
    m_graph.SetAxisExtent(0, m_axisEnd, 0, 120);
    m_graph.SetAxisTitles(L"Time", L"%");
    m_graph.SetFlag1(0);
    m_graph.SetFlag2(1);
    m_graph.SetFlag4(0);
    ScrollControlIntoView(IDC_TREND_GROUP);
    return result;
}

void CTrendDlg::OnInitView()
{
    CApplicationViewCore::OnInitView();
    auto* position = new CDtmStaticTextControl(kControlPosition, this, m_pController);
    position->Attach(::GetDlgItem(m_hWnd, IDC_TREND_POSITION));
    RegisterControl(position);
    auto* pressure = new CDtmStaticTextControl(kControlPressure, this, m_pController);
    pressure->Attach(::GetDlgItem(m_hWnd, IDC_TREND_PRESSURE));
    RegisterControl(pressure);
    ApplyViewSetting(LoadXmlResource(IDR_TRENDDLG_SETTING));
    CatchAndLog(CODE_SITE(L"CTrendDlg::OnInitView"), [&] {
        if (!m_pController)
            return;
        _variant_t unit = m_pController->GetValue(ItemKey<DataSetItem::kReportedPressureUnit>);
        unit.ChangeType(VT_I4);
        m_pressureUnit = unit.lVal;
    });
    SetPressureAxis(m_pressureUnit);
}

void CTrendDlg::SetPressureAxis(long unit)
{
    for (const auto& axis : kPressureAxes) {
        if (axis.unit != unit)
            continue;
        m_graph.SetSecondAxisRange(0, axis.to);
        m_graph.SetSecondAxisTitle(axis.title);
        ::SetDlgItemTextW(m_hWnd, IDC_TREND_PRESSURE_UNIT, axis.title);
    }
    m_graph.SetOption17(4);
}

float CTrendDlg::ReadFloat(const wchar_t* tag)
{
    _variant_t value = m_pController->GetValue(tag);
    value.ChangeType(VT_R4);
    return value.fltVal;
}

float CTrendDlg::ReadSignalPercent()
{
    return (ReadFloat(ItemKey<DataSetItem::kInputSignal>) - 4.0f) * 100.0f * 0.0625f;
}

void CTrendDlg::Refresh(long controlId)
{
    CApplicationViewCore::Refresh(controlId);
    if (controlId != -1 || !m_pController)
        return;
    CatchAndLog(CODE_SITE(L"CTrendDlg::Refresh"), [&] {
        ::SetDlgItemTextW(m_hWnd, IDC_TREND_SIGNAL, FormatDouble(ReadSignalPercent(), 2));
    });
}

void CTrendDlg::OnNotify(long code, const _bstr_t& data)
{
    CApplicationViewCore::OnNotify(code, data);
    if (!m_pController)
        return;
    if (code == DeviceNotice::NoticeOf(DeviceOperation::kUpload) ||
        code == DeviceNotice::NoticeOf(DeviceOperation::kDownload)) {
        CatchAndLog(CODE_SITE(L"CTrendDlg::OnNotify"), [&] {
            _variant_t unit = m_pController->GetValue(ItemKey<DataSetItem::kReportedPressureUnit>);
            unit.ChangeType(VT_I4);
            if (unit.lVal != m_pressureUnit) {
                m_pressureUnit = unit.lVal;
                SetPressureAxis(m_pressureUnit);
            }
        });
    } else if (code == DeviceNotice::NoticeOf(DeviceOperation::kPoll)) {
        // A value that cannot be read ends the steps: the sample is not taken.
        CatchAndLog(CODE_SITE(L"CTrendDlg::OnNotify"), [&] {
            CApplicationViewCore::Refresh(kControlPosition);
            CApplicationViewCore::Refresh(kControlPressure);
            const float signal = ReadSignalPercent();
            ::SetDlgItemTextW(m_hWnd, IDC_TREND_SIGNAL, FormatDouble(signal, 2));
            const float position = ReadFloat(ItemKey<DataSetItem::kValvePosition>);
            const float pressure = ReadFloat(ItemKey<DataSetItem::kActuatorPressure>);
            AddSample(position, signal, pressure);
        });
    }
}

void CTrendDlg::AddSample(float position, float signal, float pressure)
{
    if (!(std::fabs(position) <= kImplausible) || !(std::fabs(signal) <= kImplausible) ||
        !(std::fabs(pressure) <= kImplausible))
        return;
    float t = 0;
    const DWORD now = s_tickCount();
    if (m_times.empty() && m_startTicks == 0xFFFFFFFF)
        m_startTicks = now;
    else
        t = static_cast<float>(static_cast<DWORD>(now - m_startTicks)) / 1000.0f;
    m_times.push_back(t);
    m_positions.push_back(position);
    m_signals.push_back(signal);
    m_pressures.push_back(pressure);
    size_t n = m_times.size();
    size_t i = 0;
    if (m_axisEnd < t) {
        m_axisEnd += 60;
        const float windowStart = m_axisEnd - 180;
        for (size_t k = n - 1; k >= 1; --k) {
            if (m_times[k] < windowStart) {
                i = k;
                break;
            }
        }
        m_graph.SetAxisExtent(windowStart, m_axisEnd, 0, 120);
        m_graph.SetVisibleRange(windowStart, m_axisEnd, 0, 120);
        if (i > 0 && n > kKeptSamples) {
            for (auto* series : {&m_times, &m_positions, &m_signals, &m_pressures})
                series->erase(series->begin(), series->begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;
            n = m_times.size();
        }
    }
    const long count = static_cast<long>(n - i);
    m_graph.SetSeriesData(0, count, m_times.data() + i, m_positions.data() + i);
    m_graph.SetSeriesData(1, count, m_times.data() + i, m_signals.data() + i);
    m_graph.SetSeriesData(2, count, m_times.data() + i, m_pressures.data() + i);
    m_graph.Redraw();
}
