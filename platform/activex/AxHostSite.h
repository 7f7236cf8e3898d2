#pragma once
// The container side of one ActiveX control in a window of ours: the client site, the in-place
// site and the in-place frame the control talks to. It creates the control, activates it in place
// in its window, keeps it sized to a rectangle and takes it down again.
#include <windows.h>
#include <ocidl.h>
#include <oleidl.h>

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"

class CAxHostSite : public CComObjectRootEx<CComSingleThreadModel>,
                    public IOleClientSite,
                    public IOleInPlaceSite,
                    public IOleInPlaceFrame,
                    public IOleControlSite {
public:
    BEGIN_COM_MAP(CAxHostSite)
        COM_INTERFACE_ENTRY(IOleClientSite)
        COM_INTERFACE_ENTRY(IOleInPlaceSite)
        COM_INTERFACE_ENTRY2(IOleWindow, IOleInPlaceSite)
        COM_INTERFACE_ENTRY(IOleInPlaceFrame)
        COM_INTERFACE_ENTRY(IOleInPlaceUIWindow)
        COM_INTERFACE_ENTRY(IOleControlSite)
    END_COM_MAP()

    // A new site for controls in window.
    static HRESULT Create(HWND window, CComPtr<CAxHostSite>& site);

    // Creates the control and gives it this site (before or after its initialisation, as the
    // control's misc-status asks); it is not active yet.
    HRESULT CreateControl(REFCLSID clsid);
    // The same for a control object that already exists.
    HRESULT AttachControl(IUnknown* control);
    // Activates the control in place in the site's window at rect (IOleObject::DoVerb).
    HRESULT Activate(LONG verb, const RECT& rect);
    // Moves the active control to rect.
    HRESULT Resize(const RECT& rect);
    // Deactivates, closes and lets go of the control; the site keeps no reference to it.
    void ReleaseControl();
    // IOleInPlaceObject::InPlaceDeactivate: the control's window goes, the control stays.
    HRESULT Deactivate();
    // Lets go of the control as some frames do: no deactivation, no Close, no SetClientSite.
    void DropControl();

    IUnknown* GetControl() const { return m_control; }
    HWND GetControlWindow() const;
    HWND GetWindowHandle() const { return m_window; }
    bool IsInPlaceActive() const { return m_inPlaceActive; }
    bool IsUIActive() const { return m_uiActive; }
    // The control's active object while it is UI-active (for TranslateAccelerator in a loop).
    IOleInPlaceActiveObject* GetActiveObject() const { return m_activeObject; }
    // What the control last told IOleControlSite::OnFocus: whether the focus is in it.
    bool HasControlFocus() const { return m_controlFocus; }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override;
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override;
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }
    // IOleWindow
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override;
    HRESULT STDMETHODCALLTYPE OnUIActivate() override;
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override;
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT position) override;
    // IOleInPlaceUIWindow
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) override;
    // IOleInPlaceFrame
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }
    // IOleControlSite
    HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** control) override;
    HRESULT STDMETHODCALLTYPE TransformCoords(POINTL*, POINTF*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, DWORD) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnFocus(BOOL gotFocus) override
    {
        m_controlFocus = gotFocus != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override { return E_NOTIMPL; }

private:
    HWND m_window = nullptr;
    RECT m_rect = {};
    CComPtr<IUnknown> m_control;
    CComPtr<IOleInPlaceActiveObject> m_activeObject;
    bool m_inPlaceActive = false;
    bool m_uiActive = false;
    bool m_controlFocus = false;
};
