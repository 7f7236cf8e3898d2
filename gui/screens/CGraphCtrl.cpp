/*
 * Hosts the chart in an ActiveX host window and turns typed calls into late-bound Invoke calls.
 * Create makes the host window and passes it to Attach, which obtains the IDispatch that the other
 * operations use. Property writes go through Put and method calls through Call, so the argument
 * rules of IDispatch are kept in those two places.
 */
#include "gui/screens/CGraphCtrl.h"

#include "platform/activex/AxHostWindow.h"

namespace {

// Wraps a pointer to the first float, without copying the array or recording its length; the count
// travels as a separate argument. The array must stay alive until Invoke returns. Clearing a
// by-reference variant does not free its target, so the caller keeps ownership.
_variant_t FloatArray(const float* values)
{
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BYREF | VT_R4;
    V_R4REF(&v) = const_cast<float*>(values);
    _variant_t wrapped;
    wrapped.Attach(v);
    return wrapped;
}

} // namespace

bool CGraphCtrl::Create(HWND parent, const RECT& rect, const wchar_t* title, DWORD style)
{
    (void)title;  // the host window's text names the control it creates
    // Dropped first, so that a failed creation does not leave the previous chart in use.
    m_chart.Release();
    m_host = ::CreateWindowExW(0, kAxHostWindowClass, kChartClass, style, rect.left, rect.top,
                               rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                               reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
    return m_host && Attach(m_host);
}

// The host handle is kept even when no control is found in it, so GetHostWindow can return a
// window while HasChart is false.
bool CGraphCtrl::Attach(HWND host)
{
    m_chart.Release();
    m_host = host;
    CComPtr<IUnknown> control;
    if (!host || FAILED(AxHostGetControl(host, control.put())) || !control)
        return false;
    return SUCCEEDED(control->QueryInterface(IID_IDispatch, m_chart.put_void())) && m_chart;
}

void CGraphCtrl::Put(DISPID id, long value)
{
    if (!m_chart)
        return;
    _variant_t arg(value);
    // IDispatch requires the new value of a property put to be a named argument with this id.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {&arg, &named, 1, 1};
    m_chart->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
}

void CGraphCtrl::Call(DISPID id, std::vector<_variant_t> args)
{
    if (!m_chart)
        return;
    // IDispatch expects the last argument first: for SetAxisExtent, element 0 is yTo and element 3
    // is xFrom. The elements are shallow copies whose contents still belong to args, so they must
    // not be cleared here.
    std::vector<VARIANT> reversed;
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        reversed.push_back(*it);
    DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    _variant_t result;
    m_chart->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
}

void CGraphCtrl::SetAxisExtent(float xFrom, float xTo, float yFrom, float yTo)
{
    Call(7, {_variant_t(xFrom), _variant_t(xTo), _variant_t(yFrom), _variant_t(yTo)});
}

void CGraphCtrl::SetVisibleRange(float xFrom, float xTo, float yFrom, float yTo)
{
    Call(8, {_variant_t(xFrom), _variant_t(xTo), _variant_t(yFrom), _variant_t(yTo)});
}

void CGraphCtrl::SetOption9(long first, long second) { Call(9, {_variant_t(first), _variant_t(second)}); }

// A count of zero or less, or a missing array, is sent as count 0 with null pointers, so the chart
// never gets a count without data.
void CGraphCtrl::SetSeriesData(long series, long count, const float* x, const float* y)
{
    if (count > 0 && x && y)
        Call(10, {_variant_t(series), _variant_t(count), FloatArray(x), FloatArray(y)});
    else
        Call(10, {_variant_t(series), _variant_t(0L), FloatArray(nullptr), FloatArray(nullptr)});
}

void CGraphCtrl::SetSeriesColor(long series, COLORREF color)
{
    Call(11, {_variant_t(series), _variant_t(static_cast<long>(color))});
}

void CGraphCtrl::SetAxisTitles(const _bstr_t& x, const _bstr_t& y) { Call(12, {_variant_t(x), _variant_t(y)}); }

void CGraphCtrl::Redraw() { Call(13, {}); }

void CGraphCtrl::SetSecondAxisRange(float from, float to) { Call(16, {_variant_t(from), _variant_t(to)}); }

void CGraphCtrl::SetOption17(short value) { Call(17, {_variant_t(value)}); }

void CGraphCtrl::ShowSeriesPoints(long series, long on) { Call(18, {_variant_t(series), _variant_t(on)}); }

void CGraphCtrl::SetSecondAxisTitle(const _bstr_t& title) { Call(19, {_variant_t(title)}); }
