#pragma once
// What the device's three edit models share: item reads and writes through the DTM's base
// services, the event rows their tables have in common, and the About button.
#include <windows.h>

#include "gui/framework/CEditModelBase.h"

class CUIEventBase;

// The About icon of the toolbar.
constexpr UINT kAboutIconResource = 275;
// The identification area's pictures: the device photograph and the maker's logo banner.
constexpr int kDevicePictureResource = 269;
constexpr int kLogoBannerResource = 277;
// The About command of the Offline and Trend toolbars.
constexpr int kSingleViewAbout = 0;

class CDeviceEditModelBase : public CEditModelBase {
public:
    CDeviceEditModelBase() = default;
    ~CDeviceEditModelBase() override;

    // An empty tag never reaches the DTM; a failing call is raised (the HRESULT as a _com_error).
    _variant_t GetValue(const _bstr_t& tag) override;
    void SetValue(const _bstr_t& tag, const VARIANT& value) override;

    HICON AboutIcon() const { return m_aboutIcon; }

protected:
    // The rows every table serves; each answers true. A failing DTM call is raised.
    bool OnTextRead(CUIEventBase* event);
    bool OnTextWrite(CUIEventBase* event);
    bool OnComboWrite(CUIEventBase* event);
    bool OnComboRead(CUIEventBase* event);
    bool OnCommand(CUIEventBase* event);
    bool OnStaticText(CUIEventBase* event);
    bool OnViewActivated(CUIEventBase* event);
    // Shows the user-interface library's version information, only while private dialogs are
    // enabled.
    void ShowAbout();
    // The About icon loaded; the toolbar gets its button under that command id when it loads.
    void AddAboutButton(int commandId);
    // The pictures and second line of the identification area.
    void SetIdentification(const _bstr_t& line2);
    // The frame of the Offline and Trend controls: no action area, no navigation, About under
    // command 0, the identification area.
    void InitSingleViewFrame();
    // The reduced table of the Offline and Trend controls (false for a row it does not serve);
    // without text rows a text read is not served and a text write is accepted unwritten.
    bool HandleSingleViewEvent(CUIEventBase* event, bool textRows);

    HICON m_aboutIcon = nullptr;
};

// The text of a value; a value that has none raises.
_bstr_t ValueText(const _variant_t& value);
// The value as a long; a value that is no number raises.
long ValueLong(const _variant_t& value);
