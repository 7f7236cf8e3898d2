// The configuration pages in the main control with a fake DTM: Device Setup, Configuration (the
// reset and the PST limits put back into psi), General (device date, the pressure unit change
// that converts all seven pressure settings or none) and the commissioning Configuration page.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "DialogAnswerer.h"
#include "foundation/Conversions.h"
#include "ScreenFixture.h"
#include "ViewInput.h"
#include "gui/framework/UIHelpers.h"
#include "gui/framework/controls/IFdtControl.h"
#include "gui/screens/CCommConfigDlg.h"
#include "gui/screens/CConfigGeneralDlg.h"
#include "gui/screens/CConfigurationDlg.h"
#include "gui/screens/CDeviceSetupDlg.h"
#include "gui/screens/CPressureSettings.h"

namespace {

using testscreens::CMainControlFixture;
using testscreens::WindowText;


// The seven pressure settings in psi, and the unit.
void StorePressureSettings(fake::CFakeDtm& dtm, const wchar_t* unit)
{
    dtm.items[L"4003"] = unit;
    dtm.items[L"5005"] = L"40";
    dtm.items[L"5006"] = L"120";
    dtm.items[L"16001"] = L"2.068";
    dtm.items[L"16005"] = L"1.5";
    dtm.items[L"16006"] = L"4";
    dtm.items[L"16007"] = L"0.5";
    dtm.items[L"16008"] = L"1";
}

class ConfigurationViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        StorePressureSettings(*m_hosted.dtm, L"6");
        m_hosted.dtm->items[L"4000"] = L"106-3-4";
        m_hosted.dtm->items[L"1006"] = L"PV-1";
        m_hosted.dtm->items[L"1007"] = L"FEED VALVE";
        m_hosted.dtm->items[L"3001"] = L"CHECKED";
        m_hosted.dtm->items[L"1008"] = L"42";
        m_hosted.dtm->items[L"4001"] = L"2";
        m_hosted.dtm->items[L"4004"] = L"1";
        m_hosted.dtm->items[L"3000"] = L"0";
        m_hosted.dtm->items[L"4005"] = L"1";
        m_hosted.dtm->items[L"4006"] = L"2";
    }
    template <class View>
    View* Open(long viewId)
    {
        if (!m_opened) {
            EXPECT_TRUE(m_hosted.Open());
            m_opened = true;
        }
        return m_hosted.OpenViewAs<View>(viewId);
    }
    std::vector<std::wstring> WrittenTags() const
    {
        std::vector<std::wstring> tags;
        for (const fake::SetItemCall& call : m_hosted.dtm->setItems)
            tags.push_back(call.tag);
        return tags;
    }
    std::wstring LastWrite(const wchar_t* tag) const
    {
        const std::vector<fake::SetItemCall> writes = m_hosted.WritesOf(tag);
        return writes.empty() ? L"(none)" : writes.back().text;
    }
    void ChooseUnit(CConfigGeneralDlg& view, int index)
    {
        testscreens::Choose(view.GetHwnd(), IDC_GENERAL_PRESSURE_UNIT, index);
    }

    testsupport::ComApartment m_com;
    CMainControlFixture m_hosted;
    bool m_opened = false;
};

