#include "platform/activex/CompositeControl.h"


namespace {

INT_PTR CALLBACK MeasureProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Paints window and its children shown within it into dc, whose origin is root's client origin: each
// window prints itself (WM_PRINT) into a picture of its own size, which is copied to its place,
// clipped to its parent's client area. The controls print at their own origin, so no control
// meets a moved origin or a clip region it did not expect.
void PrintWindowTree(HWND root, HWND window, HDC dc)
{
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    ::MapWindowPoints(nullptr, root, reinterpret_cast<POINT*>(&rect), 2);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width > 0 && height > 0) {
        HDC own = ::CreateCompatibleDC(dc);
        HBITMAP picture = ::CreateCompatibleBitmap(dc, width, height);
        if (own && picture) {
            HGDIOBJ previous = ::SelectObject(own, picture);
            // What a window leaves unpainted shows the face colour, not the bitmap's black.
            const RECT whole = {0, 0, width, height};
            ::FillRect(own, &whole, ::GetSysColorBrush(COLOR_3DFACE));
            ::SendMessageW(window, WM_PRINT, reinterpret_cast<WPARAM>(own),
                           PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
            ::BitBlt(dc, rect.left, rect.top, width, height, own, 0, 0, SRCCOPY);
            ::SelectObject(own, previous);
        }
        if (picture)
            ::DeleteObject(picture);
        if (own)
            ::DeleteDC(own);
    }
    // The bottom of the z-order first, so that the children on top are painted last.
    HWND child = ::GetWindow(window, GW_CHILD);
    if (child)
        child = ::GetWindow(child, GW_HWNDLAST);
    RECT client = {};
    ::GetClientRect(window, &client);
    ::MapWindowPoints(window, root, reinterpret_cast<POINT*>(&client), 2);
    for (; child; child = ::GetWindow(child, GW_HWNDPREV)) {
        // The child's own style: every child of a hidden control counts as not visible to IsWindowVisible.
        if ((::GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) == 0)
            continue;
        // A child shows no further than its parent's client area.
        const int saved = ::SaveDC(dc);
        ::IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
        PrintWindowTree(root, child, dc);
        ::RestoreDC(dc, saved);
    }
}

} // namespace

SIZE MeasureDialogTemplate(HINSTANCE module, UINT templateId)
{
    SIZE size = {0, 0};
    // The templates are child dialogs: the desktop is their parent for the measurement.
    HWND dialog = ::CreateDialogParamW(module, MAKEINTRESOURCEW(templateId), ::GetDesktopWindow(), &MeasureProc, 0);
    if (dialog) {
        RECT client = {};
        ::GetClientRect(dialog, &client);
        size.cx = client.right - client.left;
        size.cy = client.bottom - client.top;
        ::DestroyWindow(dialog);
    }
    return size;
}

SIZEL PixelsToHimetric(SIZE pixels)
{
    HDC screen = ::GetDC(nullptr);
    const int dpiX = ::GetDeviceCaps(screen, LOGPIXELSX);
    const int dpiY = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return SIZEL{::MulDiv(pixels.cx, 2540, dpiX), ::MulDiv(pixels.cy, 2540, dpiY)};
}

SIZE HimetricToPixels(SIZEL himetric)
{
    HDC screen = ::GetDC(nullptr);
    const int dpiX = ::GetDeviceCaps(screen, LOGPIXELSX);
    const int dpiY = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return SIZE{::MulDiv(himetric.cx, dpiX, 2540), ::MulDiv(himetric.cy, dpiY, 2540)};
}

CCompositeControlBase::CCompositeControlBase(const CLSID& clsid, const GUID& libid, HINSTANCE module,
                                             UINT templateId)
    : m_clsid(clsid), m_libid(libid), m_module(module), m_templateId(templateId)
{
}

