/*
 * Collects two sample curves, derives time-based copies of them and shows either form in a modal
 * chart dialog. The caller parses the fill curve before the exhaust curve, sets the timing and the
 * record, and then runs the dialog. The four range members are shared state: plotting resets them
 * to the full extents, while the range edits and the chart's own event overwrite them. Saving
 * hands over the curves as parsed, not the joined copies.
 */
#include "gui/screens/CDiagGraph.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string>

#include "foundation/Conversions.h"
#include "gui/framework/hosting/GuiModule.h"
#include "gui/framework/UIHelpers.h"
#include "gui/screens/CVelkUrxDataFileSvr.h"
#include "gui/screens/DiagnosticsMessages.h"
#include "gui/screens/WindowPlacement.h"
#include "platform/win/DataExchange.h"

namespace {

// The smallest distance kept between the low and the high end of an edited range, in the units of
// the axis.
constexpr float kMinimumSpan = 0.1f;
constexpr UINT kMainIcon = 202;

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kSilver = RGB(192, 192, 192);
const COLORREF kDarkRed = RGB(128, 0, 0);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kLightBlue = RGB(0, 128, 255);

// Six significant digits, the shorter of fixed and exponent form.
std::wstring FormatRangeValue(float value)
{
    // Room for the longest result of this format, such as -1.17549e-38 with its 12 characters. The
    // six digits also hide the widening to double, so 0.1f reads 0.1.
    wchar_t text[32] = {};
    swprintf(text, 32, L"%g", static_cast<double>(value));
    return text;
}

} // namespace

CDiagGraph::~CDiagGraph()
{
    // The connected handler captures this object, so it is cut off before the members go. After
    // OnClose this is a second call.
    m_events.Disconnect();
    if (m_icon)
        ::DestroyIcon(m_icon);
}

int CDiagGraph::ParseCurve(bool first, const _bstr_t& text)
{
    if (!text.length())
        return 0;
    // The pieces between the '@', empty ones skipped, read in place: a curve of a file may hold a
    // million samples. Only complete pairs: a last piece without its partner is left out unread.
    const wchar_t* all = static_cast<const wchar_t*>(text);
    const size_t length = std::wcslen(all);
    std::vector<float> newPressures, newPositions;
    std::wstring pressure, position;
    // True while a pressure has been read and its position is still awaited.
    bool pending = false;
    for (size_t start = 0; start < length;) {
        const wchar_t* at = std::wmemchr(all + start, L'@', length - start);
        // The last piece has no '@' behind it and runs to the end of the text; start then passes
        // length and the loop stops.
        const size_t end = at ? static_cast<size_t>(at - all) : length;
        if (end > start) {
            (pending ? position : pressure).assign(all + start, end - start);
            if (pending) {
                newPressures.push_back(static_cast<float>(CConversions::string_to_double(pressure.c_str())));
                newPositions.push_back(static_cast<float>(CConversions::string_to_double(position.c_str())));
            }
            pending = !pending;
        }
        start = end + 1;
    }
    // The members are touched only after every piece was converted, so a conversion that throws
    // leaves both curves and the extents unchanged.
    auto& pressures = first ? m_fillPressure : m_exhaustPressure;
    auto& positions = first ? m_fillPosition : m_exhaustPosition;
    pressures.insert(pressures.end(), newPressures.begin(), newPressures.end());
    positions.insert(positions.end(), newPositions.begin(), newPositions.end());
    // The fill curve restarts the extents at its first sample, and the exhaust curve only widens
    // them; parsed in the other order, the exhaust samples would drop out of the extents. Fill
    // pressures 10 to 30 followed by exhaust pressures 5 to 25 give 5 to 30.
    if (first) {
        if (m_fillPressure.empty()) {
            m_pressureMin = m_pressureMax = m_positionMin = m_positionMax = 0;
        } else {
            m_pressureMin = m_pressureMax = m_fillPressure[0];
            m_positionMin = m_positionMax = m_fillPosition[0];
        }
    }
    for (size_t i = 0; i < newPressures.size(); ++i) {
        m_pressureMin = std::min(m_pressureMin, newPressures[i]);
        m_pressureMax = std::max(m_pressureMax, newPressures[i]);
        m_positionMin = std::min(m_positionMin, newPositions[i]);
        m_positionMax = std::max(m_positionMax, newPositions[i]);
    }
    return static_cast<int>(newPressures.size());
}

