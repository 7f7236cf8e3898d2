#pragma once
// The ActiveX control of the target-address dialog.
#include <windows.h>

#include "Tav2UrxBasicDTMGUI.h"
#include "gui/Tav2UrxBasicDTMGUIResource.h"
#include "gui/framework/ControlRegistration.h"
#include "gui/framework/GuiModule.h"
#include "platform/com/ComCoClass.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/activex/CompositeControl.h"
#include "platform/win/MessageMap.h"

class CTAdress : public CComObjectRootEx<CComSingleThreadModel>,
              public CComCoClass<CTAdress, &CLSID_TAdress>,
              public CCompositeControlBase,
              public IDispatchImpl<ITAdress, &IID_ITAdress, &LIBID_Tav2UrxBasicDTMGUILib, 1, 0> {
public:
    enum { IDD = IDD_TADRESS };

    CTAdress() : CCompositeControlBase(CLSID_TAdress, LIBID_Tav2UrxBasicDTMGUILib, GuiModule(), IDD) {}

    DECLARE_CONTROL_REGISTRY_RESOURCEID(IDR_TADRESS)

    BEGIN_COM_MAP(CTAdress)
        COM_INTERFACE_ENTRY(ITAdress)
        COM_INTERFACE_ENTRY2(IDispatch, ITAdress)
        COMPOSITE_CONTROL_INTERFACES()
    END_COM_MAP()

    IUnknown* GetControllingIdentity() override { return GetUnknown(); }

    BEGIN_MSG_MAP(CTAdress)
    END_MSG_MAP()
};
