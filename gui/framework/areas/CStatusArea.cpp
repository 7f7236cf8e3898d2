#include "gui/framework/areas/CStatusArea.h"

#include <commctrl.h>

#include "device/DeviceOperation.h"
#include "gui/framework/ITextResource.h"
#include "gui/framework/IconCache.h"
#include "gui/framework/UIHelpers.h"

namespace {

enum Pane { kOnlinePane = 0, kCommunicationPane = 1, kLockPane = 2, kDataSetPane = 3, kDeviceStatusPane = 6,
            kTextPane = 8 };

const int kPaneWidths[CStatusArea::kPaneCount] = {120, 24, 140, 24, 24, 24, 24, 24, 0};

struct StateRow {
    int value;
    int iconId;   // 0: no icon
    int textId;   // -1: no text
};

// Each table ends with the row for every other value.
const StateRow kOnlineStates[] = {{0, 5, 0}, {2, 4, -1}, {3, 3, -1}, {4, 1, -1}, {-1, 2, 1}};
const StateRow kDataSetStates[] = {{1, 31, 3}, {2, 30, 4}, {3, 0, 5}, {-1, 0, 6}};
const StateRow kLockStates[] = {{1, 6, 8}, {2, 7, 9}, {3, 8, 10}, {4, 9, 11}, {-1, 0, -1}};
const StateRow kDeviceStates[] = {{1, 12, 13}, {2, 13, 14}, {3, 35, 15}, {4, 11, 16}, {5, 36, 17}, {-1, 0, -1}};

template <size_t N>
const StateRow& RowOf(const StateRow (&table)[N], int value)
{
    for (size_t i = 0; i + 1 < N; ++i)
        if (table[i].value == value)
            return table[i];
    return table[N - 1];
}

// The DTM's names of its states, as the panes take them.
struct NameRow {
    const wchar_t* name;
    int value;
};
const NameRow kOnlineNames[] = {{L"Online", 0}, {L"GoingOnline", 2}, {L"GoingOffline", 3}, {L"Aborted", 4}};
const NameRow kDataSetNames[] = {{L"default", 0}, {L"validModified", 1}, {L"invalidModified", 2},
                                 {L"allDataLoaded", 3}};

template <size_t N>
int ValueOf(const NameRow (&table)[N], const _bstr_t& name, int otherwise)
{
    for (const NameRow& row : table)
        if (name == _bstr_t(row.name))
            return row.value;
    return otherwise;
}

} // namespace

HWND CStatusArea::Create(HWND parent)
{
    m_hWnd = ::CreateWindowExW(0, STATUSCLASSNAMEW, L"",
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | SBARS_TOOLTIPS, 0, 0, 0,
                               0, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kControlId)), nullptr,
                               nullptr);
    if (!m_hWnd)
        return nullptr;
    int borders[3] = {};
    ::SendMessageW(m_hWnd, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    int edges[kPaneCount] = {};
    edges[0] = kPaneWidths[0];
    for (int i = 1; i < kPaneCount - 1; ++i)
        edges[i] = edges[i - 1] + kPaneWidths[i] + borders[2];
    edges[kPaneCount - 1] = -1;
    ::SendMessageW(m_hWnd, SB_SETPARTS, kPaneCount, reinterpret_cast<LPARAM>(edges));
    return m_hWnd;
}

_bstr_t CStatusArea::Text(int id) { return m_texts ? m_texts->GetTextById(id) : _bstr_t(L""); }

void CStatusArea::ClearPane(int pane)
{
    if (!m_hWnd)
        return;
    ::SendMessageW(m_hWnd, SB_SETTEXTW, pane, reinterpret_cast<LPARAM>(L""));
    ::SendMessageW(m_hWnd, SB_SETTIPTEXTW, pane, reinterpret_cast<LPARAM>(L""));
    ::SendMessageW(m_hWnd, SB_SETICON, pane, 0);
}

void CStatusArea::ShowPane(int pane, int iconId, int textId, bool asTooltip)
{
    ClearPane(pane);
    if (!m_hWnd)
        return;
    if (iconId)
        ::SendMessageW(m_hWnd, SB_SETICON, pane, reinterpret_cast<LPARAM>(GetCachedIcon(iconId)));
    if (textId < 0)
        return;
    const _bstr_t text = Text(textId);
    const wchar_t* chars = text.length() ? static_cast<const wchar_t*>(text) : L"";
    ::SendMessageW(m_hWnd, asTooltip ? SB_SETTIPTEXTW : SB_SETTEXTW, pane, reinterpret_cast<LPARAM>(chars));
}

void CStatusArea::SetText(const _bstr_t& text)
{
    if (m_hWnd)
        ::SendMessageW(m_hWnd, SB_SETTEXTW, kTextPane,
                       reinterpret_cast<LPARAM>(text.length() ? static_cast<const wchar_t*>(text) : L""));
}

void CStatusArea::SetOnlineState(int state)
{
    const StateRow& row = RowOf(kOnlineStates, state);
    ShowPane(kOnlinePane, row.iconId, row.textId, false);
}

void CStatusArea::SetDataSetState(int state)
{
    const StateRow& row = RowOf(kDataSetStates, state);
    ShowPane(kDataSetPane, row.iconId, row.textId, true);
}

void CStatusArea::SetLockState(int state)
{
    const StateRow& row = RowOf(kLockStates, state);
    ShowPane(kLockPane, row.iconId, row.textId, false);
}

void CStatusArea::SetDeviceStatus(int status)
{
    const StateRow& row = RowOf(kDeviceStates, status);
    ShowPane(kDeviceStatusPane, row.iconId, row.textId, true);
}

void CStatusArea::SetCommunicating(bool on)
{
    if (on)
        ShowPane(kCommunicationPane, 16, 7, true);
    else
        ClearPane(kCommunicationPane);
}

void CStatusArea::ShowStateNames(const _bstr_t& state, const _bstr_t& dataSetState)
{
    if (state.length())
        SetOnlineState(ValueOf(kOnlineNames, state, 1));
    if (dataSetState.length())
        SetDataSetState(ValueOf(kDataSetNames, dataSetState, 0));
}

void CStatusArea::Update(long code, const _bstr_t& text)
{
    if (code != DeviceNotice::kState)
        return;
    CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(text);
    if (!document)
        return;
    // A partial document changes only the panes whose attributes it carries.
    ShowStateNames(GetNodeText(document, L"//@state", L""), GetNodeText(document, L"//@dataSetState", L""));
    const _bstr_t communicating = GetNodeText(document, L"//@isCommunicating", L"");
    if (communicating.length())
        SetCommunicating(communicating == _bstr_t(L"1"));
}