// Must follow both ParseCurve calls, because the joined curves are copied here and do not follow
// later additions. A repeated call rebuilds them instead of appending.
void CDiagGraph::SetTiming(int intervalMs, int pressureUnit)
{
    m_intervalMs = intervalMs;
    m_pressureUnit = pressureUnit;
    // On the time axis the exhaust samples come first and the fill samples continue behind them;
    // the positions below need the same order to stay in step with the pressures.
    m_pressureOverTime = m_exhaustPressure;
    m_pressureOverTime.insert(m_pressureOverTime.end(), m_fillPressure.begin(), m_fillPressure.end());
    m_positionOverTime = m_exhaustPosition;
    m_positionOverTime.insert(m_positionOverTime.end(), m_fillPosition.begin(), m_fillPosition.end());
    m_timeA.clear();
    // Samples are taken as evenly spaced from zero: at 480 ms, sample 1 lies at 0.48 s and sample
    // 25 at 12 s.
    for (size_t i = 0; i < m_pressureOverTime.size(); ++i)
        m_timeA.push_back(static_cast<float>(i) * static_cast<float>(intervalMs) / 1000.0f);
    m_timeB.clear();
    for (size_t i = 0; i < m_positionOverTime.size(); ++i)
        m_timeB.push_back(static_cast<float>(i) * static_cast<float>(intervalMs) / 1000.0f);
}

// Needed before the dialog runs, since OnInitDialog picks its captions by the type; the tag and
// the values are only kept for SaveSignature.
void CDiagGraph::SetRecord(int recordType, const _bstr_t& tag, const RecordValues& values)
{
    m_recordType = recordType;
    m_tag = tag;
    m_values = values;
}

// Counts a full interval for each sample, so the axis ends one interval behind the last point: 200
// samples at 480 ms make 96 s, while the last one lies at 95.52 s.
float CDiagGraph::TotalTime() const
{
    return static_cast<float>(m_fillPressure.size() + m_exhaustPressure.size()) * static_cast<float>(m_intervalMs) /
           1000.0f;
}

LRESULT CDiagGraph::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindowOn(m_hWnd, m_parent);
    // Loaded without LR_SHARED, so the icon belongs to this object and is destroyed in the
    // destructor, after the window has stopped using it.
    m_icon = static_cast<HICON>(::LoadImageW(GuiModule(), MAKEINTRESOURCEW(kMainIcon), IMAGE_ICON, 16, 16, 0));
    if (m_icon)
        ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));

    // Events are connected only when the chart could be attached; the one with id 1 carries a new
    // visible range.
    if (m_chart.Attach(::GetDlgItem(m_hWnd, IDC_DIAGGRAPH_CHART)))
        m_events.Connect(m_chart.GetChart(), [this](DISPID id, const DISPPARAMS& params) {
            if (id == 1)
                OnRangeChanged(params);
        });
    m_chart.SetColor5(kWhite);
    m_chart.SetColor6(kSilver);
    m_chart.SetAxisTitles(m_xTitle, m_yTitle);
    m_chart.SetAxisExtent(0, 100, 0, 100);
    m_chart.SetSeriesColor(0, kDarkRed);
    m_chart.SetSeriesColor(1, kRed);
    m_chart.SetFlag1(1);
    m_chart.SetFlag2(1);
    m_chart.SetFlag4(1);

    if (m_showPoints < 0 || m_showPoints > 2)
        m_showPoints = 0;
    WriteControls();
    Plot();

    // Any other record type keeps the captions of the dialog template.
    if (m_recordType == kRecordPst) {
        ::SetDlgItemTextW(m_hWnd, IDC_DIAGGRAPH_SAVE, L"Save PST Signature to a File");
        ::SetDlgItemTextW(m_hWnd, IDC_DIAGGRAPH_GROUP, L"Tav2Urx - PST GRAPH");
    } else if (m_recordType == kRecordUrx) {
        ::SetDlgItemTextW(m_hWnd, IDC_DIAGGRAPH_SAVE, L"Save URX Event to a File");
        ::SetDlgItemTextW(m_hWnd, IDC_DIAGGRAPH_GROUP, L"Tav2Urx - URX GRAPH");
    }
    return TRUE;
}