// Every page carries the common header first, then its own controls on their tags.
TEST_F(ConfigurationViews, PagesBindTheirControlsToTheirTags)
{
    struct Case {
        long viewId;
        std::vector<std::pair<long, const wchar_t*>> tags;
    };
    const std::vector<std::pair<long, const wchar_t*>> header = {
        {3, L"1001"}, {4, L"1003"}, {5, L"1000"}, {6, L"1002"}, {7, L"1004"}, {8, L"1005"}, {9, L"0"}};
    const Case cases[] = {
        {2, {}},
        {4, {{10, L"6"}}},
        {5, {{10, L"4006"}, {11, L"1006"}, {12, L"1007"}, {13, L"3001"}, {15, L"1008"}, {16, L"4001"},
             {17, L"4003"}, {18, L"4004"}, {19, L"3000"}, {20, L"4005"}}},
        {15, {{10, L"1006"}, {11, L"3000"}}},
    };
    EXPECT_TRUE(m_hosted.Open());
    m_opened = true;
    for (const Case& c : cases) {
        auto* view = dynamic_cast<CApplicationViewCore*>(m_hosted.OpenView(c.viewId));
        ASSERT_NE(nullptr, view) << c.viewId;
        std::vector<std::pair<long, const wchar_t*>> expected = header;
        expected.insert(expected.end(), c.tags.begin(), c.tags.end());
        for (const auto& entry : expected) {
            IFdtControl* control = view->GetControl(entry.first);
            ASSERT_NE(nullptr, control) << c.viewId << "/" << entry.first;
            EXPECT_EQ(_bstr_t(entry.second), control->GetTag()) << c.viewId << "/" << entry.first;
        }
        EXPECT_EQ(nullptr, view->GetControl(14)) << c.viewId;
        EXPECT_EQ(L"PV-1", WindowText(GetDlgItem(view->GetHwnd(), 203))) << c.viewId;
        EXPECT_EQ(c.viewId == 2 ? kModeAny : kModeSetup, view->GetRequiredModeMask()) << c.viewId;
    }
}

TEST_F(ConfigurationViews, GeneralPageShowsTheItems)
{
    auto* view = Open<CConfigGeneralDlg>(5);
    ASSERT_NE(nullptr, view);
    HWND page = view->GetHwnd();
    EXPECT_EQ(L"FEED VALVE", WindowText(GetDlgItem(page, IDC_GENERAL_DESCRIPTOR)));
    EXPECT_EQ(L"42", WindowText(GetDlgItem(page, IDC_GENERAL_FINAL_ASSEMBLY)));
    EXPECT_EQ(L"Spanish", WindowText(GetDlgItem(page, IDC_GENERAL_LANGUAGE)));
    EXPECT_EQ(L"Air to Close", WindowText(GetDlgItem(page, IDC_GENERAL_AIR_ACTION)));
    EXPECT_EQ(BST_CHECKED, SendDlgItemMessageW(page, IDC_GENERAL_LATCH_TRIPS, BM_GETCHECK, 0, 0));
    EXPECT_EQ(BST_CHECKED, SendDlgItemMessageW(page, IDC_GENERAL_LOCK_MANUAL_SETUP, BM_GETCHECK, 0, 0));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_GENERAL_ACTUATOR)));
    EXPECT_TRUE(m_hosted.Screenshot(L"screens-general"));
}

// The device date: written as years since 1900, month and day without leading zeros; read back
// from such a text.
TEST_F(ConfigurationViews, DeviceDateRoundTrip)
{
    auto* view = Open<CConfigGeneralDlg>(5);
    ASSERT_NE(nullptr, view);
    HWND picker = GetDlgItem(view->GetHwnd(), IDC_GENERAL_DATE);
    SYSTEMTIME shown = {};
    ASSERT_EQ(GDT_VALID, SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shown)));
    EXPECT_EQ(2006, shown.wYear);
    EXPECT_EQ(3, shown.wMonth);
    EXPECT_EQ(4, shown.wDay);

    auto change = [&](DWORD flags, WORD year, WORD month, WORD day) {
        NMDATETIMECHANGE notification = {};
        notification.nmhdr.hwndFrom = picker;
        notification.nmhdr.idFrom = IDC_GENERAL_DATE;
        notification.nmhdr.code = DTN_DATETIMECHANGE;
        notification.dwFlags = flags;
        notification.st.wYear = year;
        notification.st.wMonth = month;
        notification.st.wDay = day;
        SendMessageW(view->GetHwnd(), WM_NOTIFY, IDC_GENERAL_DATE, reinterpret_cast<LPARAM>(&notification));
    };
    change(GDT_VALID, 2006, 3, 4);
    change(GDT_VALID, 2026, 12, 26);
    change(GDT_NONE, 2027, 1, 1);  // a cleared date writes nothing
    const std::vector<fake::SetItemCall> writes = m_hosted.WritesOf(L"4000");
    ASSERT_EQ(2u, writes.size());
    EXPECT_EQ(L"106-3-4", writes[0].text);
    EXPECT_EQ(VT_BSTR, writes[0].type);
    EXPECT_EQ(L"126-12-26", writes[1].text);

    // An empty item leaves the picker alone; a text that lacks numbers counts them as 0.
    struct Case {
        const wchar_t* item;
        WORD year, month, day;
    };
    const Case cases[] = {
        {L"99-12-31", 1999, 12, 31},
        {L"", 1999, 12, 31},
        {L"126-1-2", 2026, 1, 2},
    };
    for (const Case& c : cases) {
        m_hosted.dtm->items[L"4000"] = c.item;
        view->Refresh(-1);
        SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shown));
        EXPECT_EQ(c.year, shown.wYear) << c.item;
        EXPECT_EQ(c.month, shown.wMonth) << c.item;
        EXPECT_EQ(c.day, shown.wDay) << c.item;
    }
    SYSTEMTIME parsed = {};
    ASSERT_TRUE(CConfigGeneralDlg::ParseDateText(L"106", parsed));
    EXPECT_EQ(2006, parsed.wYear);
    EXPECT_EQ(0, parsed.wMonth);
    EXPECT_FALSE(CConfigGeneralDlg::ParseDateText(L"", parsed));
}

