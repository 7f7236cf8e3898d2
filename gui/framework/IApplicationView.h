#pragma once
// A view of a control, as the controller, the navigation area and the edit model reach it.
#include <windows.h>
#include <comutil.h>

class IUIController;
class IFdtControl;

class IApplicationView {
public:
    virtual ~IApplicationView() = default;
    virtual HWND GetHwnd() = 0;
    virtual bool IsActive() = 0;
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    virtual void ApplyViewSetting(const _bstr_t& xml) = 0;
    virtual void SetController(IUIController* controller) = 0;
    virtual void AddTooltip(HWND control, const _bstr_t& text) = 0;
    virtual void RemoveTooltip(HWND control) = 0;
    // Kept for the slot order; no view implements it and nothing calls it.
    virtual void Reserved(long) = 0;
    virtual void SetControlValidity(IFdtControl* control, bool valid) = 0;
    virtual void ShowValidationErrors(unsigned first, unsigned last) = 0;
    virtual bool ValidateControls(long controlId) = 0;
    virtual void ResetValidation() = 0;
    virtual long GetStatusLevel() = 0;
    virtual void OnNotify(long code, const _bstr_t& data) = 0;
    virtual void RefreshControls(unsigned first, unsigned last) = 0;
    virtual void RefreshControlByTag(const _bstr_t& tag) = 0;
    virtual void Refresh(long controlId) = 0;
    virtual void UpdateAccess() = 0;
    virtual void OnInitView() = 0;
    virtual void ScrollTo(POINT position) = 0;
    virtual void UpdateViewState(bool apply) = 0;
};
