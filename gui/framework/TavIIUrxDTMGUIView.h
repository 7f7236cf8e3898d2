#pragma once
// The ActiveX control of the main online view.
#include <windows.h>

#include "Tav2UrxBasicDTMGUI.h"
#include "gui/Tav2UrxBasicDTMGUIResource.h"
#include "gui/framework/ControlRegistration.h"
#include "gui/framework/GuiModule.h"
#include "platform/com/ComCoClass.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/activex/CompositeControl.h"
#include "platform/win/MessageMap.h"

class CTavIIUrxDTMGUIView : public CComObjectRootEx<CComSingleThreadModel>,
              public CComCoClass<CTavIIUrxDTMGUIView, &CLSID_Tav2UrxDTMGUIView>,
              public CCompositeControlBase,
              public IDispatchImpl<ITavIIUrxDTMGUIView, &IID_ITavIIUrxDTMGUIView, &LIBID_Tav2UrxBasicDTMGUILib, 1, 0> {
public:
    enum { IDD = IDD_TAVIIURXDTMGUIVIEW };

    CTavIIUrxDTMGUIView() : CCompositeControlBase(CLSID_Tav2UrxDTMGUIView, LIBID_Tav2UrxBasicDTMGUILib, GuiModule(), IDD) {}

    DECLARE_CONTROL_REGISTRY_RESOURCEID(IDR_TAVIIURXDTMGUIVIEW)

    BEGIN_COM_MAP(CTavIIUrxDTMGUIView)
        COM_INTERFACE_ENTRY(ITavIIUrxDTMGUIView)
        COM_INTERFACE_ENTRY2(IDispatch, ITavIIUrxDTMGUIView)
        COMPOSITE_CONTROL_INTERFACES()
    END_COM_MAP()

    IUnknown* GetControllingIdentity() override { return GetUnknown(); }

    BEGIN_MSG_MAP(CTavIIUrxDTMGUIView)
    END_MSG_MAP()
};