CCompositeControlBase::~CCompositeControlBase()
{
    // EndControl has normally taken the window down. One left over goes without its messages
    // reaching this object, whose derived parts have been destroyed already.
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::SetWindowLongPtrW(m_hWnd, DWLP_USER, 0);
        ::DestroyWindow(m_hWnd);
    }
}

void CCompositeControlBase::EndControl()
{
    InPlaceDeactivate();
    DestroyControlWindow();
    m_inPlaceSite.Release();
    m_viewSink.Release();
    m_adviseHolder.Release();
    m_clientSite.Release();
}

SIZEL CCompositeControlBase::NaturalExtent()
{
    if (!m_extentKnown) {
        m_extent = PixelsToHimetric(MeasureDialogTemplate(m_module, m_templateId));
        m_extentKnown = true;
    }
    return m_extent;
}

HRESULT CCompositeControlBase::SetClientSite(IOleClientSite* site)
{
    return RunComBody(CODE_SITE(L"CCompositeControlBase::SetClientSite"), [&] {
        m_clientSite = site;
        return S_OK;
    });
}

HRESULT CCompositeControlBase::GetClientSite(IOleClientSite** site)
{
    if (!site)
        return E_POINTER;
    return m_clientSite.CopyTo(site);
}

HRESULT CCompositeControlBase::Close(DWORD)
{
    return RunComBody(CODE_SITE(L"CCompositeControlBase::Close"), [&] {
        InPlaceDeactivate();
        if (m_adviseHolder)
            m_adviseHolder->SendOnClose();
        return S_OK;
    });
}

HRESULT CCompositeControlBase::GetMoniker(DWORD, DWORD, IMoniker** moniker)
{
    if (!moniker)
        return E_POINTER;
    *moniker = nullptr;
    return E_NOTIMPL;
}

HRESULT CCompositeControlBase::GetClipboardData(DWORD, IDataObject** data)
{
    if (!data)
        return E_POINTER;
    *data = nullptr;
    return E_NOTIMPL;
}

HRESULT CCompositeControlBase::DoVerb(LONG verb, LPMSG, IOleClientSite* activeSite, LONG, HWND, LPCRECT rect)
{
    return RunComBody(CODE_SITE(L"CCompositeControlBase::DoVerb"), [&]() -> HRESULT {
        if (activeSite && !m_clientSite)
            m_clientSite = activeSite;
        switch (verb) {
        case OLEIVERB_PRIMARY:
        case OLEIVERB_SHOW:
        case OLEIVERB_INPLACEACTIVATE:
        case OLEIVERB_UIACTIVATE:
            return InPlaceActivate(verb, rect);
        case OLEIVERB_HIDE:
            if (m_hWnd)
                ::ShowWindow(m_hWnd, SW_HIDE);
            return S_OK;
        case OLEIVERB_OPEN:
        case OLEIVERB_PROPERTIES:
            return E_NOTIMPL;
        default:
            return verb < 0 ? E_NOTIMPL : OLEOBJ_S_INVALIDVERB;
        }
    });
}

