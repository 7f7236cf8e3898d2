#pragma once
// The chart control, reached only through IDispatch. Every operation is one Invoke by DISPID;
// without a chart (it could not be created or attached, for instance when it is not installed)
// the operations do nothing.
#include <windows.h>
#include <oaidl.h>
#include <comutil.h>

#include <vector>

#include "platform/com/ComPtr.h"

class CGraphCtrl {
public:
    static constexpr const wchar_t* kChartClass = L"{3D0FE67D-BAFB-11D4-A997-00A0CC6495D6}";

    // A host window of the chart over rect in parent; true when the chart's dispatch is held.
    bool Create(HWND parent, const RECT& rect, const wchar_t* title, DWORD style);
    // The chart a dialog template hosts in the host window.
    bool Attach(HWND host);
    bool HasChart() const { return m_chart.get() != nullptr; }
    IDispatch* GetChart() const { return m_chart.get(); }
    HWND GetHostWindow() const { return m_host; }

    void SetFlag1(long value) { Put(1, value); }
    void SetFlag2(long value) { Put(2, value); }
    void SetFlag4(long value) { Put(4, value); }
    void SetColor5(COLORREF color) { Put(5, static_cast<long>(color)); }
    void SetColor6(COLORREF color) { Put(6, static_cast<long>(color)); }
    void SetAxisExtent(float xFrom, float xTo, float yFrom, float yTo);
    void SetVisibleRange(float xFrom, float xTo, float yFrom, float yTo);
    void SetOption9(long first, long second);
    // count floats from each of x and y; no arrays with a count of 0 clears the series.
    void SetSeriesData(long series, long count, const float* x, const float* y);
    void SetSeriesColor(long series, COLORREF color);
    void SetAxisTitles(const _bstr_t& x, const _bstr_t& y);
    void Redraw();
    void SetSecondAxisRange(float from, float to);
    void SetOption17(short value);
    void ShowSeriesPoints(long series, long on);
    void SetSecondAxisTitle(const _bstr_t& title);

private:
    void Put(DISPID id, long value);
    // args in call order; the result of the call is not used.
    void Call(DISPID id, std::vector<_variant_t> args);

    CComPtr<IDispatch> m_chart;
    HWND m_host = nullptr;
};
