#pragma once
// The ActiveX control of the offline parameter view.
#include <windows.h>

#include "Tav2UrxBasicDTMGUI.h"
#include "gui/Tav2UrxBasicDTMGUIResource.h"
#include "platform/com/ComCoClass.h"
#include "platform/com/DispatchImpl.h"
#include "gui/framework/ControlRegistration.h"

class COffline : public CComObjectRootEx<CComSingleThreadModel>,
              public CComCoClass<COffline, &CLSID_Offline>,
              public IDispatchImpl<IOffline, &IID_IOffline, &LIBID_Tav2UrxBasicDTMGUILib, 1, 0> {
public:
    DECLARE_CONTROL_REGISTRY_RESOURCEID(IDR_OFFLINE)

    BEGIN_COM_MAP(COffline)
        COM_INTERFACE_ENTRY(IOffline)
        COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()
};
