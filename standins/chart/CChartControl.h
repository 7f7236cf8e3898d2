#pragma once
// Stand-in of the outside chart control: a windowed ActiveX control that draws the series it is
// given on two axes (titles, colours, points, a second axis on the right), logs every call of its
// dispatch interface in order, and raises RangeChanged when its visible range changes by a zoom
// (dragging a rectangle with the left button; the right button shows the whole extent again) or
// by ChangeRange, which tests call as a user's zoom.
#include <windows.h>
#include <ocidl.h>

#include <array>
#include <string>
#include <vector>

#include "CChartConnectionPoint.h"
#include "ChartControl.h"
#include "ChartControlResource.h"
#include "platform/com/ComCoClass.h"
#include "platform/com/ComPtr.h"
#include "platform/activex/CompositeControl.h"
#include "platform/win/MessageMap.h"

class CChartControl : public CComObjectRootEx<CComSingleThreadModel>,
                      public CComCoClass<CChartControl, &CLSID_ChartControl>,
                      public CCompositeControlBase,
                      public IDispatch,
                      public IConnectionPointContainer {
public:
    enum { IDD = IDD_CHART };
    static constexpr size_t kSeriesCount = 8;

    CChartControl();

    DECLARE_REGISTRY_RESOURCEID(IDR_CHART)

    BEGIN_COM_MAP(CChartControl)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY_IID(DIID__DChart, IDispatch)
        COM_INTERFACE_ENTRY(IConnectionPointContainer)
        COMPOSITE_CONTROL_INTERFACES()
    END_COM_MAP()

    IUnknown* GetControllingIdentity() override { return GetUnknown(); }

    // IDispatch: no type information is handed out; members are found by DISPID.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT* argError) override;
    // IProvideClassInfo2: the events' interface.
    HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override;
    // IConnectionPointContainer: the one point of RangeChanged.
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    BEGIN_MSG_MAP(CChartControl)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnButtonDown)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnButtonUp)
        MESSAGE_HANDLER(WM_RBUTTONUP, OnRightButtonUp)
    END_MSG_MAP()

private:
    struct Range {
        float xFrom = 0, xTo = 100, yFrom = 0, yTo = 100;
    };
    struct Series {
        std::vector<float> x, y;
        COLORREF color = RGB(0, 0, 0);
        bool points = false;
    };

    HRESULT Call(DISPID id, WORD flags, const std::vector<VARIANT*>& args, VARIANT* result, UINT* argError);
    void SetRange(const Range& range, bool fire);
    void Fire(const Range& range);
    void Repaint();
    void Draw(HDC dc, const RECT& bounds);
    RECT PlotRect(const RECT& client) const;

    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnRightButtonUp(UINT, WPARAM, LPARAM, BOOL&);

    std::wstring m_log;
    CChartConnectionPoint m_rangeEvents;
    bool m_gridlines = false, m_axes = false, m_frame = false;
    COLORREF m_plotColor = RGB(255, 255, 255), m_backColor = RGB(192, 192, 192);
    Range m_extent, m_visible;
    float m_secondFrom = 0, m_secondTo = 0;
    // Bit n: series n is drawn against the second axis.
    unsigned short m_secondAxisSeries = 0;
    std::wstring m_xTitle, m_yTitle, m_secondTitle;
    std::array<Series, kSeriesCount> m_series;
    POINT m_dragStart = {0, 0};
    bool m_dragging = false;
};
