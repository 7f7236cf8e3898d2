#pragma once
// What every view shares, apart from its template: the common header, the binding of its
// data-bound controls to the ViewSetting document, tooltips, the count of invalid inputs, the
// "Apply Mode" command, the view state (edit rights, online, mode, another view's pending
// operation) with its requirement messages, operation results and scrolling.
// CApplicationViewBase<T, IDD> adds the template.
#include <windows.h>

#include <map>
#include <vector>

#include "gui/framework/IApplicationView.h"
#include "platform/win/DialogImplSafe.h"
#include "platform/win/MessageMap.h"
#include "platform/win/ScrollSupport.h"

class IFdtControl;
class ITextResource;

// The view state bits.
enum ViewStateBit : long {
    kViewNotOnline = 1,
    kViewWrongMode = 2,
    kViewOtherOperationPending = 4,
    kViewEditNotAllowed = 8,
};

// The dialog items and control ids of the common header.
enum ViewHeaderItem : int {
    kItemModeToSet = 201,
    kItemApplyMode = 202,
    kItemTag = 203,
    kItemDeviceId = 204,
    kItemActiveMode = 205,
    kItemFinalAssembly = 207,
    kItemDescriptor = 295,
    kItemMessageLine = 313,
};
enum ViewHeaderControl : long {
    kControlTag = 3,
    kControlDeviceId = 4,
    kControlActiveMode = 5,
    kControlDescriptor = 6,
    kControlFinalAssembly = 7,
    kControlModeToSet = 8,
    kControlApplyMode = 9,
};

class CApplicationViewCore : public CDialogImplSafeBase, public IApplicationView {
public:
    CApplicationViewCore();
    ~CApplicationViewCore() override;

    BEGIN_MSG_MAP(CApplicationViewCore)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialogMessage)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
        COMMAND_ID_HANDLER(kItemApplyMode, OnApplyModeCommand)
        MESSAGE_HANDLER(WM_HELP, OnHelp)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_HSCROLL, OnScroll)
        MESSAGE_HANDLER(WM_VSCROLL, OnScroll)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
    END_MSG_MAP()

    // Mode and online requirements; views may show them their own way.
    virtual void ShowModeRequirement(bool satisfied);
    virtual void ShowOnlineRequirement(bool satisfied);

    HWND GetHwnd() override { return m_hWnd; }
    bool IsActive() override { return m_bActive; }
    void Activate() override;
    void Deactivate() override;
    void ApplyViewSetting(const _bstr_t& xml) override;
    void SetController(IUIController* controller) override { m_pController = controller; }
    IUIController* GetController() const { return m_pController; }
    void AddTooltip(HWND control, const _bstr_t& text) override;
    void RemoveTooltip(HWND control) override;
    void Reserved(long) override {}
    void SetControlValidity(IFdtControl* control, bool valid) override;
    void ShowValidationErrors(unsigned first, unsigned last) override;
    bool ValidateControls(long controlId) override;
    void ResetValidation() override;
    long GetStatusLevel() override { return m_nStatusLevel; }
    void OnNotify(long code, const _bstr_t& data) override;
    void RefreshControls(unsigned first, unsigned last) override;
    void RefreshControlByTag(const _bstr_t& tag) override;
    void Refresh(long controlId) override;
    void UpdateAccess() override;
    void OnInitView() override;
    void ScrollTo(POINT point) override;
    void UpdateViewState(bool apply) override;

    void RegisterControl(IFdtControl* control);
    IFdtControl* GetControl(long controlId);
    IFdtControl* FindControlByTag(const _bstr_t& tag);
    void SaveOperationControlsState();
    void ApplyOperationControlsState(unsigned char mask, bool force);
    void CheckModeRequirement();
    void ScrollControlIntoView(int item);

    void SetViewId(long viewId) { m_nViewId = viewId; }
    long GetViewId() const { return m_nViewId; }
    void SetTextResource(ITextResource* texts) { m_pTextResource = texts; }
    long GetViewState() const { return m_viewState; }
    long GetRequiredModeMask() const { return m_requiredModeMask; }
    unsigned char GetSavedOperationMask() const { return m_savedOperationMask; }
    HWND GetTooltip() const { return m_tooltip; }
    unsigned GetToolInfoSize() const { return m_toolInfoSize; }
    size_t GetInvalidControlCount() const { return m_invalidControls.size(); }
    SIZE GetScrollSize() const { return m_scroll.GetScrollSize(); }
    // The view's operation with that completion code is pending: its buttons stay off until then.
    void StartPendingOperation(int code);

protected:
    LRESULT OnInitDialog();
    // Dialog item 202: the command goes on to the Apply Mode button only when the change may start.
    LRESULT OnApplyMode(BOOL& handled);
    LRESULT OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    // Tells the DTM that every counted invalid input is gone, then forgets them.
    void DropInvalidInputs();
    // One more (1) or one less (-1) invalid input in the DTM's count, for a check of the view's own.
    void CountInvalidInput(int change);
    void DisableOperationControls();
    void ShowMessageLine(const wchar_t* text, bool show);

    IUIController* m_pController = nullptr;
    long m_nViewId = 0;
    ITextResource* m_pTextResource = nullptr;
    long m_pressureUnit = 6;
    std::vector<HWND> m_operationControls;
    unsigned char m_savedOperationMask = 1;
    long m_requiredModeMask = 512;
    long m_viewState = 0;
    HBRUSH m_backgroundBrush = nullptr;
    HWND m_messageLine = nullptr;
    // A page's standing reminder, drawn red like the message line (set in the page's WM_INITDIALOG).
    HWND m_reminderText = nullptr;
    std::map<long, IFdtControl*> m_controls;
    std::map<long, IFdtControl*> m_invalidControls;
    HWND m_tooltip = nullptr;
    bool m_bActive = false;
    long m_nStatusLevel = 0;
    unsigned m_toolInfoSize = 0;
    CScrollSupport m_scroll;

private:
    LRESULT OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&) { return OnInitDialog(); }
    LRESULT OnApplyModeCommand(WORD, WORD, HWND, BOOL& handled) { return OnApplyMode(handled); }
    LRESULT OnHelp(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    // The view's own scroll bars; a scroll bar control's messages are not ours.
    LRESULT OnScroll(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
    {
        if (lParam)
            handled = FALSE;
        else
            m_scroll.OnScroll(message, wParam);
        return 0;
    }
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        m_scroll.UpdateScrollBars();
        handled = FALSE;
        return 0;
    }
    void ReleaseViewResources();
    void ShowValidationError(IFdtControl* control);
};
