#pragma once
// What the framework asks of a control's edit model, the object that knows the device.
#include <comutil.h>
#include <comdef.h>
#include <oaidl.h>

#include "Fdt100.h"
#include "gui/framework/IInternalUpdateUI.h"

class IUIController;
class ITextResource;
class CUIEventBase;

class IUIEditModel : public IInternalUpdateUI {
public:
    virtual void Init(IUIController* controller, ITextResource* texts, IDtm* dtm, const _bstr_t& invokeId) = 0;
    virtual void InitUI() = 0;
    virtual void Detach() = 0;
    virtual bool HandleEvent(CUIEventBase* event) = 0;
    virtual void ShowHelp(int viewId, int helpContextId) = 0;
    virtual void SetFunctionCall(const _bstr_t& functionCall) = 0;
    virtual void SetUserLevel(const _bstr_t& level) = 0;
    virtual _variant_t GetValue(const _bstr_t& tag) = 0;
    virtual void SetValue(const _bstr_t& tag, const VARIANT& value) = 0;
};
