#pragma once
// The modal diagnostics graph: the signature of the device's last PST or URX event as two
// curves, position against pressure or position and pressure against time, drawn by the hosted
// chart control, with the visible range, the points, saving into a ".dgn" file and the clipboard.
#include <windows.h>
#include <comutil.h>

#include <array>
#include <vector>

#include "gui/screens/CGraphCtrl.h"
#include "gui/screens/resources/CDiagGraphResource.h"
#include "platform/com/DispEventSink.h"
#include "platform/win/DialogImplSafe.h"
#include "platform/win/MessageMap.h"

class CDiagGraph : public CDialogImplSafe<CDiagGraph> {
public:
    enum { IDD = IDD_DIAGGRAPH };
    static constexpr int kRecordPst = 0;
    static constexpr int kRecordUrx = 1;
    using RecordValues = std::array<int, 16>;

    explicit CDiagGraph(HWND parent) : m_parent(parent) {}
    ~CDiagGraph() override;

    // The points of a curve text of "@pressure@position" pairs: first the fill curve, then the
    // exhaust curve. Only complete pairs count; a piece that is not a number throws.
    int ParseCurve(bool first, const _bstr_t& text);
    void SetTiming(int intervalMs, int pressureUnit);
    void SetRecord(int recordType, const _bstr_t& tag, const RecordValues& values);
    // The modal run over the parent given at construction.
    INT_PTR Run(HINSTANCE module) { return DoModal(m_parent, module); }

    size_t FillPoints() const { return m_fillPressure.size(); }
    size_t ExhaustPoints() const { return m_exhaustPressure.size(); }

    BEGIN_MSG_MAP(CDiagGraph)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_HANDLER(IDC_DIAGGRAPH_XLOW, EN_KILLFOCUS, OnXRangeEdited)
        COMMAND_HANDLER(IDC_DIAGGRAPH_XHIGH, EN_KILLFOCUS, OnXRangeEdited)
        COMMAND_HANDLER(IDC_DIAGGRAPH_YLOW, EN_KILLFOCUS, OnYRangeEdited)
        COMMAND_HANDLER(IDC_DIAGGRAPH_YHIGH, EN_KILLFOCUS, OnYRangeEdited)
        COMMAND_HANDLER(IDC_DIAGGRAPH_POINTS, BN_CLICKED, OnShowPoints)
        COMMAND_HANDLER(IDC_DIAGGRAPH_POSPRES, BN_CLICKED, OnPlotType)
        COMMAND_HANDLER(IDC_DIAGGRAPH_TIME, BN_CLICKED, OnPlotType)
        COMMAND_ID_HANDLER(IDC_DIAGGRAPH_CAPTURE, OnCapture)
        COMMAND_ID_HANDLER(IDC_DIAGGRAPH_CLOSE, OnClose)
        COMMAND_ID_HANDLER(IDCANCEL, OnClose)
        COMMAND_ID_HANDLER(IDC_DIAGGRAPH_SAVE, OnSaveSignature)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnXRangeEdited(WORD, WORD, HWND, BOOL&);
    LRESULT OnYRangeEdited(WORD, WORD, HWND, BOOL&);
    LRESULT OnShowPoints(WORD, WORD, HWND, BOOL&);
    LRESULT OnPlotType(WORD, WORD, HWND, BOOL&);
    LRESULT OnCapture(WORD, WORD, HWND, BOOL&);
    LRESULT OnClose(WORD, WORD, HWND, BOOL&);
    LRESULT OnSaveSignature(WORD, WORD, HWND, BOOL&);
    void OnRangeChanged(const DISPPARAMS& params);
    // One range edit left: the span kept at its minimum by moving low.
    void OnRangeEdited(float& low, const float& high);

    void Plot();
    void Labels();
    // The members into the controls, and back (false at the first edit that holds no number,
    // which then has the focus).
    void WriteControls();
    bool SaveControls();
    bool IsTimePlot() const { return m_plotType != 0; }
    float TotalTime() const;
    void SaveSignature();

    float m_xHigh = 100, m_xLow = 0, m_yHigh = 100, m_yLow = 0;
    int m_plotType = 0;
    int m_showPoints = 0;
    int m_intervalMs = 480;
    int m_pressureUnit = 6;
    CGraphCtrl m_chart;
    CDispEventSink m_events;
    float m_pressureMin = 199, m_pressureMax = -199, m_positionMin = 199, m_positionMax = -199;
    _bstr_t m_xTitle, m_yTitle;
    HWND m_parent;
    HICON m_icon = nullptr;
    std::vector<float> m_fillPressure, m_fillPosition, m_exhaustPressure, m_exhaustPosition;
    std::vector<float> m_timeA, m_timeB, m_pressureOverTime, m_positionOverTime;
    int m_recordType = 0;
    _bstr_t m_tag;
    RecordValues m_values = {};
};
