#include "gui/screens/ItemReading.h"

#include <comdef.h>

#include "gui/framework/IUIController.h"

namespace {

_variant_t ReadAs(IUIController* controller, const wchar_t* tag, VARTYPE type)
{
    _variant_t value = controller->GetValue(tag);
    value.ChangeType(type);
    return value;
}

} // namespace

_bstr_t ReadItemText(IUIController* controller, const wchar_t* tag)
{
    const _variant_t value = ReadAs(controller, tag, VT_BSTR);
    return value.bstrVal ? _bstr_t(value.bstrVal) : _bstr_t(L"");
}

long ReadItemInteger(IUIController* controller, const wchar_t* tag) { return ReadAs(controller, tag, VT_I4).lVal; }

float ReadItemFloat(IUIController* controller, const wchar_t* tag) { return ReadAs(controller, tag, VT_R4).fltVal; }
