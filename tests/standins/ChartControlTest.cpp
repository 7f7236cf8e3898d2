// The chart control stand-in, created through its registration and hosted in the frame's
// container: its dispatch members by DISPID with their argument types, its call log, its drawing
// and its range event on the default source interface.
#include <gtest/gtest.h>

#include <comdef.h>

#include <string>
#include <vector>

#include "ChartControl.h"
#include "ControlContainer.h"
#include "TestSupport.h"
#include "platform/com/DispEventSink.h"

namespace {

class ChartControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_container.Open(500, 320));
        ASSERT_HRESULT_SUCCEEDED(m_container.CreateControl(L"ChartControl.Chart.1"));
        ASSERT_HRESULT_SUCCEEDED(m_container.Activate());
        ASSERT_HRESULT_SUCCEEDED(m_container.Control()->QueryInterface(IID_IDispatch, m_chart.put_void()));
    }
    void TearDown() override { m_container.Close(); }

    // One call with the arguments in order; DISPIDs 1 to 6 are property puts.
    HRESULT Call(DISPID id, std::vector<_variant_t> args, VARIANT* result = nullptr)
    {
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPID put = DISPID_PROPERTYPUT;
        const bool isPut = id >= 1 && id <= 6;
        DISPPARAMS params = {reversed.data(), isPut ? &put : nullptr, static_cast<UINT>(reversed.size()),
                             isPut ? 1u : 0u};
        WORD flags = isPut ? DISPATCH_PROPERTYPUT : (id == 100 ? DISPATCH_PROPERTYGET : DISPATCH_METHOD);
        return m_chart->Invoke(id, IID_NULL, 0, flags, &params, result, nullptr, nullptr);
    }
    static _variant_t Floats(float* values)
    {
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = VT_BYREF | VT_R4;
        V_R4REF(&v) = values;
        _variant_t wrapped;
        wrapped.Attach(v);
        return wrapped;
    }
    std::wstring Log()
    {
        _variant_t log;
        EXPECT_HRESULT_SUCCEEDED(Call(100, {}, &log));
        return log.vt == VT_BSTR ? std::wstring(log.bstrVal, SysStringLen(log.bstrVal)) : L"";
    }
    void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    testsupport::ComApartment m_apartment;
    frame::CControlContainer m_container;
    CComPtr<IDispatch> m_chart;
};

TEST_F(ChartControl, EveryCallIsLoggedWithItsArgumentsAndTheSeriesAreDrawn)
{
    float x0[] = {0, 20, 40, 60, 80, 100}, y0[] = {0, 30, 45, 70, 90, 100};
    float x1[] = {0, 25, 50, 75, 100}, y1[] = {100, 60, 40, 20, 5};
    ASSERT_HRESULT_SUCCEEDED(Call(1, {_variant_t(1L)}));
    ASSERT_HRESULT_SUCCEEDED(Call(2, {_variant_t(1L)}));
    ASSERT_HRESULT_SUCCEEDED(Call(4, {_variant_t(1L)}));
    ASSERT_HRESULT_SUCCEEDED(Call(5, {_variant_t(static_cast<long>(RGB(255, 255, 255)))}));
    ASSERT_HRESULT_SUCCEEDED(Call(6, {_variant_t(static_cast<long>(RGB(192, 192, 192)))}));
    ASSERT_HRESULT_SUCCEEDED(Call(7, {_variant_t(0.0f), _variant_t(100.0f), _variant_t(0.0f), _variant_t(100.0f)}));
    ASSERT_HRESULT_SUCCEEDED(Call(12, {_variant_t(L"Pressure - psi"), _variant_t(L"Position (%)")}));
    ASSERT_HRESULT_SUCCEEDED(Call(10, {_variant_t(0L), _variant_t(6L), Floats(x0), Floats(y0)}));
    ASSERT_HRESULT_SUCCEEDED(Call(10, {_variant_t(1L), _variant_t(5L), Floats(x1), Floats(y1)}));
    ASSERT_HRESULT_SUCCEEDED(Call(11, {_variant_t(0L), _variant_t(static_cast<long>(RGB(128, 0, 0)))}));
    ASSERT_HRESULT_SUCCEEDED(Call(11, {_variant_t(1L), _variant_t(static_cast<long>(RGB(0, 0, 255)))}));
    ASSERT_HRESULT_SUCCEEDED(Call(16, {_variant_t(0.0f), _variant_t(120.0f)}));
    ASSERT_HRESULT_SUCCEEDED(Call(19, {_variant_t(L"Second")}));
    ASSERT_HRESULT_SUCCEEDED(Call(17, {_variant_t(static_cast<short>(170))}));
    ASSERT_HRESULT_SUCCEEDED(Call(18, {_variant_t(1L), _variant_t(1L)}));
    ASSERT_HRESULT_SUCCEEDED(Call(9, {_variant_t(1L), _variant_t(1L)}));
    ASSERT_HRESULT_SUCCEEDED(Call(13, {}));
    EXPECT_EQ(L"Gridlines(1)\nAxes(1)\nFrame(1)\nPlotColor(16777215)\nBackColor(12632256)\n"
              L"SetAxisExtent(0, 100, 0, 100)\nSetAxisTitles(\"Pressure - psi\", \"Position (%)\")\n"
              L"SetSeriesData(0, 6, [0 0; 20 30; 40 45; 60 70; 80 90; 100 100])\n"
              L"SetSeriesData(1, 5, [0 100; 25 60; 50 40; 75 20; 100 5])\n"
              L"SetSeriesColor(0, 128)\nSetSeriesColor(1, 16711680)\nSetSecondAxisRange(0, 120)\n"
              L"SetSecondAxisTitle(\"Second\")\nSetSecondAxisSeries(170)\nShowSeriesPoints(1, 1)\nSetTicks(1, 1)\n"
              L"Redraw()\n",
              Log());
    Pump();
    UpdateWindow(m_container.ControlWindow());
    EXPECT_TRUE(m_container.SaveScreenshot(testsupport::BuildPath(L"standins-chart.png")));
    // The drawing holds the series' colours.
    HDC dc = GetDC(m_container.Window());
    int dark = 0, blue = 0;
    for (int x = 0; x < 500; x += 2)
        for (int y = 0; y < 320; y += 2) {
            COLORREF c = GetPixel(dc, x, y);
            dark += c == RGB(128, 0, 0);
            blue += c == RGB(0, 0, 255);
        }
    ReleaseDC(m_container.Window(), dc);
    EXPECT_GT(dark, 20);
    EXPECT_GT(blue, 20);
    ASSERT_HRESULT_SUCCEEDED(Call(101, {}));
    EXPECT_EQ(L"", Log());
}

