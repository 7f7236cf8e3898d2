#pragma once
// The ActiveX control of the trend view.
#include <windows.h>

#include "Tav2UrxBasicDTMGUI.h"
#include "gui/Tav2UrxBasicDTMGUIResource.h"
#include "gui/framework/ControlRegistration.h"
#include "gui/framework/GuiModule.h"
#include "platform/com/ComCoClass.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/activex/CompositeControl.h"
#include "platform/win/MessageMap.h"

class CTrend : public CComObjectRootEx<CComSingleThreadModel>,
              public CComCoClass<CTrend, &CLSID_Trend>,
              public CCompositeControlBase,
              public IDispatchImpl<ITrend, &IID_ITrend, &LIBID_Tav2UrxBasicDTMGUILib, 1, 0> {
public:
    enum { IDD = IDD_TREND };

    CTrend() : CCompositeControlBase(CLSID_Trend, LIBID_Tav2UrxBasicDTMGUILib, GuiModule(), IDD) {}

    DECLARE_CONTROL_REGISTRY_RESOURCEID(IDR_TREND)

    BEGIN_COM_MAP(CTrend)
        COM_INTERFACE_ENTRY(ITrend)
        COM_INTERFACE_ENTRY2(IDispatch, ITrend)
        COMPOSITE_CONTROL_INTERFACES()
    END_COM_MAP()

    IUnknown* GetControllingIdentity() override { return GetUnknown(); }

    BEGIN_MSG_MAP(CTrend)
    END_MSG_MAP()
};