HRESULT CCompositeControlBase::InPlaceActivate(LONG verb, const RECT* rect)
{
    if (!m_clientSite)
        return E_UNEXPECTED;
    if (!m_inPlaceActive) {
        CComPtr<IOleInPlaceSite> site;
        if (FAILED(m_clientSite.QueryInterface(site.put())) || !site)
            return E_FAIL;
        if (site->CanInPlaceActivate() != S_OK)
            return E_FAIL;
        site->OnInPlaceActivate();
        m_inPlaceSite = site;
        m_inPlaceActive = true;
    }
    CComPtr<IOleInPlaceFrame> frame;
    CComPtr<IOleInPlaceUIWindow> document;
    RECT position = {};
    HWND parent = nullptr;
    m_inPlaceSite->GetWindow(&parent);
    SiteWindowContext(frame, document, position);
    if (rect)
        position = *rect;
    if (!m_hWnd) {
        if (!parent || !CDialogImplSafeBase::Create(parent, m_module, m_templateId))
            return E_FAIL;
    }
    ::SetWindowPos(m_hWnd, nullptr, position.left, position.top, position.right - position.left,
                   position.bottom - position.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(m_hWnd, SW_SHOW);
    if (verb == OLEIVERB_UIACTIVATE || verb == OLEIVERB_PRIMARY) {
        UIActivate();
        if (!::IsChild(m_hWnd, ::GetFocus()))
            ::SetFocus(m_hWnd);
        NotifyFocus();
    }
    return S_OK;
}

HRESULT CCompositeControlBase::SiteWindowContext(CComPtr<IOleInPlaceFrame>& frame,
                                                 CComPtr<IOleInPlaceUIWindow>& document, RECT& position)
{
    RECT clip = {};
    OLEINPLACEFRAMEINFO frameInfo = {};
    frameInfo.cb = sizeof(frameInfo);
    return m_inPlaceSite->GetWindowContext(frame.put(), document.put(), &position, &clip, &frameInfo);
}

void CCompositeControlBase::UIActivate()
{
    if (m_uiActive || !m_inPlaceSite)
        return;
    m_uiActive = true;
    m_inPlaceSite->OnUIActivate();
    CComPtr<IOleInPlaceFrame> frame;
    CComPtr<IOleInPlaceUIWindow> document;
    RECT position = {};
    SiteWindowContext(frame, document, position);
    if (frame)
        frame->SetActiveObject(static_cast<IOleInPlaceActiveObject*>(this), nullptr);
    if (document)
        document->SetActiveObject(static_cast<IOleInPlaceActiveObject*>(this), nullptr);
}

void CCompositeControlBase::ActivateOnUserAction()
{
    if (!m_inPlaceActive)
        return;
    UIActivate();
    NotifyFocus();
}

void CCompositeControlBase::NotifyFocus()
{
    if (m_focusNotified)
        return;
    if (const CComPtr<IOleControlSite> site = ControlSite()) {
        m_focusNotified = true;
        site->OnFocus(TRUE);
    }
}

CComPtr<IOleControlSite> CCompositeControlBase::ControlSite()
{
    CComPtr<IOleControlSite> site;
    if (m_clientSite && FAILED(m_clientSite.QueryInterface(site.put())))
        site.Release();
    return site;
}

LRESULT CCompositeControlBase::OnMouseActivate(UINT, WPARAM, LPARAM, BOOL& handled)
{
    ActivateOnUserAction();
    handled = FALSE;
    return 0;
}

LRESULT CCompositeControlBase::OnSetFocus(UINT, WPARAM, LPARAM, BOOL& handled)
{
    ActivateOnUserAction();
    handled = FALSE;
    return 0;
}

void CCompositeControlBase::DestroyControlWindow()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

HRESULT CCompositeControlBase::EnumVerbs(IEnumOLEVERB** verbs)
{
    if (!verbs)
        return E_POINTER;
    return ::OleRegEnumVerbs(m_clsid, verbs);
}

HRESULT CCompositeControlBase::GetUserClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = m_clsid;
    return S_OK;
}

HRESULT CCompositeControlBase::GetUserType(DWORD form, LPOLESTR* type)
{
    if (!type)
        return E_POINTER;
    return ::OleRegGetUserType(m_clsid, form, type);
}

