#include "platform/activex/AxHostSite.h"

#include "platform/com/ComBody.h"
#include "platform/activex/CompositeControl.h"

HRESULT CAxHostSite::Create(HWND window, CComPtr<CAxHostSite>& site)
{
    CComObject<CAxHostSite>* object = nullptr;
    HRESULT hr = CComObject<CAxHostSite>::CreateInstance(&object);
    if (FAILED(hr))
        return hr;
    object->m_window = window;
    site = object;
    return S_OK;
}

HRESULT CAxHostSite::CreateControl(REFCLSID clsid)
{
    return RunComBody(CODE_SITE(L"CAxHostSite::CreateControl"), [&]() -> HRESULT {
        if (m_control)
            return E_UNEXPECTED;
        CComPtr<IUnknown> control;
        const HRESULT hr = control.CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER);
        return FAILED(hr) ? hr : AttachControl(control);
    });
}

HRESULT CAxHostSite::AttachControl(IUnknown* control)
{
    return RunComBody(CODE_SITE(L"CAxHostSite::AttachControl"), [&]() -> HRESULT {
        if (m_control || !control)
            return E_UNEXPECTED;
        CComPtr<IOleObject> object;
        HRESULT hr = control->QueryInterface(IID_IOleObject, object.put_void());
        if (FAILED(hr))
            return hr;
        DWORD status = 0;
        object->GetMiscStatus(DVASPECT_CONTENT, &status);
        const bool siteFirst = (status & OLEMISC_SETCLIENTSITEFIRST) != 0;
        if (siteFirst)
            object->SetClientSite(this);
        CComPtr<IPersistStreamInit> persist;
        if (SUCCEEDED(control->QueryInterface(IID_IPersistStreamInit, persist.put_void())) && persist)
            persist->InitNew();
        if (!siteFirst)
            object->SetClientSite(this);
        object->SetHostNames(L"DTM", nullptr);
        m_control = control;
        return S_OK;
    });
}

HRESULT CAxHostSite::Activate(LONG verb, const RECT& rect)
{
    return RunComBody(CODE_SITE(L"CAxHostSite::Activate"), [&]() -> HRESULT {
        CComPtr<IOleObject> object;
        if (!m_control || FAILED(m_control.QueryInterface(object.put())))
            return E_UNEXPECTED;
        m_rect = rect;
        SIZEL extent = PixelsToHimetric(SIZE{rect.right - rect.left, rect.bottom - rect.top});
        object->SetExtent(DVASPECT_CONTENT, &extent);
        return object->DoVerb(verb, nullptr, this, 0, m_window, &m_rect);
    });
}

HRESULT CAxHostSite::Resize(const RECT& rect)
{
    return RunComBody(CODE_SITE(L"CAxHostSite::Resize"), [&]() -> HRESULT {
        m_rect = rect;
        CComPtr<IOleInPlaceObject> inPlace;
        if (!m_control || FAILED(m_control.QueryInterface(inPlace.put())))
            return E_UNEXPECTED;
        return inPlace->SetObjectRects(&m_rect, &m_rect);
    });
}

void CAxHostSite::ReleaseControl()
{
    CComPtr<IUnknown> control = std::move(m_control);
    if (!control)
        return;
    CComPtr<IOleInPlaceObject> inPlace;
    if (m_inPlaceActive && SUCCEEDED(control.QueryInterface(inPlace.put())))
        inPlace->InPlaceDeactivate();
    CComPtr<IOleObject> object;
    if (SUCCEEDED(control.QueryInterface(object.put()))) {
        object->Close(OLECLOSE_NOSAVE);
        object->SetClientSite(nullptr);
    }
    m_activeObject.Release();
}

HRESULT CAxHostSite::Deactivate()
{
    return RunComBody(CODE_SITE(L"CAxHostSite::Deactivate"), [&]() -> HRESULT {
        CComPtr<IOleInPlaceObject> inPlace;
        if (!m_control || FAILED(m_control.QueryInterface(inPlace.put())))
            return E_UNEXPECTED;
        return inPlace->InPlaceDeactivate();
    });
}

void CAxHostSite::DropControl()
{
    m_activeObject.Release();
    m_control.Release();
}

HWND CAxHostSite::GetControlWindow() const
{
    CComPtr<IOleWindow> window;
    HWND handle = nullptr;
    if (m_control && SUCCEEDED(m_control.QueryInterface(window.put())))
        window->GetWindow(&handle);
    return handle;
}

HRESULT CAxHostSite::GetMoniker(DWORD, DWORD, IMoniker** moniker)
{
    if (!moniker)
        return E_POINTER;
    *moniker = nullptr;
    return E_NOTIMPL;
}

HRESULT CAxHostSite::GetExtendedControl(IDispatch** control)
{
    if (!control)
        return E_POINTER;
    *control = nullptr;
    return E_NOTIMPL;
}

HRESULT CAxHostSite::GetContainer(IOleContainer** container)
{
    if (!container)
        return E_POINTER;
    *container = nullptr;
    return E_NOINTERFACE;
}

HRESULT CAxHostSite::GetWindow(HWND* window)
{
    if (!window)
        return E_POINTER;
    *window = m_window;
    return S_OK;
}

HRESULT CAxHostSite::OnInPlaceActivate()
{
    m_inPlaceActive = true;
    return S_OK;
}

HRESULT CAxHostSite::OnUIActivate()
{
    m_uiActive = true;
    return S_OK;
}

HRESULT CAxHostSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                      LPRECT clip, LPOLEINPLACEFRAMEINFO info)
{
    if (!frame || !document || !position || !clip)
        return E_POINTER;
    *frame = this;
    AddRef();
    *document = nullptr;
    *position = m_rect;
    *clip = m_rect;
    if (info) {
        info->fMDIApp = FALSE;
        info->hwndFrame = ::GetAncestor(m_window, GA_ROOT);
        info->haccel = nullptr;
        info->cAccelEntries = 0;
    }
    return S_OK;
}

HRESULT CAxHostSite::OnUIDeactivate(BOOL)
{
    m_uiActive = false;
    return S_OK;
}

HRESULT CAxHostSite::OnInPlaceDeactivate()
{
    m_inPlaceActive = false;
    return S_OK;
}

HRESULT CAxHostSite::OnPosRectChange(LPCRECT position)
{
    if (!position)
        return E_POINTER;
    return Resize(*position);
}

HRESULT CAxHostSite::SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR)
{
    return RunComBody(CODE_SITE(L"CAxHostSite::SetActiveObject"), [&] {
        m_activeObject = object;
        return S_OK;
    });
}
