#pragma once
// The ActiveX control of the target-address dialog: the user picks the device's HART polling
// address (0 to 15) and applies it.
#include <windows.h>

#include "Fdt100.h"
#include "Tav2UrxBasicDTMGUI.h"
#include "YorlanSatellite01.h"
#include "device/DeviceOperation.h"
#include "gui/framework/hosting/Tav2UrxBasicDTMGUIResource.h"
#include "gui/framework/hosting/CSimpleActiveXImpl.h"
#include "gui/framework/hosting/ControlRegistration.h"
#include "gui/framework/hosting/GuiModule.h"
#include "platform/com/ComCoClass.h"
#include "platform/com/DispatchImpl.h"
#include "platform/activex/CompositeControl.h"
#include "platform/win/MessageMap.h"
#include "platform/win/ScrollSupport.h"

class CTAdress : public CComObjectRootEx<CComSingleThreadModel>,
                 public CComCoClass<CTAdress, &CLSID_TAdress>,
                 public CCompositeControlBase,
                 public CSimpleActiveXImpl,
                 public IDispatchImpl<ITAdress, &IID_ITAdress, &LIBID_Tav2UrxBasicDTMGUILib, 1, 0>,
                 public IDispatchImpl<IDtmActiveXControl, &IID_IDtmActiveXControl, &LIBID_Fdt100, 1, 20100>,
                 public IDispatchImpl<IUpdateUI, &IID_IUpdateUI, &LIBID_YORLANSATELLITE_01Lib, 1, 0> {
public:
    enum { IDD = IDD_TADRESS };
    // The item of the polling address and the operation that restarts the connection with it.
    static constexpr const wchar_t* kAddressItem = L"1010";
    static constexpr long kRestartOnline = DeviceOperation::kRestartOnline;
    static constexpr int kHighestAddress = 15;

    CTAdress() : CCompositeControlBase(CLSID_TAdress, LIBID_Tav2UrxBasicDTMGUILib, GuiModule(), IDD) {}

    DECLARE_CONTROL_REGISTRY_RESOURCEID(IDR_TADRESS)

    BEGIN_COM_MAP(CTAdress)
        COM_INTERFACE_ENTRY(ITAdress)
        COM_INTERFACE_ENTRY2(IDispatch, ITAdress)
        COM_INTERFACE_ENTRY(IDtmActiveXControl)
        COM_INTERFACE_ENTRY(IUpdateUI)
        COMPOSITE_CONTROL_INTERFACES()
    END_COM_MAP()

    HRESULT FinalConstruct()
    {
        m_progId = L"Tav2UrxBasicDTMGUI.TAdress";
        return S_OK;
    }

    // A frame may release the control in any state: the window goes while the object is whole.
    void FinalRelease() { EndControl(); }

    IUnknown* GetControllingIdentity() override { return GetUnknown(); }
    IUnknown* GetControlUnknown() override { return GetUnknown(); }
    HWND GetHwnd() override { return m_hWnd; }
    void SetScrollSize(SIZE size) override;

    HRESULT STDMETHODCALLTYPE Init(FdtUUIDString invokeId, FdtXmlDocument functionCall, IDtm* dtm,
                                   VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE PrepareToRelease(VARIANT_BOOL* result) override;
    using CCompositeControlBase::Update;
    // The control ignores the DTM's notifications.
    HRESULT STDMETHODCALLTYPE Update(LONG, VARIANT) override { return S_OK; }

    void SetUserLevel(const _bstr_t& level);

    BEGIN_MSG_MAP(CTAdress)
        MESSAGE_HANDLER(WM_MOUSEACTIVATE, OnMouseActivate)
        MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_HANDLER(IDC_TADRESS_ADDRESS, CBN_SELCHANGE, OnSelectionChange)
        COMMAND_ID_HANDLER(IDC_TADRESS_APPLY, OnApply)
        COMMAND_ID_HANDLER(IDC_TADRESS_CLOSE, OnClose)
        MESSAGE_HANDLER(WM_VSCROLL, OnScroll)
        MESSAGE_HANDLER(WM_HSCROLL, OnScroll)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSelectionChange(WORD, WORD, HWND, BOOL&);
    LRESULT OnApply(WORD, WORD, HWND, BOOL&);
    LRESULT OnClose(WORD, WORD, HWND, BOOL&);
    LRESULT OnScroll(UINT message, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL& handled);
    HWND Item(int id) const { return m_hWnd ? ::GetDlgItem(m_hWnd, id) : nullptr; }
    void SelectStoredAddress(IDTMBaseServices* services);
    void EnableEditing(bool enable);

    CScrollSupport m_scroll;
};