HRESULT CCompositeControlBase::SetExtent(DWORD aspect, SIZEL* size)
{
    if (aspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    if (!size)
        return E_POINTER;
    m_extent = *size;
    m_extentKnown = true;
    return S_OK;
}

HRESULT CCompositeControlBase::GetExtent(DWORD aspect, SIZEL* size)
{
    if (!size)
        return E_POINTER;
    if (aspect != DVASPECT_CONTENT)
        return E_FAIL;
    return RunComBody(CODE_SITE(L"CCompositeControlBase::GetExtent"), [&] {
        *size = NaturalExtent();
        return S_OK;
    });
}

HRESULT CCompositeControlBase::Advise(IAdviseSink* sink, DWORD* cookie)
{
    if (!cookie)
        return E_POINTER;
    *cookie = 0;
    if (!m_adviseHolder && FAILED(::CreateOleAdviseHolder(m_adviseHolder.put())))
        return E_OUTOFMEMORY;
    return m_adviseHolder->Advise(sink, cookie);
}

HRESULT CCompositeControlBase::Unadvise(DWORD cookie)
{
    return m_adviseHolder ? m_adviseHolder->Unadvise(cookie) : OLE_E_NOCONNECTION;
}

HRESULT CCompositeControlBase::EnumAdvise(IEnumSTATDATA** advise)
{
    if (!advise)
        return E_POINTER;
    *advise = nullptr;
    return m_adviseHolder ? m_adviseHolder->EnumAdvise(advise) : E_FAIL;
}

HRESULT CCompositeControlBase::GetMiscStatus(DWORD aspect, DWORD* status)
{
    if (!status)
        return E_POINTER;
    return ::OleRegGetMiscStatus(m_clsid, aspect, status);
}

HRESULT CCompositeControlBase::GetWindow(HWND* window)
{
    if (!window)
        return E_POINTER;
    *window = m_hWnd;
    return m_hWnd ? S_OK : E_FAIL;
}

HRESULT CCompositeControlBase::InPlaceDeactivate()
{
    return RunComBody(CODE_SITE(L"CCompositeControlBase::InPlaceDeactivate"), [&] {
        if (!m_inPlaceActive)
            return S_OK;
        UIDeactivate();
        m_inPlaceActive = false;
        DestroyControlWindow();
        CComPtr<IOleInPlaceSite> site = std::move(m_inPlaceSite);
        if (site)
            site->OnInPlaceDeactivate();
        return S_OK;
    });
}

HRESULT CCompositeControlBase::UIDeactivate()
{
    return RunComBody(CODE_SITE(L"CCompositeControlBase::UIDeactivate"), [&] {
        if (!m_uiActive)
            return S_OK;
        m_uiActive = false;
        if (m_focusNotified) {
            if (const CComPtr<IOleControlSite> site = ControlSite())
                site->OnFocus(FALSE);
        }
        m_focusNotified = false;
        if (m_inPlaceSite) {
            CComPtr<IOleInPlaceFrame> frame;
            CComPtr<IOleInPlaceUIWindow> document;
            RECT position = {};
            if (SUCCEEDED(SiteWindowContext(frame, document, position))) {
                if (document)
                    document->SetActiveObject(nullptr, nullptr);
                if (frame)
                    frame->SetActiveObject(nullptr, nullptr);
            }
            m_inPlaceSite->OnUIDeactivate(FALSE);
        }
        return S_OK;
    });
}

HRESULT CCompositeControlBase::SetObjectRects(LPCRECT position, LPCRECT)
{
    if (!position)
        return E_POINTER;
    if (m_hWnd)
        ::SetWindowPos(m_hWnd, nullptr, position->left, position->top, position->right - position->left,
                       position->bottom - position->top, SWP_NOZORDER | SWP_NOACTIVATE);
    return S_OK;
}

HRESULT CCompositeControlBase::OnWindowMessage(UINT, WPARAM, LPARAM, LRESULT* result)
{
    if (result)
        *result = 0;
    return S_FALSE;
}

HRESULT CCompositeControlBase::GetDropTarget(IDropTarget** target)
{
    if (!target)
        return E_POINTER;
    *target = nullptr;
    return E_NOTIMPL;
}

HRESULT CCompositeControlBase::TranslateAccelerator(LPMSG msg)
{
    if (!msg)
        return E_POINTER;
    // The dialog's keyboard handling (TAB between its controls) runs for the control's own windows.
    if (m_hWnd && (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)) && msg->message >= WM_KEYFIRST &&
        msg->message <= WM_KEYLAST && ::IsDialogMessageW(m_hWnd, msg))
        return S_OK;
    return S_FALSE;
}

