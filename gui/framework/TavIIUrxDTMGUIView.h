#pragma once
// The ActiveX control of the main online view.
#include <windows.h>

#include "Tav2UrxBasicDTMGUI.h"
#include "gui/Tav2UrxBasicDTMGUIResource.h"
#include "platform/com/ComCoClass.h"
#include "platform/com/DispatchImpl.h"
#include "gui/framework/ControlRegistration.h"

class CTavIIUrxDTMGUIView : public CComObjectRootEx<CComSingleThreadModel>,
              public CComCoClass<CTavIIUrxDTMGUIView, &CLSID_Tav2UrxDTMGUIView>,
              public IDispatchImpl<ITavIIUrxDTMGUIView, &IID_ITavIIUrxDTMGUIView, &LIBID_Tav2UrxBasicDTMGUILib, 1, 0> {
public:
    DECLARE_CONTROL_REGISTRY_RESOURCEID(IDR_TAVIIURXDTMGUIVIEW)

    BEGIN_COM_MAP(CTavIIUrxDTMGUIView)
        COM_INTERFACE_ENTRY(ITavIIUrxDTMGUIView)
        COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()
};
