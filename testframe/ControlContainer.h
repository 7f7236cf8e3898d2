#pragma once
// The frame's ActiveX container for the DTM's controls: a top-level window of its own in which a
// control, created by ProgID, is activated in place through IOleObject::DoVerb with the window
// layer's sites, resized, initialised with a DTM and released, in whatever order a test asks.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Fdt100.h"
#include "platform/com/ComPtr.h"
#include "platform/activex/AxHostSite.h"
#include "platform/win/MessageMap.h"
#include "platform/win/WindowImplSafe.h"

namespace frame {

// The process's one container window. It is shown once and never destroyed: taking a shown
// top-level window down waits for the X server under Wine, two seconds each time.
class CContainerWindow : public CWindowImplSafe<CContainerWindow> {
public:
    static CContainerWindow& Instance();
    void SetSite(CAxHostSite* site) { m_site = site; }
    HWND Window() const { return m_hWnd; }
    RECT ClientRect() const;

    BEGIN_MSG_MAP(CContainerWindow)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    END_MSG_MAP()

private:
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&);

    CAxHostSite* m_site = nullptr;
};

class CControlContainer {
public:
    CControlContainer() = default;
    ~CControlContainer();
    CControlContainer(const CControlContainer&) = delete;
    CControlContainer& operator=(const CControlContainer&) = delete;

    // The container's window, shown at the screen's top left with a client area of width x height.
    bool Open(int width, int height);
    // Creates the control by ProgID and gives it the container's site; not active yet.
    HRESULT CreateControl(const wchar_t* progId);
    // The same for a control object made by the caller.
    HRESULT CreateControl(IUnknown* control) { return m_site ? m_site->AttachControl(control) : E_UNEXPECTED; }
    // DoVerb(OLEIVERB_INPLACEACTIVATE), the control filling the client area.
    HRESULT Activate(LONG verb = OLEIVERB_INPLACEACTIVATE);
    // New client size for the window; the control follows it.
    void Resize(int width, int height);
    // IDtmActiveXControl of the control.
    HRESULT Init(const wchar_t* invokeId, const wchar_t* functionCall, IDtm* dtm, VARIANT_BOOL* result);
    HRESULT PrepareToRelease(VARIANT_BOOL* result);
    // Deactivates and lets go of the control (its window goes).
    void ReleaseControl();
    // IOleInPlaceObject::InPlaceDeactivate; Activate makes the control's window again.
    HRESULT Deactivate() { return m_site ? m_site->Deactivate() : E_UNEXPECTED; }
    // Lets go of the control without deactivating or closing it, as some frames do.
    void DropControl()
    {
        if (m_site)
            m_site->DropControl();
    }
    // Lets go of the control and the site; the window stays for the next container.
    void Close();

    IUnknown* Control() const { return m_site ? m_site->GetControl() : nullptr; }
    HWND ControlWindow() const { return m_site ? m_site->GetControlWindow() : nullptr; }
    HWND Window() const { return m_window; }
    CAxHostSite* Site() const { return m_site.get(); }

    // The container window's client area as it is on the screen, written as a PNG file.
    bool SaveScreenshot(const std::wstring& path);

private:
    HWND m_window = nullptr;
    CComPtr<CAxHostSite> m_site;
};

// The screen's pixels in area (screen coordinates), row by row from the top, each 0x00RRGGBB;
// empty when the area is.
std::vector<uint32_t> ReadScreenArea(const RECT& area);
// The screen's pixels in area (screen coordinates), written as a PNG file.
bool SaveScreenArea(const RECT& area, const std::wstring& path);
// A top-level window's client area (a modal dialog's, say) as it is on the screen, written as a
// PNG file; its pending painting is done first.
bool SaveWindowScreenshot(HWND window, const std::wstring& path);

// Writes 32-bit top-down BGRA pixels as an RGB PNG file (stored, uncompressed deflate blocks).
bool WritePng(const std::wstring& path, const unsigned char* bgra, int width, int height);

} // namespace frame