TEST_F(ChartControl, CallsOfTheWrongShapeAreRefused)
{
    float x[] = {1};
    EXPECT_EQ(DISP_E_BADPARAMCOUNT, Call(7, {_variant_t(0.0f)}));
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Call(14, {}));
    EXPECT_EQ(DISP_E_TYPEMISMATCH, Call(10, {_variant_t(0L), _variant_t(1L), _variant_t(1.0f), Floats(x)}));
    EXPECT_EQ(E_INVALIDARG, Call(10, {_variant_t(99L), _variant_t(1L), Floats(x), Floats(x)}));
    // Numbers where a text is expected are converted, as dispatch does.
    EXPECT_HRESULT_SUCCEEDED(Call(12, {_variant_t(1L), _variant_t(2.5f)}));
    // A property put without its named argument.
    _variant_t on(1L);
    DISPPARAMS params = {&on, nullptr, 1, 0};
    EXPECT_EQ(DISP_E_NONAMEDARGS,
              m_chart->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr));
}

TEST_F(ChartControl, ARangeChangeReachesTheSinkOfTheDefaultSourceInterface)
{
    std::vector<std::vector<float>> events;
    CDispEventSink sink;
    ASSERT_HRESULT_SUCCEEDED(sink.Connect(m_container.Control(), [&](DISPID id, const DISPPARAMS& params) {
        ASSERT_EQ(1, id);
        std::vector<float> values;
        for (UINT i = params.cArgs; i > 0; --i) {
            _variant_t value(params.rgvarg[i - 1]);
            value.ChangeType(VT_R4);
            values.push_back(value.fltVal);
        }
        events.push_back(values);
    }));
    ASSERT_HRESULT_SUCCEEDED(Call(102, {_variant_t(1.0f), _variant_t(2.5f), _variant_t(-3.0f), _variant_t(4.0f)}));
    // Setting the range from outside is no change by the user: no event.
    ASSERT_HRESULT_SUCCEEDED(Call(8, {_variant_t(0.0f), _variant_t(1.0f), _variant_t(0.0f), _variant_t(1.0f)}));
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ((std::vector<float>{1.0f, 2.5f, -3.0f, 4.0f}), events[0]);
    // A zoom with the mouse: dragging a rectangle over the plot.
    HWND chart = m_container.ControlWindow();
    SendMessageW(chart, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 50));
    SendMessageW(chart, WM_LBUTTONUP, 0, MAKELPARAM(300, 200));
    ASSERT_EQ(2u, events.size());
    EXPECT_LT(events[1][0], events[1][1]);
    EXPECT_LT(events[1][2], events[1][3]);
    sink.Disconnect();
    ASSERT_HRESULT_SUCCEEDED(Call(102, {_variant_t(0.0f), _variant_t(1.0f), _variant_t(0.0f), _variant_t(1.0f)}));
    EXPECT_EQ(2u, events.size());
}

} // namespace
