#include "ControlScreenshots.h"

#include <commctrl.h>

#include <map>
#include <stdexcept>

namespace frame {

namespace {

HWND FindChildOfClass(HWND parent, const wchar_t* className)
{
    struct Search {
        const wchar_t* className;
        HWND found;
    } search = {className, nullptr};
    ::EnumChildWindows(
        parent,
        [](HWND window, LPARAM data) WINAPI -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            ::GetClassNameW(window, name, 64);
            if (std::wstring(name) != s->className)
                return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring ItemText(HWND tree, HTREEITEM item)
{
    if (!item)
        return std::wstring();
    wchar_t text[128] = {};
    TVITEMW data = {};
    data.mask = TVIF_TEXT;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = 128;
    ::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
    return text;
}

// A label as a file name: the characters a path cannot hold become "-".
std::wstring FileName(const std::wstring& label)
{
    std::wstring name = label;
    for (wchar_t& c : name)
        if (wcschr(L"\\/:*?\"<>|", c))
            c = L'-';
    return name + L".png";
}

} // namespace

std::wstring FunctionCallDocument(long functionId)
{
    return L"<FDT xmlns='x-schema:DTMFunctionCallSchema.xml' xmlns:func='x-schema:DTMFunctionsSchema.xml'>"
           L"<FDTFunctionCall func:functionId='" +
           std::to_wstring(functionId) + L"'/></FDT>";
}

COpenedControl::COpenedControl(CTestFrame& frameApp, const std::wstring& systemTag, long functionId, int width,
                               int height)
    : m_frame(frameApp)
{
    if (!m_container.Open(width, height))
        return;
    CFrameContainer& container = frameApp.Container();
    container.AddDtm(systemTag, frameApp.Dtm());
    // The control goes into the container's window, activated in place before the frame's Init.
    container.SetControlFactory([this](const std::wstring& progId, IDtmActiveXControl** control) -> HRESULT {
        HRESULT hr = m_container.CreateControl(progId.c_str());
        if (SUCCEEDED(hr))
            hr = m_container.Activate();
        if (SUCCEEDED(hr))
            hr = m_container.Control() ? m_container.Control()->QueryInterface(IID_IDtmActiveXControl,
                                                                               reinterpret_cast<void**>(control))
                                       : E_FAIL;
        return hr;
    });
    VARIANT_BOOL opened = VARIANT_FALSE;
    const HRESULT hr = container.OpenActiveXControlRequest(_bstr_t(systemTag.c_str()),
                                                           _bstr_t(FunctionCallDocument(functionId).c_str()), &opened);
    container.SetControlFactory(nullptr);
    m_open = hr == S_OK && opened == VARIANT_TRUE && m_container.ControlWindow();
    if (m_open)
        m_invokeId = container.LastOpenedInvokeId();
    CTestFrame::PumpPending();
}

COpenedControl::~COpenedControl()
{
    Close();
    m_container.Close();
}

bool COpenedControl::Close()
{
    if (!m_open)
        return false;
    m_open = false;
    VARIANT_BOOL closed = VARIANT_FALSE;
    const HRESULT hr = m_frame.Container().CloseActiveXControlRequest(_bstr_t(m_invokeId.c_str()), &closed);
    CTestFrame::PumpPending();
    m_container.ReleaseControl();
    return hr == S_OK && closed == VARIANT_TRUE;
}

void COpenedControl::ForEachNavigationEntry(const std::function<void(const std::wstring&, const std::wstring&)>& visit)
{
    HWND tree = FindChildOfClass(ControlWindow(), WC_TREEVIEWW);
    if (!tree)
        return;
    // Depth first, as the tree shows its entries.
    std::vector<HTREEITEM> pending;
    for (HTREEITEM item = TreeView_GetRoot(tree); item; item = TreeView_GetNextSibling(tree, item))
        pending.push_back(item);
    for (size_t i = 0; i < pending.size(); ++i) {
        HTREEITEM item = pending[i];
        std::vector<HTREEITEM> children;
        for (HTREEITEM child = TreeView_GetChild(tree, item); child; child = TreeView_GetNextSibling(tree, child))
            children.push_back(child);
        pending.insert(pending.begin() + static_cast<long>(i) + 1, children.begin(), children.end());
        TreeView_SelectItem(tree, item);
        CTestFrame::PumpPending();
        visit(ItemText(tree, item), ItemText(tree, TreeView_GetParent(tree, item)));
    }
}

std::vector<std::wstring> SaveControlScreenshots(CTestFrame& frameApp, const std::wstring& systemTag,
                                                 const std::wstring& folder)
{
    ::CreateDirectoryW(folder.c_str(), nullptr);
    std::vector<std::wstring> saved;
    auto save = [&](COpenedControl& control, const std::wstring& name) {
        const std::wstring path = folder + L"\\" + name;
        if (!control.SaveScreenshot(path))
            throw std::runtime_error("a picture could not be written");
        saved.push_back(name);
    };
    {
        COpenedControl main(frameApp, systemTag, kMainControlFunction);
        if (!main.IsOpen())
            throw std::runtime_error("the frame could not open the DTM's main control");
        std::map<std::wstring, int> seen;
        main.ForEachNavigationEntry([&](const std::wstring& label, const std::wstring& parent) {
            save(main, FileName(seen[label]++ ? label + L" (" + parent + L")" : label));
        });
    }
    for (const auto& single : {std::make_pair(kOfflineFunction, L"Offline"), std::make_pair(kTrendFunction, L"Trend")}) {
        COpenedControl control(frameApp, systemTag, single.first);
        if (!control.IsOpen())
            throw std::runtime_error("the frame could not open the DTM's Offline or Trend control");
        save(control, FileName(single.second));
    }
    frameApp.Container().RemoveDtms();
    return saved;
}

} // namespace frame
