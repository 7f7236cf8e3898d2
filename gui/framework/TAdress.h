#pragma once
// The ActiveX control of the target-address dialog.
#include <windows.h>

#include "Tav2UrxBasicDTMGUI.h"
#include "gui/Tav2UrxBasicDTMGUIResource.h"
#include "platform/com/ComCoClass.h"
#include "platform/com/DispatchImpl.h"
#include "gui/framework/ControlRegistration.h"

class CTAdress : public CComObjectRootEx<CComSingleThreadModel>,
              public CComCoClass<CTAdress, &CLSID_TAdress>,
              public IDispatchImpl<ITAdress, &IID_ITAdress, &LIBID_Tav2UrxBasicDTMGUILib, 1, 0> {
public:
    DECLARE_CONTROL_REGISTRY_RESOURCEID(IDR_TADRESS)

    BEGIN_COM_MAP(CTAdress)
        COM_INTERFACE_ENTRY(ITAdress)
        COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()
};
