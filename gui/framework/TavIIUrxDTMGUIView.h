#pragma once
// The ActiveX control of the main online view.
#include "gui/Tav2UrxBasicDTMGUIResource.h"
#include "gui/framework/CHostedControl.h"
#include "gui/framework/ControlRegistration.h"

class CTavIIUrxDTMGUIView : public CHostedControl<CTavIIUrxDTMGUIView, ITavIIUrxDTMGUIView, &IID_ITavIIUrxDTMGUIView, &CLSID_Tav2UrxDTMGUIView, IDD_TAVIIURXDTMGUIVIEW> {
public:
    DECLARE_CONTROL_REGISTRY_RESOURCEID(IDR_TAVIIURXDTMGUIVIEW)

    static const wchar_t* ProgId() { return L"Tav2UrxBasicDTMGUI.Tav2UrxDTMGUIView"; }
};
