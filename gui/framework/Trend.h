#pragma once
// The ActiveX control of the trend view.
#include <windows.h>

#include "Tav2UrxBasicDTMGUI.h"
#include "gui/Tav2UrxBasicDTMGUIResource.h"
#include "platform/com/ComCoClass.h"
#include "platform/com/DispatchImpl.h"
#include "gui/framework/ControlRegistration.h"

class CTrend : public CComObjectRootEx<CComSingleThreadModel>,
              public CComCoClass<CTrend, &CLSID_Trend>,
              public IDispatchImpl<ITrend, &IID_ITrend, &LIBID_Tav2UrxBasicDTMGUILib, 1, 0> {
public:
    DECLARE_CONTROL_REGISTRY_RESOURCEID(IDR_TREND)

    BEGIN_COM_MAP(CTrend)
        COM_INTERFACE_ENTRY(ITrend)
        COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()
};
