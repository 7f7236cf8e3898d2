#pragma once
// The mediator of one control's user interface (see IUIController).
#include <windows.h>

#include <map>

#include "gui/framework/IInternalUpdateUI.h"
#include "gui/framework/IUIController.h"
#include "gui/framework/IUIEditModel.h"

class CSplitterWindow;
class ITextResource;

// Process-wide: whether the friction limits of the PST settings are consistent.
bool AreFrictionLimitsValid();
void SetFrictionLimitsValid(bool valid);

// The device's operating mode as one bit.
enum ModeBit : int {
    kModeSetup = 1,
    kModeManual = 2,
    kModeNormal = 4,
    kModeLowPower = 8,
    kModeFailSafe = 16,
    kModeFatal = 32,
    kModeFailHigh = 64,
    kModeMarginalPower = 128,
    kModeDisconnected = 256,
    kModeAny = 512,
};

class CUIController : public IUIController {
public:
    CUIController();
    ~CUIController() override;
    CUIController(const CUIController&) = delete;
    CUIController& operator=(const CUIController&) = delete;

    bool HandleEvent(CUIEventBase* event) override;
    void RefreshViewControlByTag(int viewId, const _bstr_t& tag) override;
    void RefreshView(int viewId, int controlId) override;
    void ValidateAllViews(int controlId) override;
    void ResetValidation() override;
    void ActivateView(int viewId) override;
    void ApplyViewSetting(int viewId, const _bstr_t& xml) override;
    void LoadLayout(const _bstr_t& xml) override;
    bool RegisterView(int viewId, IApplicationView* view) override;
    HWND GetParentWindow() override;
    void DestroyAllViews() override;
    int GetActiveViewId() override { return m_activeViewId; }
    IIdentificationArea* GetIdentificationArea() override { return m_identificationArea; }
    IActionArea* GetActionArea() override { return m_actionArea; }
    IStatusArea* GetStatusArea() override { return m_statusArea; }
    IToolbarArea* GetToolbarArea() override { return m_toolbarArea; }
    INavigationArea* GetNavigationArea() override { return m_navigationArea; }
    IApplicationView* GetView(int viewId) override;
    void HideActionArea(bool hide) override;
    void HideToolbar(bool hide) override;
    void HideNavigation(bool hide) override;
    bool IsNavigationHidden() override;
    bool IsRegistered() override { return m_registered; }
    bool IsPrivateDialogEnabled() override;
    void SetPrivateDialogEnabled(bool enabled) override { m_privateDialogEnabled = enabled; }
    bool SetNavigationWidthDivisor(int divisor) override;
    void ShowHelp(int viewId, int helpContextId) override;
    void SetUserLevel(const _bstr_t& level) override;
    _bstr_t GetUserLevel() override { return m_userLevel; }
    bool IsEditAllowed() override;
    void RefreshAccess() override;
    _variant_t GetValue(const _bstr_t& tag) override;
    void SetValue(const _bstr_t& tag, const VARIANT& value) override;
    void SetPendingOperation(bool busy, int viewId, int code) override;
    bool IsOperationPending() override { return m_pendingBusy; }
    int GetPendingOperationViewId() override { return m_pendingViewId; }
    int GetPendingOperationCode() override { return m_pendingCode; }
    bool IsDeviceOnline() override;
    int GetCurrentMode() override;
    _bstr_t GetModeText() override;
    HBRUSH GetBackgroundBrush() override { return m_backgroundBrush; }

    // Every notification of the DTM, on the control's thread.
    void UpdateUI(long code, const _bstr_t& text);
    // The control's window is going: every view goes with it.
    void Teardown();
    IApplicationView* FindViewByHwnd(HWND window);

    // The control's parts. Areas that take notifications are given with both faces.
    void SetTabRingKey(const void* key) { m_tabRingKey = key; }
    void SetSplitter(CSplitterWindow* splitter) { m_splitter = splitter; }
    void SetActionArea(IActionArea* area, IInternalUpdateUI* updates, IWindowVisibility* visibility, HWND window);
    void SetIdentificationArea(IIdentificationArea* area, IInternalUpdateUI* updates);
    void SetStatusArea(IStatusArea* area, IInternalUpdateUI* updates);
    void SetToolbarArea(IToolbarArea* area, IInternalUpdateUI* updates, IWindowVisibility* visibility);
    void SetNavigationArea(INavigationArea* area) { m_navigationArea = area; }
    void SetEditModel(IUIEditModel* editModel) { m_editModel = editModel; }
    void SetRegistered(bool registered) { m_registered = registered; }
    void SetTextResource(ITextResource* texts) { m_textResource = texts; }
    int GetSplitterPosition() const { return m_splitterPosition; }
    bool GetRecordedPrivateDialogFlag() const { return m_privateDialogEnabled; }

private:
    // Items "15000" and "20000": true unless they read as false.
    bool ReadFlagItem(const wchar_t* tag);
    void PostLayout();

    const void* m_tabRingKey = nullptr;
    int m_splitterPosition = -1;
    std::map<int, IApplicationView*> m_views;
    CSplitterWindow* m_splitter = nullptr;
    IActionArea* m_actionArea = nullptr;
    IInternalUpdateUI* m_actionUpdates = nullptr;
    IWindowVisibility* m_actionVisibility = nullptr;
    HWND m_actionWindow = nullptr;
    IIdentificationArea* m_identificationArea = nullptr;
    IInternalUpdateUI* m_identificationUpdates = nullptr;
    IStatusArea* m_statusArea = nullptr;
    IInternalUpdateUI* m_statusUpdates = nullptr;
    INavigationArea* m_navigationArea = nullptr;
    IToolbarArea* m_toolbarArea = nullptr;
    IInternalUpdateUI* m_toolbarUpdates = nullptr;
    IWindowVisibility* m_toolbarVisibility = nullptr;
    IUIEditModel* m_editModel = nullptr;
    bool m_registered = false;
    bool m_privateDialogEnabled = false;
    int m_activeViewId = -1;
    ITextResource* m_textResource = nullptr;
    _bstr_t m_userLevel{L""};
    int m_pendingCode = -1;
    int m_pendingViewId = -1;
    bool m_pendingBusy = false;
    HBRUSH m_backgroundBrush;
};