HRESULT CCompositeControlBase::GetControlInfo(CONTROLINFO* info)
{
    if (!info)
        return E_POINTER;
    info->hAccel = nullptr;
    info->cAccel = 0;
    info->dwFlags = 0;
    return S_OK;
}

HRESULT CCompositeControlBase::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC draw, LPCRECTL bounds,
                                    LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR)
{
    if (aspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    if (!draw || !bounds)
        return E_INVALIDARG;
    RECT area = {bounds->left, bounds->top, bounds->right, bounds->bottom};
    // Without a window there is nothing of the control's own to show yet.
    if (!m_hWnd || !::IsWindow(m_hWnd)) {
        ::FillRect(draw, &area, ::GetSysColorBrush(COLOR_3DFACE));
        return S_OK;
    }
    return RunComBody(CODE_SITE(L"CCompositeControlBase::Draw"), [&] {
        RECT client = {};
        ::GetClientRect(m_hWnd, &client);
        const int width = client.right;
        const int height = client.bottom;
        if (width <= 0 || height <= 0)
            return S_OK;
        // The window's picture at its own size, then into the bounds the container asked for.
        HDC screen = ::GetDC(nullptr);
        HDC memory = ::CreateCompatibleDC(screen);
        HBITMAP picture = ::CreateCompatibleBitmap(screen, width, height);
        ::ReleaseDC(nullptr, screen);
        if (!memory || !picture) {
            if (picture)
                ::DeleteObject(picture);
            if (memory)
                ::DeleteDC(memory);
            return E_OUTOFMEMORY;
        }
        HGDIOBJ previous = ::SelectObject(memory, picture);
        ::FillRect(memory, &client, ::GetSysColorBrush(COLOR_3DFACE));
        PrintWindowTree(m_hWnd, m_hWnd, memory);
        ::SetStretchBltMode(draw, COLORONCOLOR);
        ::StretchBlt(draw, area.left, area.top, area.right - area.left, area.bottom - area.top, memory, 0, 0, width,
                     height, SRCCOPY);
        ::SelectObject(memory, previous);
        ::DeleteObject(picture);
        ::DeleteDC(memory);
        return S_OK;
    });
}

HRESULT CCompositeControlBase::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** set)
{
    if (set)
        *set = nullptr;
    return S_FALSE;
}

HRESULT CCompositeControlBase::SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink)
{
    return RunComBody(CODE_SITE(L"CCompositeControlBase::SetAdvise"), [&] {
        m_viewAspects = aspects;
        m_viewFlags = flags;
        m_viewSink = sink;
        return S_OK;
    });
}

HRESULT CCompositeControlBase::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink)
{
    if (aspects)
        *aspects = m_viewAspects;
    if (flags)
        *flags = m_viewFlags;
    if (sink)
        m_viewSink.CopyTo(sink);
    return S_OK;
}

HRESULT CCompositeControlBase::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size)
{
    return GetExtent(aspect, size);
}

