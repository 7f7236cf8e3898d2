#pragma once
// The glue of a control with a navigation tree: a composite ActiveX control over its dialog
// template with the framework base, its own dual interface, IDtmActiveXControl and IUpdateUI.
#include <windows.h>

#include "Fdt100.h"
#include "Tav2UrxBasicDTMGUI.h"
#include "YorlanSatellite01.h"
#include "gui/framework/hosting/CFdtActiveXImpl.h"
#include "gui/framework/hosting/GuiModule.h"
#include "platform/com/ComCoClass.h"
#include "platform/com/DispatchImpl.h"
#include "platform/activex/CompositeControl.h"

template <class T, class Own, const IID* ownIid, const CLSID* clsid, UINT templateId>
class CHostedControl : public CComObjectRootEx<CComSingleThreadModel>,
                       public CComCoClass<T, clsid>,
                       public CCompositeControlBase,
                       public CFdtActiveXImpl,
                       public IDispatchImpl<Own, ownIid, &LIBID_Tav2UrxBasicDTMGUILib, 1, 0>,
                       public IDispatchImpl<IDtmActiveXControl, &IID_IDtmActiveXControl, &LIBID_Fdt100, 1, 20100>,
                       public IDispatchImpl<IUpdateUI, &IID_IUpdateUI, &LIBID_YORLANSATELLITE_01Lib, 1, 0> {
public:
    enum { IDD = templateId };

    CHostedControl() : CCompositeControlBase(*clsid, LIBID_Tav2UrxBasicDTMGUILib, GuiModule(), templateId) {}

    BEGIN_COM_MAP(CHostedControl)
        COM_INTERFACE_ENTRY(Own)
        COM_INTERFACE_ENTRY2(IDispatch, Own)
        COM_INTERFACE_ENTRY(IDtmActiveXControl)
        COM_INTERFACE_ENTRY(IUpdateUI)
        COMPOSITE_CONTROL_INTERFACES()
    END_COM_MAP()

    HRESULT FinalConstruct()
    {
        SetProgId(_bstr_t(T::ProgId()));
        return S_OK;
    }

    // A frame may release the control in any state: the window goes while the object is whole.
    void FinalRelease() { EndControl(); }

    IUnknown* GetControllingIdentity() override { return GetUnknown(); }
    IUnknown* GetControlUnknown() override { return GetUnknown(); }
    HWND GetHwnd() override { return m_hWnd; }

    HRESULT STDMETHODCALLTYPE Init(FdtUUIDString invokeId, FdtXmlDocument functionCall, IDtm* dtm,
                                   VARIANT_BOOL* result) override
    {
        return InitControl(invokeId, functionCall, dtm, result);
    }
    HRESULT STDMETHODCALLTYPE PrepareToRelease(VARIANT_BOOL* result) override
    {
        return PrepareControlRelease(result);
    }
    using CCompositeControlBase::Update;
    HRESULT STDMETHODCALLTYPE Update(LONG code, VARIANT value) override { return UpdateControl(code, value); }

    // The framework's handling first, then the composite control's default.
    BEGIN_MSG_MAP(CHostedControl)
        MESSAGE_HANDLER(WM_MOUSEACTIVATE, OnMouseActivate)
        MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
        CHAIN_MSG_MAP(CFdtActiveXImpl)
    END_MSG_MAP()
};
