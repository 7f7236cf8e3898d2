#pragma once
// What every data-bound control shares: its ids and tag, the attribute rules of its ControlData
// node and the marks behind its state icon.
#include "gui/framework/controls/IFdtControl.h"

class IApplicationView;
class IUIController;

// The state icons of the icon cache.
enum StateIcon : int {
    kIconReadOnlyCombo = 16,
    kIconNotAvailable = 29,
    kIconInvalid = 30,
    kIconModified = 31,
    kIconNormal = 34,
};

// The window text; a null text for an empty one. Nothing when the handle is not a window.
void SetWindowTextFromBstr(HWND window, const _bstr_t& text);
// Empty when the handle is not a window or has no text.
_bstr_t GetWindowTextAsBstr(HWND window);
// FindNodeText with an element's text content; false for a null node or nothing selected.
bool ReadNodeValue(IXMLDOMNode* node, const wchar_t* xpath, _bstr_t& text);
// Absent counts as true; a text other than the five boolean forms throws.
bool ReadEnabledFlag(IXMLDOMNode* node, const wchar_t* xpath);
// Shows the icon of the cache in a static window.
void ShowStateIcon(HWND iconWindow, int icon);

class CDtmControlBase : public IFdtControl {
public:
    CDtmControlBase(long controlId, IApplicationView* view, IUIController* controller);
    ~CDtmControlBase() override = default;

    long GetControlId() override { return m_controlId; }
    _bstr_t GetTag() override { return _bstr_t(static_cast<const wchar_t*>(m_tag)); }
    void SetViewId(long id) override { m_viewId = id; }
    long GetControlState() override { return m_controlState; }

    void SetTag(const _bstr_t& tag) { m_tag = tag; }
    void SetSemanticError(const _bstr_t& text);
    void ClearSemanticError();
    bool HasSemanticError() const { return m_semanticError; }
    _bstr_t GetSemanticErrorText() const { return m_semanticErrorText; }
    void SetModified(bool modified) { m_modified = modified; }
    bool IsAvailable() const { return m_available; }
    bool IsModeUi() const { return m_modeui; }

protected:
    bool EditAllowed() const;
    // The shared attribute rules.
    void ReadTag(IXMLDOMNode* node);
    void ReadModified(IXMLDOMNode* node);
    void ReadAvailable(IXMLDOMNode* node);
    void ReadTooltip(IXMLDOMNode* node, HWND window);
    void ReadSemanticError(IXMLDOMNode* node, const wchar_t* xpath = L"./@semanticError");
    void ReadEnabled(IXMLDOMNode* node);
    void ReadModeUi(IXMLDOMNode* node);
    // A non-empty text becomes the window's tooltip; an empty one removes it.
    void SetIconTooltip(HWND iconWindow, const _bstr_t& text);

    IApplicationView* m_view;
    IUIController* m_controller;
    long m_controlId;
    long m_viewId = 0;
    _bstr_t m_tag{L""};
    bool m_semanticError = false;
    _bstr_t m_semanticErrorText{L""};
    bool m_modified = false;
    bool m_available = true;
    bool m_attached = false;
    bool m_enabled = true;
    bool m_modeui = true;
    long m_controlState = 0;
};