// The picker is no data-bound control: edit rights and the mode requirement switch it themselves.
TEST_F(ConfigurationViews, DatePickerFollowsEditRightsAndMode)
{
    auto* view = Open<CConfigGeneralDlg>(5);
    ASSERT_NE(nullptr, view);
    HWND picker = GetDlgItem(view->GetHwnd(), IDC_GENERAL_DATE);
    EXPECT_TRUE(IsWindowEnabled(picker));
    m_hosted.Controller().SetUserLevel(L"observer");
    EXPECT_TRUE(view->GetViewState() & kViewEditNotAllowed);
    EXPECT_FALSE(IsWindowEnabled(picker));
    m_hosted.Controller().SetUserLevel(L"maintenance");
    EXPECT_TRUE(IsWindowEnabled(picker));
    m_hosted.dtm->items[L"1000"] = L"1";  // Manual
    view->UpdateViewState(true);
    EXPECT_FALSE(IsWindowEnabled(picker));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(view->GetHwnd(), kItemMessageLine)));
    EXPECT_EQ(L"Please change to Setup mode to activate the method and parameters.",
              WindowText(GetDlgItem(view->GetHwnd(), kItemMessageLine)));
    // The mode selector and Apply Mode stay usable (modeui "0").
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(view->GetHwnd(), kItemModeToSet)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(view->GetHwnd(), kItemApplyMode)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(view->GetHwnd(), IDC_GENERAL_TAG)));
    EXPECT_TRUE(m_hosted.Screenshot(L"screens-general-manual"));
    m_hosted.dtm->items[L"1000"] = L"0";
    view->UpdateViewState(true);
    EXPECT_TRUE(IsWindowEnabled(picker));
}

// A unit change converts the seven settings, with the new unit's decimals, before the combo
// control writes the unit.
TEST_F(ConfigurationViews, PressureUnitChangeConvertsTheSevenSettings)
{
    struct Case {
        const wchar_t* stored;
        int index;
        std::vector<const wchar_t*> texts;  // 5005, 5006, 16001, 16005..16008; empty: none written
        const wchar_t* unit;                // written to 4003
    };
    const Case cases[] = {
        {L"6", 1, {L"2.758", L"8.274", L"0.145", L"0.103", L"0.276", L"0.034", L"0.069"}, L"7"},
        {L"6", 2, {L"276", L"827", L"14", L"10", L"28", L"3", L"7"}, L"12"},
        {L"6", 0, {}, L"6"},
    };
    auto* view = Open<CConfigGeneralDlg>(5);
    ASSERT_NE(nullptr, view);
    for (const Case& c : cases) {
        StorePressureSettings(*m_hosted.dtm, c.stored);
        m_hosted.dtm->setItems.clear();
        ChooseUnit(*view, c.index);
        std::vector<std::wstring> expectedTags;
        for (size_t i = 0; i < c.texts.size(); ++i) {
            expectedTags.push_back(CPressureSettings::kUnitSettings[i]);
            EXPECT_EQ(c.texts[i], LastWrite(CPressureSettings::kUnitSettings[i])) << c.index << "/" << i;
        }
        expectedTags.push_back(L"4003");
        EXPECT_EQ(expectedTags, WrittenTags()) << c.index;
        EXPECT_EQ(c.unit, LastWrite(L"4003"));
        EXPECT_EQ(CConversions::leading_long(c.unit), view->GetPressureUnit());
    }
}

