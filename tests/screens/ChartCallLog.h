#pragma once
// What a dialog's hosted chart (the stand-in) was asked to do since the last look: its call log,
// read and cleared, so that each look shows only the calls since the one before.
#include <windows.h>
#include <comdef.h>

#include <string>

#include "gui/screens/resources/CDiagGraphResource.h"
#include "platform/com/ComPtr.h"
#include "platform/activex/AxHostWindow.h"
#include "tests/support/Texts.h"

namespace testgui {

inline std::wstring ChartLog(HWND dialog)
{
    CComPtr<IUnknown> control;
    AxHostGetControl(GetDlgItem(dialog, IDC_DIAGGRAPH_CHART), control.put());
    CComPtr<IDispatch> chart;
    if (!control || FAILED(control->QueryInterface(IID_IDispatch, chart.put_void())))
        return L"(no chart)";
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    _variant_t log;
    chart->Invoke(100, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &log, nullptr, nullptr);
    _variant_t clear;
    chart->Invoke(101, IID_NULL, 0, DISPATCH_METHOD, &none, &clear, nullptr, nullptr);
    return log.vt == VT_BSTR ? testsupport::Text(log.bstrVal) : L"";
}

} // namespace testgui