// Draws the curves for the current plot type and puts the range back to the full extents, so a
// range typed or zoomed before is lost.
void CDiagGraph::Plot()
{
    // Both series are emptied first, because a curve without samples is skipped below and would
    // otherwise leave the points of the previous plot standing.
    m_chart.SetSeriesData(0, 0, nullptr, nullptr);
    m_chart.SetSeriesData(1, 0, nullptr, nullptr);
    if (IsTimePlot()) {
        if (!m_pressureOverTime.empty())
            m_chart.SetSeriesData(0, static_cast<long>(m_pressureOverTime.size()), m_timeA.data(),
                                  m_pressureOverTime.data());
        if (!m_positionOverTime.empty())
            m_chart.SetSeriesData(1, static_cast<long>(m_positionOverTime.size()), m_timeB.data(),
                                  m_positionOverTime.data());
        m_chart.SetAxisExtent(0, TotalTime(), 0, m_pressureMax);
        m_chart.SetOption9(1, 1);
        m_chart.SetSecondAxisRange(0, 120);
        m_xLow = 0;
        m_xHigh = TotalTime();
        m_yLow = 0;
        m_yHigh = m_positionMax;
    } else {
        if (!m_fillPressure.empty())
            m_chart.SetSeriesData(0, static_cast<long>(m_fillPressure.size()), m_fillPressure.data(),
                                  m_fillPosition.data());
        if (!m_exhaustPressure.empty())
            m_chart.SetSeriesData(1, static_cast<long>(m_exhaustPressure.size()), m_exhaustPressure.data(),
                                  m_exhaustPosition.data());
        m_chart.SetVisibleRange(m_pressureMin, m_pressureMax, m_positionMin, m_positionMax);
        m_xLow = m_pressureMin;
        m_xHigh = m_pressureMax;
        m_yLow = m_positionMin;
        m_yHigh = m_positionMax;
    }
    // Follows the new range members, so that the edits show them; the plot type and the points
    // setting are written back unchanged.
    WriteControls();
    m_chart.SetSeriesColor(0, IsTimePlot() ? kRed : kDarkRed);
    m_chart.SetSeriesColor(1, IsTimePlot() ? kLightBlue : kRed);
    m_chart.SetOption9(1, 1);
    m_chart.Redraw();
    Labels();
}

void CDiagGraph::Labels()
{
    // The first operand has to be a _bstr_t: two plain literals are pointers and cannot be joined
    // with +.
    const _bstr_t pressureTitle = _bstr_t(L"Pressure") + L" - " + GetPressureUnitName(m_pressureUnit);
    const bool time = IsTimePlot();
    ::SetDlgItemTextW(m_hWnd, IDC_DIAGGRAPH_LEGEND1, time ? L"Pressure" : L"Exhaust");
    ::SetDlgItemTextW(m_hWnd, IDC_DIAGGRAPH_LEGEND2, time ? L"Position" : L"Fill");
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_DIAGGRAPH_DARKRED), time ? SW_HIDE : SW_SHOW);
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_DIAGGRAPH_BLUE), time ? SW_SHOW : SW_HIDE);
    if (time) {
        m_chart.SetAxisTitles(L"Time (sec)", pressureTitle);
        m_chart.SetSecondAxisTitle(L"Position (%)");
        m_chart.SetOption17(170);
    } else {
        m_chart.SetAxisTitles(pressureTitle, L"Position (%)");
        m_chart.SetSecondAxisTitle(L"");
        m_chart.SetOption17(0);
    }
}

// Setting the text of an edit does not raise EN_KILLFOCUS, so the range handlers can call this
// without being entered again.
void CDiagGraph::WriteControls()
{
    const struct {
        int id;
        float value;
    } edits[] = {{IDC_DIAGGRAPH_XLOW, m_xLow},
                 {IDC_DIAGGRAPH_XHIGH, m_xHigh},
                 {IDC_DIAGGRAPH_YLOW, m_yLow},
                 {IDC_DIAGGRAPH_YHIGH, m_yHigh}};
    for (const auto& edit : edits)
        ::SetDlgItemTextW(m_hWnd, edit.id, FormatRangeValue(edit.value).c_str());
    const CDataExchange exchange(m_hWnd);
    exchange.SetCheck(IDC_DIAGGRAPH_POINTS, m_showPoints != 0);
    exchange.SetRadio(IDC_DIAGGRAPH_POSPRES, IDC_DIAGGRAPH_TIME, m_plotType == 0 ? 0 : 1);
}

// Reads the edits in order and stops at the first bad one. Edits before it are already stored by
// then, while the points setting and the plot type keep their old values.
bool CDiagGraph::SaveControls()
{
    const struct {
        int id;
        float* value;
    } edits[] = {{IDC_DIAGGRAPH_XLOW, &m_xLow},
                 {IDC_DIAGGRAPH_XHIGH, &m_xHigh},
                 {IDC_DIAGGRAPH_YLOW, &m_yLow},
                 {IDC_DIAGGRAPH_YHIGH, &m_yHigh}};
    const CDataExchange exchange(m_hWnd);
    for (const auto& edit : edits) {
        if (!exchange.GetFloat(edit.id, *edit.value))
            return false;
    }
    m_showPoints = exchange.GetCheck(IDC_DIAGGRAPH_POINTS) ? 1 : 0;
    m_plotType = exchange.GetRadio(IDC_DIAGGRAPH_POSPRES, IDC_DIAGGRAPH_TIME) == 1 ? 1 : 0;
    return true;
}