// A setting that cannot be read or converted, or a unit that cannot be read, changes nothing:
// the unit stays, the combo shows it again, and the user is told while private dialogs are on.
TEST_F(ConfigurationViews, PressureUnitChangeIsAllOrNothing)
{
    auto* view = Open<CConfigGeneralDlg>(5);
    ASSERT_NE(nullptr, view);
    HWND combo = GetDlgItem(view->GetHwnd(), IDC_GENERAL_PRESSURE_UNIT);
    struct Case {
        const wchar_t* tag;
        const wchar_t* value;  // null: the item cannot be read
        bool dialogs;
    };
    const Case cases[] = {
        {L"16005", nullptr, true},
        {L"16006", L"high", true},
        {L"4003", nullptr, true},
        {L"16008", nullptr, false},
    };
    for (const Case& c : cases) {
        StorePressureSettings(*m_hosted.dtm, L"6");
        if (c.value)
            m_hosted.dtm->items[c.tag] = c.value;
        else
            m_hosted.dtm->items.erase(c.tag);
        m_hosted.dtm->items[L"20000"] = c.dialogs ? L"1" : L"0";
        m_hosted.dtm->setItems.clear();
        testgui::CDialogAnswerer answerer;
        ChooseUnit(*view, 1);
        EXPECT_EQ(std::vector<std::wstring>{}, WrittenTags()) << c.tag;
        EXPECT_EQ(0, SendMessageW(combo, CB_GETCURSEL, 0, 0)) << c.tag;
        EXPECT_EQ(kUnitPsi, view->GetPressureUnit()) << c.tag;
        ASSERT_EQ(c.dialogs ? 1u : 0u, answerer.Answered().size()) << c.tag;
        if (c.dialogs) {
            EXPECT_EQ(L"Tav II URX HART", answerer.Answered()[0].caption);
            EXPECT_NE(std::wstring::npos, answerer.Answered()[0].text.find(L"has not been changed"));
        }
    }
    // Once the settings can be read again the same choice goes through.
    StorePressureSettings(*m_hosted.dtm, L"6");
    ChooseUnit(*view, 1);
    EXPECT_EQ(L"7", LastWrite(L"4003"));
}

TEST_F(ConfigurationViews, SelectionBeyondBarMeansKpa)
{
    struct Case {
        LRESULT index;
        long unit;
    };
    for (const Case& c : {Case{0, 6}, Case{1, 7}, Case{2, 12}, Case{5, 12}, Case{-1, 12}})
        EXPECT_EQ(c.unit, CPressureSettings::UnitOfSelection(c.index)) << c.index;
}

// The reset: pending operation 506 of view 4 with both buttons disabled; its success puts the
// five PST limits from the unit before the reset into psi. The supply limits are not touched.
TEST_F(ConfigurationViews, ResetConvertsThePstLimitsAfterTheReset)
{
    struct Case {
        const wchar_t* unitBefore;
        std::vector<const wchar_t*> texts;  // 16001, 16005..16008 after 506; empty: none written
    };
    const Case cases[] = {
        {L"7", {L"30.0", L"21.8", L"58.0", L"7.3", L"14.5"}},
        {L"12", {L"0.3", L"0.2", L"0.6", L"0.1", L"0.1"}},
        {L"6", {}},
    };
    for (const Case& c : cases) {
        auto* view = Open<CConfigurationDlg>(4);
        ASSERT_NE(nullptr, view);
        HWND page = view->GetHwnd();
        m_hosted.dtm->items[L"4003"] = c.unitBefore;
        m_hosted.dtm->setItems.clear();
        testscreens::Click(page, IDC_CONFIGURATION_RESET);
        ASSERT_EQ(1u, m_hosted.WritesOf(L"6").size()) << c.unitBefore;
        EXPECT_EQ(VT_EMPTY, m_hosted.WritesOf(L"6")[0].type);
        EXPECT_TRUE(m_hosted.Controller().IsOperationPending());
        EXPECT_EQ(4, m_hosted.Controller().GetPendingOperationViewId());
        EXPECT_EQ(506, m_hosted.Controller().GetPendingOperationCode());
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_CONFIGURATION_RESET)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kItemApplyMode)));
        EXPECT_EQ(CConversions::leading_long(c.unitBefore), view->GetUnitBeforeReset());

        m_hosted.dtm->items[L"4003"] = L"6";  // what the reset stores
        m_hosted.dtm->setItems.clear();
        m_hosted.dtm->SendUpdate(506, _variant_t(L""));
        EXPECT_FALSE(m_hosted.Controller().IsOperationPending());
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_CONFIGURATION_RESET)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, kItemApplyMode)));
        std::vector<std::wstring> expectedTags;
        for (size_t i = 0; i < c.texts.size(); ++i) {
            expectedTags.push_back(CPressureSettings::kPstLimits[i]);
            EXPECT_EQ(c.texts[i], LastWrite(CPressureSettings::kPstLimits[i])) << c.unitBefore << "/" << i;
        }
        EXPECT_EQ(expectedTags, WrittenTags()) << c.unitBefore;
    }
}

