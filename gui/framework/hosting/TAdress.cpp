#include "gui/framework/hosting/TAdress.h"

#include <comdef.h>

#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "foundation/MethodBody.h"
#include "gui/framework/UIHelpers.h"

HRESULT CTAdress::Init(FdtUUIDString invokeId, FdtXmlDocument functionCall, IDtm* dtm, VARIANT_BOOL* result)
{
    return RunPresetBoolBody(CODE_SITE(L"CTAdress::Init"), result, VARIANT_FALSE, [&] {
        if (Bind(invokeId, functionCall, dtm))
            *result = VARIANT_TRUE;
        if (!m_baseServices)
            return;
        _bstr_t info;
        m_baseServices->GetDTMInfo(info.GetAddress());
        SetUserLevel(GetNodeText(LoadXmlDocument(info), L"//@userLevel", L""));
        SelectStoredAddress(m_baseServices);
    });
}

void CTAdress::SelectStoredAddress(IDTMBaseServices* services)
{
    _variant_t value;
    if (FAILED(services->GetItem(_bstr_t(kAddressItem), &value)))
        return;
    _variant_t address;
    if (FAILED(::VariantChangeType(&address, &value, 0, VT_I4)))
        return;
    if (address.lVal < 0 || address.lVal > kHighestAddress)
        return;
    if (HWND combo = Item(IDC_TADRESS_ADDRESS))
        ::SendMessageW(combo, CB_SETCURSEL, address.lVal, 0);
    m_storedAddress = address.lVal;
}

void CTAdress::SetUserLevel(const _bstr_t& level)
{
    const bool before = IsEditAllowed();
    m_userLevel = level;
    const bool now = IsEditAllowed();
    if (now && before)
        return;
    EnableEditing(now);
}

void CTAdress::EnableEditing(bool enable)
{
    ::EnableWindow(Item(IDC_TADRESS_ADDRESS), enable);
    ::EnableWindow(Item(IDC_TADRESS_APPLY), enable);
    ::EnableWindow(Item(IDC_TADRESS_CLOSE), enable);
}

HRESULT CTAdress::PrepareToRelease(VARIANT_BOOL* result)
{
    return RunPresetBoolBody(CODE_SITE(L"CTAdress::PrepareToRelease"), result, VARIANT_TRUE, [&] { Unbind(); });
}

LRESULT CTAdress::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    HWND combo = Item(IDC_TADRESS_ADDRESS);
    for (int address = 0; address <= kHighestAddress; ++address)
        ::SendMessageW(combo, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(CConversions::int_to_string(address))));
    ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
    // Init may have come before the window (or the window is made again after deactivation): the
    // address and the user level it read are shown now.
    if (IsBound()) {
        ::SendMessageW(combo, CB_SETCURSEL, m_storedAddress, 0);
        if (!IsEditAllowed())
            EnableEditing(false);
    }
    RECT group = {};
    ::GetWindowRect(Item(IDC_TADRESS_GROUP), &group);
    POINT corner = {group.right, group.bottom};
    ::ScreenToClient(m_hWnd, &corner);
    m_scroll.Attach(m_hWnd);
    SetScrollSize(SIZE{corner.x + 20, corner.y + 20});
    return TRUE;
}

LRESULT CTAdress::OnSelectionChange(WORD, WORD, HWND, BOOL&)
{
    if (!IsBound())
        return 0;
    const LRESULT selected = ::SendMessageW(Item(IDC_TADRESS_ADDRESS), CB_GETCURSEL, 0, 0);
    ::EnableWindow(Item(IDC_TADRESS_APPLY), selected != m_storedAddress);
    return 0;
}

LRESULT CTAdress::OnApply(WORD, WORD, HWND, BOOL&)
{
    HWND combo = Item(IDC_TADRESS_ADDRESS);
    if (!combo || !IsBound())
        return 0;
    const int selected = static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
    _variant_t address;
    address.vt = VT_INT;
    address.intVal = selected;
    VARIANT_BOOL accepted = VARIANT_FALSE;
    // Only an address the DTM took is worth a restart: otherwise the device would be sought at the
    // old address while this dialog shows the new one as stored.
    if (FAILED(m_baseServices->SetItem(_bstr_t(kAddressItem), address, &accepted)) || accepted != VARIANT_TRUE)
        return 0;
    VARIANT_BOOL restarted = VARIANT_FALSE;
    const _bstr_t restartItem(DeviceOperation::ItemKey(kRestartOnline).c_str());
    if (FAILED(m_baseServices->SetItem(restartItem, _variant_t(), &restarted)))
        return 0;
    ::EnableWindow(Item(IDC_TADRESS_APPLY), FALSE);
    m_storedAddress = selected;
    return 0;
}

LRESULT CTAdress::OnClose(WORD, WORD, HWND, BOOL&)
{
    if (IsBound())
        m_baseServices->CloseRequest(m_invokeId);
    return 0;
}

void CTAdress::SetScrollSize(SIZE size) { m_scroll.SetScrollSize(size); }

LRESULT CTAdress::OnSize(UINT, WPARAM, LPARAM, BOOL& handled)
{
    m_scroll.UpdateScrollBars();
    handled = FALSE;
    return 0;
}

LRESULT CTAdress::OnScroll(UINT message, WPARAM wParam, LPARAM, BOOL&)
{
    m_scroll.OnScroll(message, wParam);
    return 0;
}