// Takes over a range that was changed in the chart itself. Arguments in any number but four are
// ignored.
void CDiagGraph::OnRangeChanged(const DISPPARAMS& params)
{
    if (params.cArgs != 4)
        return;
    float values[4] = {};
    // Automation passes arguments in reverse, so rgvarg[3] is the first one, the low end of x, and
    // rgvarg[0] the high end of y.
    for (UINT i = 0; i < 4; ++i) {
        // A copy is converted, which leaves the caller's argument alone. A failed conversion
        // throws before any range member is set, so the range is never half changed.
        _variant_t value(params.rgvarg[3 - i]);
        value.ChangeType(VT_R4);
        values[i] = value.fltVal;
    }
    m_xLow = values[0];
    m_xHigh = values[1];
    m_yLow = values[2];
    m_yHigh = values[3];
    // Only the edits are updated; the chart already shows this range.
    WriteControls();
}

LRESULT CDiagGraph::OnXRangeEdited(WORD, WORD, HWND, BOOL&)
{
    OnRangeEdited(m_xLow, m_xHigh);
    return 0;
}

LRESULT CDiagGraph::OnYRangeEdited(WORD, WORD, HWND, BOOL&)
{
    OnRangeEdited(m_yLow, m_yHigh);
    return 0;
}

// Both parameters refer to range members, so SaveControls changes what they hold; passed by value,
// the check would compare the old range.
void CDiagGraph::OnRangeEdited(float& low, const float& high)
{
    // The chart is set also when an edit held no number, with the members as they stand.
    SaveControls();
    // Covers a reversed range too: low 50 with high 20 moves low to 19.9. The high end stays as
    // typed, whichever edit was left.
    if (high - low < kMinimumSpan) {
        low = high - kMinimumSpan;
        WriteControls();
    }
    m_chart.SetVisibleRange(m_xLow, m_xHigh, m_yLow, m_yHigh);
}

// Nothing changes while a range edit holds no number, because the check box is read only after all
// edits.
LRESULT CDiagGraph::OnShowPoints(WORD, WORD, HWND, BOOL&)
{
    if (!SaveControls())
        return 0;
    for (long series = 0; series < 4; ++series)
        m_chart.ShowSeriesPoints(series, m_showPoints);
    m_chart.Redraw();
    return 0;
}

// SaveControls has to come first, since Labels and Plot both go by the plot type it stores. If an
// edit holds no number the type stays as it was, and Plot writes that type and a valid range back
// into the controls.
LRESULT CDiagGraph::OnPlotType(WORD, WORD, HWND, BOOL&)
{
    SaveControls();
    Labels();
    Plot();
    return 0;
}

// Each key pressed here is also released, or the system would go on treating it as held down after
// the capture.
LRESULT CDiagGraph::OnCapture(WORD, WORD, HWND, BOOL&)
{
    // The system copies the active window to the clipboard on Alt+Print Screen.
    ::keybd_event(VK_MENU, 0, 0, 0);
    ::keybd_event(VK_CONTROL, 0, 0, 0);
    ::keybd_event(VK_SNAPSHOT, 0, 0, 0);
    ::keybd_event(VK_SNAPSHOT, 0, KEYEVENTF_KEYUP, 0);
    ::keybd_event(VK_MENU, 0, KEYEVENTF_KEYUP, 0);
    ::keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
    return 0;
}

LRESULT CDiagGraph::OnClose(WORD, WORD, HWND, BOOL&)
{
    // Disconnected before the dialog ends, so that no chart event reaches the handler while the
    // windows are being torn down.
    m_events.Disconnect();
    EndDialog(1);
    return 0;
}

LRESULT CDiagGraph::OnSaveSignature(WORD, WORD, HWND, BOOL&)
{
    RunFileOperation(m_hWnd, [this] { SaveSignature(); });
    return 0;
}

// Adds the record to a file the user chooses; a nonzero choice result means there is no file to
// write, and nothing happens.
void CDiagGraph::SaveSignature()
{
    CVelkUrxDataFileSvr server;
    if (server.ChooseFile(true, m_hWnd, m_tag, m_recordType) != 0)
        return;
    // True means the file is still empty and gets its identification first. A file with content
    // must already carry it before a record is added.
    if (server.OpenFile(CVelkUrxDataFileSvr::OpenMode::Save)) {
        server.WriteFileId();
    } else if (!server.CheckFileId()) {
        ShowDiagnosticsError(m_hWnd, kFileIncompatibleText);
        return;
    }
    // The four curves have the same type, so the compiler would not notice a swap: exhaust before
    // fill, and position before pressure. A failed write is reported and the file is closed all
    // the same.
    if (server.WriteRecord(m_recordType, m_tag, m_values, m_exhaustPosition, m_exhaustPressure, m_fillPosition,
                           m_fillPressure) != 0)
        ShowDiagnosticsError(m_hWnd, kRecordNotWrittenText);
    server.Close();
}