// A limit that cannot be read after the reset is skipped; a failed reset converts nothing.
TEST_F(ConfigurationViews, ResetCompletionSkipsWhatItCannotConvert)
{
    auto* view = Open<CConfigurationDlg>(4);
    ASSERT_NE(nullptr, view);
    HWND reset = GetDlgItem(view->GetHwnd(), IDC_CONFIGURATION_RESET);
    m_hosted.dtm->items[L"4003"] = L"7";
    SendMessageW(reset, BM_CLICK, 0, 0);
    m_hosted.dtm->setItems.clear();
    m_hosted.dtm->SendUpdate(-6, _variant_t(L"6"));
    EXPECT_TRUE(m_hosted.dtm->setItems.empty());
    EXPECT_TRUE(IsWindowEnabled(reset));

    SendMessageW(reset, BM_CLICK, 0, 0);
    m_hosted.dtm->items.erase(L"16006");
    m_hosted.dtm->setItems.clear();
    m_hosted.dtm->SendUpdate(506, _variant_t(L""));
    EXPECT_EQ((std::vector<std::wstring>{L"16001", L"16005", L"16007", L"16008"}), WrittenTags());
    EXPECT_TRUE(m_hosted.Screenshot(L"screens-configuration"));
}

// The identity texts written (505): both pages that bind tag and air action read all again.
TEST_F(ConfigurationViews, IdentityWrittenRereadsBothPages)
{
    for (long viewId : {5L, 15L}) {
        auto* view = dynamic_cast<CApplicationViewCore*>(Open<CApplicationViewCore>(viewId));
        ASSERT_NE(nullptr, view);
        const int tagItem = viewId == 5 ? IDC_GENERAL_TAG : IDC_COMMCONFIG_TAG;
        m_hosted.dtm->items[L"1006"] = viewId == 5 ? L"TV-5" : L"TV-15";
        m_hosted.dtm->items[L"3000"] = L"1";
        m_hosted.dtm->SendUpdate(503, _variant_t(L""));
        EXPECT_EQ(L"PV-1", WindowText(GetDlgItem(view->GetHwnd(), tagItem))) << viewId;
        m_hosted.dtm->SendUpdate(505, _variant_t(L""));
        EXPECT_EQ(viewId == 5 ? L"TV-5" : L"TV-15", WindowText(GetDlgItem(view->GetHwnd(), tagItem))) << viewId;
        const int airItem = viewId == 5 ? IDC_GENERAL_AIR_ACTION : IDC_COMMCONFIG_AIR_ACTION;
        EXPECT_EQ(L"Air to Open", WindowText(GetDlgItem(view->GetHwnd(), airItem))) << viewId;
        m_hosted.dtm->items[L"1006"] = L"PV-1";
    }
    EXPECT_TRUE(m_hosted.Screenshot(L"screens-commission-configuration"));
    EXPECT_NE(nullptr, Open<CDeviceSetupDlg>(2));
    EXPECT_TRUE(m_hosted.Screenshot(L"screens-device-setup"));
}

} // namespace