HRESULT CCompositeControlBase::GetRect(DWORD aspect, LPRECTL rect)
{
    if (!rect)
        return E_POINTER;
    if (aspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    const SIZEL extent = NaturalExtent();
    *rect = RECTL{0, 0, extent.cx, extent.cy};
    return S_OK;
}

HRESULT CCompositeControlBase::GetViewStatus(DWORD* status)
{
    if (!status)
        return E_POINTER;
    *status = VIEWSTATUS_SOLIDBKGND | VIEWSTATUS_OPAQUE;
    return S_OK;
}

HRESULT CCompositeControlBase::QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT location, LONG, DWORD* hit)
{
    if (!hit || !bounds)
        return E_POINTER;
    if (aspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    *hit = ::PtInRect(bounds, location) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
}

HRESULT CCompositeControlBase::QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT location, LONG, DWORD* hit)
{
    if (!hit || !bounds || !location)
        return E_POINTER;
    if (aspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    RECT common = {};
    *hit = ::IntersectRect(&common, bounds, location) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
}

HRESULT CCompositeControlBase::GetNaturalExtent(DWORD aspect, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO*,
                                                LPSIZEL size)
{
    if (!size)
        return E_POINTER;
    if (aspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    return RunComBody(CODE_SITE(L"CCompositeControlBase::GetNaturalExtent"), [&] {
        *size = PixelsToHimetric(MeasureDialogTemplate(m_module, m_templateId));
        return S_OK;
    });
}

HRESULT CCompositeControlBase::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = m_clsid;
    return S_OK;
}

HRESULT CCompositeControlBase::GetSizeMax(ULARGE_INTEGER* size)
{
    if (!size)
        return E_POINTER;
    size->QuadPart = 0;
    return S_OK;
}

HRESULT CCompositeControlBase::QuickActivate(QACONTAINER* container, QACONTROL* control)
{
    if (!container || !control)
        return E_POINTER;
    if (container->cbSize < sizeof(QACONTAINER) || control->cbSize < sizeof(QACONTROL))
        return E_INVALIDARG;
    return RunComBody(CODE_SITE(L"CCompositeControlBase::QuickActivate"), [&] {
        m_clientSite = container->pClientSite;
        if (container->pAdviseSink)
            SetAdvise(DVASPECT_CONTENT, 0, container->pAdviseSink);
        control->dwMiscStatus = 0;
        ::OleRegGetMiscStatus(m_clsid, DVASPECT_CONTENT, &control->dwMiscStatus);
        control->dwViewStatus = VIEWSTATUS_SOLIDBKGND | VIEWSTATUS_OPAQUE;
        control->dwEventCookie = 0;
        control->dwPropNotifyCookie = 0;
        control->dwPointerActivationPolicy = 0;
        return S_OK;
    });
}

HRESULT CCompositeControlBase::SetContentExtent(LPSIZEL size) { return SetExtent(DVASPECT_CONTENT, size); }

HRESULT CCompositeControlBase::GetContentExtent(LPSIZEL size) { return GetExtent(DVASPECT_CONTENT, size); }

HRESULT CCompositeControlBase::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out)
{
    if (out)
        out->ptd = nullptr;
    return E_NOTIMPL;
}

HRESULT CCompositeControlBase::EnumFormatEtc(DWORD, IEnumFORMATETC** formats)
{
    if (!formats)
        return E_POINTER;
    *formats = nullptr;
    return E_NOTIMPL;
}

HRESULT CCompositeControlBase::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD* cookie)
{
    if (cookie)
        *cookie = 0;
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT CCompositeControlBase::EnumDAdvise(IEnumSTATDATA** advise)
{
    if (advise)
        *advise = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT CCompositeControlBase::GetPages(CAUUID* pages)
{
    if (!pages)
        return E_POINTER;
    pages->cElems = 0;
    pages->pElems = nullptr;
    return S_OK;
}

HRESULT CCompositeControlBase::GetClassInfo(ITypeInfo** info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    return RunComBody(CODE_SITE(L"CCompositeControlBase::GetClassInfo"), [&] {
        CComPtr<ITypeLib> library;
        HRESULT hr = ::LoadRegTypeLib(m_libid, 1, 0, LOCALE_NEUTRAL, library.put());
        if (FAILED(hr))
            return hr;
        return library->GetTypeInfoOfGuid(m_clsid, info);
    });
}

HRESULT CCompositeControlBase::GetGUID(DWORD kind, GUID* guid)
{
    if (!guid)
        return E_POINTER;
    *guid = GUID_NULL;
    // The controls raise no events: there is no outgoing interface to name.
    return kind == GUIDKIND_DEFAULT_SOURCE_DISP_IID ? S_OK : E_INVALIDARG;
}
