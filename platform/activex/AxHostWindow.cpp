#include "platform/activex/AxHostWindow.h"

#include "platform/com/ComBody.h"
#include "platform/activex/AxHostSite.h"

#include <string>

namespace {

CAxHostSite* SiteOf(HWND window) { return reinterpret_cast<CAxHostSite*>(::GetWindowLongPtrW(window, 0)); }

void CreateHostedControl(HWND window)
{
    const int length = ::GetWindowTextLengthW(window);
    std::wstring name(static_cast<size_t>(length) + 1, L'\0');
    ::GetWindowTextW(window, &name[0], length + 1);
    name.resize(static_cast<size_t>(length));
    CLSID clsid = {};
    if (name.empty())
        return;
    if (name[0] == L'{' ? FAILED(::CLSIDFromString(name.c_str(), &clsid))
                        : FAILED(::CLSIDFromProgID(name.c_str(), &clsid)))
        return;
    CComPtr<CAxHostSite> site;
    if (FAILED(CAxHostSite::Create(window, site)))
        return;
    if (FAILED(site->CreateControl(clsid)))
        return;
    RECT client = {};
    ::GetClientRect(window, &client);
    site->Activate(OLEIVERB_INPLACEACTIVATE, client);
    ::SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(site.Detach()));
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    bool handled = false;
    // A window procedure is a Windows frame: nothing may unwind through it.
    CatchAndReport(CODE_SITE(L"HostWindowProc"), [&] {
        switch (message) {
        case WM_CREATE:
            CreateHostedControl(window);
            break;
        case WM_SIZE:
            if (CAxHostSite* site = SiteOf(window)) {
                RECT client = {0, 0, LOWORD(lParam), HIWORD(lParam)};
                site->Resize(client);
            }
            break;
        case WM_SETFOCUS:
            if (CAxHostSite* site = SiteOf(window)) {
                if (HWND control = site->GetControlWindow()) {
                    ::SetFocus(control);
                    handled = true;
                }
            }
            break;
        case WM_DESTROY:
            if (CAxHostSite* site = SiteOf(window)) {
                ::SetWindowLongPtrW(window, 0, 0);
                site->ReleaseControl();
                site->Release();
            }
            break;
        default:
            break;
        }
    });
    return handled ? result : ::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

bool RegisterAxHostWindowClass(HINSTANCE module)
{
    WNDCLASSEXW existing = {};
    existing.cbSize = sizeof(existing);
    if (::GetClassInfoExW(module, kAxHostWindowClass, &existing))
        return true;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    // Global: templates of any module of the process place controls with it.
    windowClass.style = CS_GLOBALCLASS | CS_DBLCLKS;
    windowClass.lpfnWndProc = &HostWindowProc;
    windowClass.cbWndExtra = sizeof(LONG_PTR);
    windowClass.hInstance = module;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kAxHostWindowClass;
    return ::RegisterClassExW(&windowClass) != 0;
}

void UnregisterAxHostWindowClass(HINSTANCE module) { ::UnregisterClassW(kAxHostWindowClass, module); }

HRESULT AxHostGetControl(HWND host, IUnknown** control)
{
    if (!control)
        return E_POINTER;
    *control = nullptr;
    if (!::IsWindow(host))
        return E_INVALIDARG;
    CAxHostSite* site = SiteOf(host);
    if (!site || !site->GetControl())
        return E_FAIL;
    *control = site->GetControl();
    (*control)->AddRef();
    return S_OK;
}
