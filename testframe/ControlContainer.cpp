#include "ControlContainer.h"

#include <cstdint>
#include <vector>

#include "foundation/UniqueHandle.h"
#include "platform/com/UniqueBstr.h"
#include "platform/win/MemoryDC.h"
#include "platform/win/SelectedObject.h"
#include "platform/win/WindowDC.h"

namespace frame {

CContainerWindow& CContainerWindow::Instance()
{
    static CContainerWindow* s_window = new CContainerWindow();
    return *s_window;
}

RECT CContainerWindow::ClientRect() const
{
    RECT client = {};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &client);
    return client;
}

LRESULT CContainerWindow::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_site && m_site->IsInPlaceActive())
        m_site->Resize(ClientRect());
    return 0;
}

LRESULT CContainerWindow::OnEraseBackground(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    RECT client = ClientRect();
    ::FillRect(reinterpret_cast<HDC>(wParam), &client, ::GetSysColorBrush(COLOR_APPWORKSPACE));
    return 1;
}

CControlContainer::~CControlContainer() { Close(); }

bool CControlContainer::Open(int width, int height)
{
    CContainerWindow& shared = CContainerWindow::Instance();
    // A popup without caption: the client area is the window.
    const DWORD style = WS_POPUP | WS_CLIPCHILDREN;
    if (!shared.Window()) {
        const RECT placed = {0, 0, width, height};
        if (!shared.Create(nullptr, placed, L"DTM control container", style, 0))
            return false;
        // Not activated: other test programs on the same display keep their focus.
        ::ShowWindow(shared.Window(), SW_SHOWNOACTIVATE);
    }
    m_window = shared.Window();
    Resize(width, height);
    ::SetWindowPos(m_window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (CAxHostSite::Create(m_window, m_site) != S_OK)
        return false;
    shared.SetSite(m_site.get());
    ::UpdateWindow(m_window);
    return true;
}

HRESULT CControlContainer::CreateControl(const wchar_t* progId)
{
    if (!m_site)
        return E_UNEXPECTED;
    CLSID clsid = {};
    HRESULT hr = ::CLSIDFromProgID(progId, &clsid);
    if (FAILED(hr))
        return hr;
    return m_site->CreateControl(clsid);
}

HRESULT CControlContainer::Activate(LONG verb)
{
    return m_site ? m_site->Activate(verb, CContainerWindow::Instance().ClientRect()) : E_UNEXPECTED;
}

void CControlContainer::Resize(int width, int height)
{
    ::SetWindowPos(m_window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
}

HRESULT CControlContainer::Init(const wchar_t* invokeId, const wchar_t* functionCall, IDtm* dtm,
                                VARIANT_BOOL* result)
{
    CComPtr<IDtmActiveXControl> control;
    if (!Control() || FAILED(control.QueryFrom(Control())))
        return E_NOINTERFACE;
    const CUniqueBstr invoke(invokeId ? ::SysAllocString(invokeId) : nullptr);
    const CUniqueBstr call(functionCall ? ::SysAllocString(functionCall) : nullptr);
    return control->Init(invoke.Get(), call.Get(), dtm, result);
}

HRESULT CControlContainer::PrepareToRelease(VARIANT_BOOL* result)
{
    CComPtr<IDtmActiveXControl> control;
    if (!Control() || FAILED(control.QueryFrom(Control())))
        return E_NOINTERFACE;
    return control->PrepareToRelease(result);
}

void CControlContainer::ReleaseControl()
{
    if (m_site)
        m_site->ReleaseControl();
}

void CControlContainer::Close()
{
    ReleaseControl();
    if (m_window)
        CContainerWindow::Instance().SetSite(nullptr);
    m_site.Release();
    m_window = nullptr;
}

bool CControlContainer::SaveScreenshot(const std::wstring& path)
{
    if (!m_window)
        return false;
    ::RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const RECT client = CContainerWindow::Instance().ClientRect();
    POINT origin = {0, 0};
    ::ClientToScreen(m_window, &origin);
    return SaveScreenArea({origin.x, origin.y, origin.x + client.right, origin.y + client.bottom}, path);
}

std::vector<uint32_t> ReadScreenArea(const RECT& area)
{
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    std::vector<uint32_t> pixels;
    if (width <= 0 || height <= 0)
        return pixels;
    const CWindowDC screenDC(nullptr);
    const CMemoryDC memoryDC(screenDC.GetHandle());
    HDC screen = screenDC.GetHandle();
    HDC memory = memoryDC.GetHandle();
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap) {
        {
            const CSelectedObject selected(memory, bitmap);
            ::BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
            ::GdiFlush();
            const uint32_t* first = static_cast<const uint32_t*>(bits);
            pixels.assign(first, first + static_cast<size_t>(width) * static_cast<size_t>(height));
        }
        ::DeleteObject(bitmap);
    }
    return pixels;
}

bool SaveScreenArea(const RECT& area, const std::wstring& path)
{
    const std::vector<uint32_t> pixels = ReadScreenArea(area);
    return !pixels.empty() && WritePng(path, reinterpret_cast<const unsigned char*>(pixels.data()),
                                       area.right - area.left, area.bottom - area.top);
}

bool SaveWindowScreenshot(HWND window, const std::wstring& path)
{
    // The window and its children paint first.
    for (int pass = 0; pass < 2; ++pass) {
        ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    // The client area: without a window manager nobody draws the frame and the caption.
    RECT rect = {};
    if (!::GetClientRect(window, &rect))
        return false;
    ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return SaveScreenArea(rect, path);
}

namespace {

unsigned long Crc32(const unsigned char* data, size_t length, unsigned long crc = 0)
{
    crc = ~crc & 0xFFFFFFFFul;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320ul & (0ul - (crc & 1ul)));
    }
    return ~crc & 0xFFFFFFFFul;
}

void PutBigEndian(std::vector<unsigned char>& out, unsigned long value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>((value >> shift) & 0xFF));
}

void PutChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data)
{
    PutBigEndian(out, static_cast<unsigned long>(data.size()));
    std::vector<unsigned char> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    PutBigEndian(out, Crc32(typed.data(), typed.size()));
}

} // namespace

bool WritePng(const std::wstring& path, const unsigned char* bgra, int width, int height)
{
    std::vector<unsigned char> raw;
    raw.reserve(static_cast<size_t>(height) * (static_cast<size_t>(width) * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        const unsigned char* row = bgra + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            raw.push_back(row[x * 4 + 2]);
            raw.push_back(row[x * 4 + 1]);
            raw.push_back(row[x * 4 + 0]);
        }
    }
    // A zlib stream of stored blocks: no compression needed for a test picture.
    std::vector<unsigned char> zlib = {0x78, 0x01};
    size_t offset = 0;
    do {
        const size_t block = raw.size() - offset > 65535 ? 65535 : raw.size() - offset;
        const bool last = offset + block == raw.size();
        zlib.push_back(last ? 1 : 0);
        zlib.push_back(static_cast<unsigned char>(block & 0xFF));
        zlib.push_back(static_cast<unsigned char>(block >> 8));
        zlib.push_back(static_cast<unsigned char>(~block & 0xFF));
        zlib.push_back(static_cast<unsigned char>((~block >> 8) & 0xFF));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
                    raw.begin() + static_cast<std::ptrdiff_t>(offset + block));
        offset += block;
    } while (offset < raw.size());
    unsigned long a = 1, b = 0;
    for (unsigned char byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian(zlib, (b << 16) | a);

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    PutBigEndian(header, static_cast<unsigned long>(width));
    PutBigEndian(header, static_cast<unsigned long>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", zlib);
    PutChunk(png, "IEND", {});

    const CUniqueHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    DWORD done = 0;
    const BOOL ok = ::WriteFile(file.Get(), png.data(), static_cast<DWORD>(png.size()), &done, nullptr);
    return ok && done == png.size();
}

} // namespace frame
