#pragma once
// The ActiveX control of the offline parameter view.
#include <windows.h>

#include "Tav2UrxBasicDTMGUI.h"
#include "gui/Tav2UrxBasicDTMGUIResource.h"
#include "gui/framework/ControlRegistration.h"
#include "gui/framework/GuiModule.h"
#include "platform/com/ComCoClass.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/activex/CompositeControl.h"
#include "platform/win/MessageMap.h"

class COffline : public CComObjectRootEx<CComSingleThreadModel>,
              public CComCoClass<COffline, &CLSID_Offline>,
              public CCompositeControlBase,
              public IDispatchImpl<IOffline, &IID_IOffline, &LIBID_Tav2UrxBasicDTMGUILib, 1, 0> {
public:
    enum { IDD = IDD_OFFLINE };

    COffline() : CCompositeControlBase(CLSID_Offline, LIBID_Tav2UrxBasicDTMGUILib, GuiModule(), IDD) {}

    DECLARE_CONTROL_REGISTRY_RESOURCEID(IDR_OFFLINE)

    BEGIN_COM_MAP(COffline)
        COM_INTERFACE_ENTRY(IOffline)
        COM_INTERFACE_ENTRY2(IDispatch, IOffline)
        COMPOSITE_CONTROL_INTERFACES()
    END_COM_MAP()

    IUnknown* GetControllingIdentity() override { return GetUnknown(); }

    BEGIN_MSG_MAP(COffline)
    END_MSG_MAP()
};
