#pragma once
// A windowed ActiveX control whose window is a child dialog made from the control's template
// (T::IDD in the module of T's code). It answers the container's embedding, in-place activation,
// view, persistence and quick-activation calls; the control has no properties to persist, so
// loading and saving keep nothing. The natural extent is the template's size.
//
// T derives from this class and from its COM root, lists the interfaces in its COM map (the macro
// COMPOSITE_CONTROL_INTERFACES) and supplies GetObjectCLSID (CComCoClass does).
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include "platform/com/ComBody.h"
#include "platform/com/ComPtr.h"
#include "platform/win/DialogImplSafe.h"

// The pixel size of a dialog template, measured by creating it hidden once.
SIZE MeasureDialogTemplate(HINSTANCE module, UINT templateId);
// Pixels to HIMETRIC (0.01 mm) on the screen, and back.
SIZEL PixelsToHimetric(SIZE pixels);
SIZE HimetricToPixels(SIZEL himetric);

class CCompositeControlBase : public CDialogImplSafeBase,
                              public IOleObject,
                              public IOleInPlaceObjectWindowless,
                              public IOleInPlaceActiveObject,
                              public IOleControl,
                              public IViewObjectEx,
                              public IPersistStreamInit,
                              public IPersistStorage,
                              public IQuickActivate,
                              public IDataObject,
                              public ISpecifyPropertyPages,
                              public IProvideClassInfo2 {
public:
    CCompositeControlBase(const CLSID& clsid, const GUID& libid, HINSTANCE module, UINT templateId);
    ~CCompositeControlBase() override;

    // The control object's own identity (the COM map's first interface).
    virtual IUnknown* GetControllingIdentity() = 0;

    HWND GetControlWindow() const { return m_hWnd; }
    IOleClientSite* GetClientSite() const { return m_clientSite; }
    bool IsInPlaceActive() const { return m_inPlaceActive; }

    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override;
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD saveOption) override;
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override;
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject** data) override;
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* activeSite, LONG, HWND, LPCRECT rect) override;
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** verbs) override;
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override;
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD form, LPOLESTR* type) override;
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override;
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override;
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** advise) override;
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override;
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleWindow
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // IOleInPlaceObject
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE UIDeactivate() override;
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT clip) override;
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }
    // IOleInPlaceObjectWindowless: the control is windowed only, so no message reaches it this way.
    HRESULT STDMETHODCALLTYPE OnWindowMessage(UINT, WPARAM, LPARAM, LRESULT* result) override;
    HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget** target) override;
    // IOleInPlaceActiveObject
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG msg) override;
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    // IOleControl
    HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) override;
    HRESULT STDMETHODCALLTYPE OnMnemonic(MSG*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL) override { return S_OK; }
    // IViewObject, IViewObject2, IViewObjectEx
    HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC draw, LPCRECTL bounds,
                                   LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override;
    HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** set) override;
    HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
    HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) override;
    HRESULT STDMETHODCALLTYPE GetRect(DWORD aspect, LPRECTL rect) override;
    HRESULT STDMETHODCALLTYPE GetViewStatus(DWORD* status) override;
    HRESULT STDMETHODCALLTYPE QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT location, LONG,
                                            DWORD* hit) override;
    HRESULT STDMETHODCALLTYPE QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT location, LONG,
                                           DWORD* hit) override;
    HRESULT STDMETHODCALLTYPE GetNaturalExtent(DWORD aspect, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO*,
                                               LPSIZEL size) override;
    // IPersist, IPersistStreamInit, IPersistStorage: nothing to keep.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(LPSTREAM) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Save(LPSTREAM, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;
    HRESULT STDMETHODCALLTYPE InitNew() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE InitNew(IStorage*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Load(IStorage*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Save(IStorage*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE HandsOffStorage() override { return S_OK; }
    // IQuickActivate
    HRESULT STDMETHODCALLTYPE QuickActivate(QACONTAINER* container, QACONTROL* control) override;
    HRESULT STDMETHODCALLTYPE SetContentExtent(LPSIZEL size) override;
    HRESULT STDMETHODCALLTYPE GetContentExtent(LPSIZEL size) override;
    // IDataObject: the control offers no data formats.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return DV_E_FORMATETC; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC** formats) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** advise) override;
    // ISpecifyPropertyPages: none.
    HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override;
    // IProvideClassInfo, IProvideClassInfo2
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override;

    // The control's window: made when the container activates the control in place.
    HRESULT InPlaceActivate(LONG verb, const RECT* rect);
    // The end of the control, called from the derived control's FinalRelease while the object is
    // still whole, whatever the container did before: the control is deactivated through its site,
    // its window destroyed (its WM_DESTROY still reaches the derived class) and the sites let go.
    void EndControl();

protected:
    // The window has been destroyed by deactivation (or by its parent).
    void OnFinalMessage(HWND) override {}
    SIZEL NaturalExtent();

    // A click in the control or the focus coming to it: the control becomes UI-active through its
    // site and the site hears of the focus, so that the container routes its keys to the control.
    // For the derived control's message map; the message goes on to the default handling.
    LRESULT OnMouseActivate(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL& handled);

private:
    void DestroyControlWindow();
    void UIActivate();
    // The in-place site's frame and document windows, and the control's place in them.
    HRESULT SiteWindowContext(CComPtr<IOleInPlaceFrame>& frame, CComPtr<IOleInPlaceUIWindow>& document,
                              RECT& position);
    void ActivateOnUserAction();
    // IOleControlSite::OnFocus(TRUE), once until the control is UI-deactivated.
    void NotifyFocus();
    // The client site's IOleControlSite; null when it has none.
    CComPtr<IOleControlSite> ControlSite();

    const CLSID& m_clsid;
    const GUID& m_libid;
    HINSTANCE m_module;
    UINT m_templateId;
    CComPtr<IOleClientSite> m_clientSite;
    CComPtr<IOleInPlaceSite> m_inPlaceSite;
    CComPtr<IOleAdviseHolder> m_adviseHolder;
    CComPtr<IAdviseSink> m_viewSink;
    DWORD m_viewAspects = 0;
    DWORD m_viewFlags = 0;
    SIZEL m_extent = {0, 0};
    bool m_extentKnown = false;
    bool m_inPlaceActive = false;
    bool m_uiActive = false;
    // The site was told that the focus came to the control (IOleControlSite::OnFocus).
    bool m_focusNotified = false;
};

// The interfaces of CCompositeControlBase, for the derived control's COM map.
#define COMPOSITE_CONTROL_INTERFACES()                                 \
    COM_INTERFACE_ENTRY(IViewObjectEx)                                 \
    COM_INTERFACE_ENTRY_IID(IID_IViewObject2, IViewObjectEx)           \
    COM_INTERFACE_ENTRY_IID(IID_IViewObject, IViewObjectEx)            \
    COM_INTERFACE_ENTRY(IOleInPlaceObjectWindowless)                   \
    COM_INTERFACE_ENTRY_IID(IID_IOleInPlaceObject, IOleInPlaceObjectWindowless) \
    COM_INTERFACE_ENTRY2(IOleWindow, IOleInPlaceObjectWindowless)      \
    COM_INTERFACE_ENTRY(IOleInPlaceActiveObject)                       \
    COM_INTERFACE_ENTRY(IOleControl)                                   \
    COM_INTERFACE_ENTRY(IOleObject)                                    \
    COM_INTERFACE_ENTRY(IPersistStreamInit)                            \
    COM_INTERFACE_ENTRY2(IPersist, IPersistStreamInit)                 \
    COM_INTERFACE_ENTRY(IPersistStorage)                               \
    COM_INTERFACE_ENTRY(ISpecifyPropertyPages)                         \
    COM_INTERFACE_ENTRY(IQuickActivate)                                \
    COM_INTERFACE_ENTRY(IDataObject)                                   \
    COM_INTERFACE_ENTRY(IProvideClassInfo2)                            \
    COM_INTERFACE_ENTRY_IID(IID_IProvideClassInfo, IProvideClassInfo2)
