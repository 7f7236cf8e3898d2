// The Offline control's parameter page with the fake DTM: the pressure unit kept in step with the
// seven pressure items (all converted or none), the unit labels, and the mode and online rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DialogAnswerer.h"
#include "ScreenFixture.h"
#include "gui/framework/controls/CDtmTextControl.h"
#include "gui/framework/UIHelpers.h"
#include "gui/screens/COfflineDlg.h"
#include "tests/support/WindowInput.h"

namespace {

using testsupport::WindowText;

// Drives the offline page through window messages and judges it by its control texts, the fake
// DTM's item map and the log of writes. Items are seeded before the control opens, because the
// page takes its unit and values from them. A test then clears the log just before the user's
// action, so that the positions in it belong to that action alone. The order of this list matters
// too: the conversion test expects the writes in the same order, index by index.
const wchar_t* const kPressureItems[] = {L"5005", L"5006", L"16001", L"16005", L"16006", L"16007", L"16008"};

// Enters a text as a user would. Setting the text by code does not leave the edit marked as
// modified, so the flag is set after the text, and the Return key's release then makes the control
// judge the entry.
void Type(HWND edit, const wchar_t* text)
{
    SetWindowTextW(edit, text);
    SendMessageW(edit, EM_SETMODIFY, TRUE, 0);
    SendMessageW(edit, WM_KEYUP, VK_RETURN, 0);
}

// Counts the characters behind the first point: "2.758" has size 5 and its point at 1, which gives
// 3. A text without a point gives 0.
size_t Decimals(const std::wstring& text)
{
    const size_t point = text.find(L'.');
    return point == std::wstring::npos ? 0 : text.size() - point - 1;
}

class OfflineView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fake keeps what the page writes, so a later step starts from the values that the
        // step before it converted.
        m_fixture.dtm->storesWrites = true;
        // The unit 6 is psi, so the seven pressures here are psi values. A test that needs another
        // state changes the map before it opens the control.
        const std::pair<const wchar_t*, const wchar_t*> items[] = {
            {L"4003", L"6"},     {L"5005", L"40.0"},  {L"5006", L"100.0"}, {L"16001", L"35.0"},
            {L"16005", L"50.0"}, {L"16006", L"60.0"}, {L"16007", L"70.0"}, {L"16008", L"80.0"},
            {L"4005", L"1"},     {L"3000", L"1"},     {L"4001", L"0"},     {L"4006", L"0"},
            {L"16018", L"1"},    {L"16020", L"1"},    {L"16021", L"0"},    {L"5000", L"2.5"},
            {L"5001", L"1"},     {L"5002", L"10"},    {L"5007", L"5"},     {L"5003", L"10"},
            {L"5004", L"2"},
        };
        for (const auto& item : items)
            m_fixture.dtm->items[item.first] = item.second;
    }
    // Returns void because the ASSERT macros need that. It runs after any change to the seeded
    // items; m_view is null until it has succeeded, and Item, PickUnit and Selection depend on it.
    void Open()
    {
        ASSERT_TRUE(m_fixture.Open(720, 480));
        m_view = dynamic_cast<COfflineDlg*>(m_fixture.Controller().GetView(0));
        ASSERT_NE(nullptr, m_view);
    }
    HWND Item(int id) const { return GetDlgItem(m_view->GetHwnd(), id); }
    // The user picks the unit's entry, as the combo box tells its page.
    void PickUnit(int index)
    {
        HWND combo = Item(IDC_OFFLINE_PRESSURE_UNIT);
        // CB_SETCURSEL sends no CBN_SELCHANGE by itself, so the notification follows by hand. It
        // is sent, not posted: the page has dealt with it when PickUnit returns.
        SendMessageW(combo, CB_SETCURSEL, index, 0);
        SendMessageW(m_view->GetHwnd(), WM_COMMAND, MAKEWPARAM(IDC_OFFLINE_PRESSURE_UNIT, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(combo));
    }
    // Gives the entry's index, 0 psi, 1 bar, 2 kPa, or CB_ERR (-1) when nothing is selected.
    long Selection() const { return static_cast<long>(SendMessageW(Item(IDC_OFFLINE_PRESSURE_UNIT), CB_GETCURSEL, 0, 0)); }

    testscreens::COfflineFixture m_fixture;
    COfflineDlg* m_view = nullptr;
};

} // namespace

TEST_F(OfflineView, AUnitChangeConvertsTheSevenPressureItemsBeforeTheUnitIsWritten)
{
    Open();
    EXPECT_EQ(L"psi", WindowText(Item(IDC_OFFLINE_SUPPLY_LOW_UNIT)));
    struct Step {
        int index;
        long from;
        long to;
        const wchar_t* unitText;
        const wchar_t* label;
    };
    // The steps form a chain: each starts in the unit where the last one ended, and the third
    // returns to psi. Reordering them would break the from values.
    const Step steps[] = {{1, kUnitPsi, kUnitBar, L"7", L"bar"}, {2, kUnitBar, kUnitKpa, L"12", L"kpa"},
                          {0, kUnitKpa, kUnitPsi, L"6", L"psi"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        // Read before the unit is picked, since the page's writes replace these values in the map.
        std::map<std::wstring, double> before;
        for (const wchar_t* tag : kPressureItems)
            before[tag] = std::stod(m_fixture.dtm->items[tag]);
        m_fixture.dtm->setItems.clear();
        PickUnit(step.index);
        const auto& writes = m_fixture.dtm->setItems;
        // The seven values, the page's unit (VT_INT), then the combo box's own choice.
        ASSERT_EQ(9u, writes.size());
        for (size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(kPressureItems[i], writes[i].tag);
            // The number of decimals depends on the new unit: one for psi, three for bar, none for
            // kPa.
            EXPECT_EQ(step.to == kUnitPsi ? 1u : step.to == kUnitBar ? 3u : 0u, Decimals(writes[i].text)) << writes[i].text;
            const double expected = ConvertPressure(static_cast<float>(before[writes[i].tag]), step.from, step.to);
            // The written text is rounded, so whole kPa may be half a unit off: 2.758 bar is 275.8
            // kPa and is written as 276. One decimal in psi allows half a tenth.
            EXPECT_NEAR(expected, std::stod(writes[i].text), step.to == kUnitKpa ? 0.5001 : 0.0501) << writes[i].text;
        }
        EXPECT_EQ(L"4003", writes[7].tag);
        EXPECT_EQ(VT_INT, writes[7].type);
        EXPECT_EQ(step.unitText, writes[7].text);
        EXPECT_EQ(L"4003", writes[8].tag);
        EXPECT_EQ(step.to, m_view->GetPressureUnit());
        EXPECT_EQ(step.label, WindowText(Item(IDC_OFFLINE_SUPPLY_LOW_UNIT)));
        EXPECT_EQ(step.label, WindowText(Item(IDC_OFFLINE_SUPPLY_HIGH_UNIT)));
        EXPECT_EQ(m_fixture.dtm->items[L"5005"], WindowText(Item(IDC_OFFLINE_SUPPLY_LOW)));
    }
}

TEST_F(OfflineView, ChoosingTheStoredUnitConvertsNothing)
{
    Open();
    m_fixture.dtm->setItems.clear();
    // Entry 0 is psi, which item 4003 already holds. Only the combo box's own write is left,
    // without the seven values and the page's unit before it.
    PickUnit(0);
    ASSERT_EQ(1u, m_fixture.dtm->setItems.size());
    EXPECT_EQ(L"4003", m_fixture.dtm->setItems[0].tag);
    EXPECT_EQ(L"6", m_fixture.dtm->setItems[0].text);
}

TEST_F(OfflineView, AValueThatCannotBeConvertedOrWrittenKeepsTheOldUnitAndEveryValue)
{
    enum Fault { kUnreadable, kNoNumber, kRefusedWrite };
    for (Fault fault : {kUnreadable, kNoNumber, kRefusedWrite}) {
        SCOPED_TRACE(fault);
        testscreens::COfflineFixture fixture;
        std::swap(fixture.dtm->items, m_fixture.dtm->items);
        fixture.dtm->storesWrites = true;
        // Item 16005 is the fourth of the seven, so three good values stand before the one that
        // fails.
        if (fault == kUnreadable)
            fixture.dtm->items.erase(L"16005");
        if (fault == kNoNumber)
            fixture.dtm->items[L"16005"] = L"abc";
        if (fault == kRefusedWrite)
            fixture.dtm->failingSetItems = {L"16006"};
        // Copied after the fault is planted, so the comparison below expects the faulty map itself
        // to come through unchanged.
        const auto items = fixture.dtm->items;
        ASSERT_TRUE(fixture.Open(720, 480));
        auto* view = dynamic_cast<COfflineDlg*>(fixture.Controller().GetView(0));
        ASSERT_NE(nullptr, view);
        HWND combo = GetDlgItem(view->GetHwnd(), IDC_OFFLINE_PRESSURE_UNIT);
        // Must exist before the change: the message box is modal, and the SendMessageW that raises
        // it returns only once the box is answered.
        testgui::CDialogAnswerer answerer;
        // PickUnit works on m_view of the shared fixture, so the same two messages are sent here
        // to the local one.
        SendMessageW(combo, CB_SETCURSEL, 1, 0);
        SendMessageW(view->GetHwnd(), WM_COMMAND, MAKEWPARAM(IDC_OFFLINE_PRESSURE_UNIT, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(combo));
        EXPECT_EQ(items, fixture.dtm->items);
        // Not even the combo box's own write may appear, and its selection goes back to psi.
        EXPECT_TRUE(fixture.WritesOf(L"4003").empty());
        EXPECT_EQ(0, SendMessageW(combo, CB_GETCURSEL, 0, 0));
        EXPECT_EQ(kUnitPsi, view->GetPressureUnit());
        // One box (the hook may see it activated more than once).
        ASSERT_FALSE(answerer.Answered().empty());
        for (const testgui::AnsweredDialog& box : answerer.Answered()) {
            EXPECT_EQ(L"Tav II URX HART", box.caption);
            EXPECT_EQ(0u, box.text.find(L"The pressure unit was not changed"));
        }
        // 5005 is the first value to be written. Its absence shows that all seven are read and
        // converted before the first write.
        if (fault != kRefusedWrite) {
            EXPECT_TRUE(fixture.WritesOf(L"5005").empty());
        }
        std::swap(fixture.dtm->items, m_fixture.dtm->items);
    }
}

TEST_F(OfflineView, WithoutPrivateDialogsARefusedChangeShowsNoBox)
{
    // Item 20000 at "0" switches the message box off. The refusal itself stays: the missing 16001
    // still puts the selection back to psi.
    m_fixture.dtm->items[L"20000"] = L"0";
    m_fixture.dtm->items.erase(L"16001");
    Open();
    testgui::CDialogAnswerer answerer;
    PickUnit(2);
    EXPECT_TRUE(answerer.Answered().empty());
    EXPECT_EQ(0, Selection());
    EXPECT_TRUE(m_fixture.WritesOf(L"4003").empty());
}

TEST_F(OfflineView, AnEntryNeverWrittenIsConvertedInTheEditAndJudgedInTheNewUnit)
{
    Open();
    HWND low = Item(IDC_OFFLINE_SUPPLY_LOW);
    // 200 psi is refused by the field's own check, so it exists only in the edit and item 5005
    // keeps its old value.
    Type(low, L"200");
    auto* control = dynamic_cast<CDtmTextControl*>(m_view->GetControl(COfflineDlg::kSupplyLow));
    ASSERT_NE(nullptr, control);
    EXPECT_FALSE(control->IsLastValid());
    EXPECT_TRUE(m_fixture.WritesOf(L"5005").empty());
    // Another control changed the unit: the page's next activation follows it.
    m_fixture.dtm->items[L"4003"] = L"7";
    // Changing the map tells the page nothing; activation makes it read the unit again.
    m_view->Activate();
    const std::wstring converted = WindowText(low);
    // The DTM has no copy of this entry, so the edit's text is converted: 200 psi becomes about
    // 13.790 bar, with bar's three decimals.
    EXPECT_EQ(3u, Decimals(converted)) << converted;
    EXPECT_NEAR(ConvertPressure(200.0f, kUnitPsi, kUnitBar), std::stod(converted), 0.001);
    EXPECT_EQ(L"bar", WindowText(Item(IDC_OFFLINE_SUPPLY_LOW_UNIT)));
    EXPECT_EQ(L"bar", WindowText(Item(IDC_OFFLINE_SUPPLY_HIGH_UNIT)));
    // The valid supply high is left to its refresh.
    EXPECT_EQ(L"100.0", WindowText(Item(IDC_OFFLINE_SUPPLY_HIGH)));
    EXPECT_TRUE(m_fixture.Screenshot(L"screens-offline-invalid-bar"));
}

TEST_F(OfflineView, OnlineOutsideSetupOnlyTheModeWidgetsAreUsableAndOfflineOnlyApplyModeIsNot)
{
    struct Case {
        const wchar_t* online;
        const wchar_t* mode;
        bool fieldsEnabled;
        bool applyEnabled;
    };
    // Item 1000 at "0" is Setup. The last case has mode "1" and still enables the fields, so
    // offline the mode does not lock them.
    const Case cases[] = {{L"1", L"1", false, true}, {L"1", L"3", false, true}, {L"1", L"0", true, true},
                          {L"0", L"1", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.online) + L"/" + c.mode);
        // Each case opens its own control on a copy of the seeded items, so no state passes from
        // one case to the next; the shared fixture stays unopened.
        testscreens::COfflineFixture fixture;
        fixture.dtm->items = m_fixture.dtm->items;
        fixture.dtm->items[L"15000"] = c.online;
        fixture.dtm->items[L"1000"] = c.mode;
        ASSERT_TRUE(fixture.Open(720, 480));
        HWND view = fixture.Controller().GetView(0)->GetHwnd();
        for (int item : {IDC_OFFLINE_LATCH_TRIPS, IDC_OFFLINE_PRESSURE_UNIT, IDC_OFFLINE_ERROR_BAND,
                         IDC_OFFLINE_SUPPLY_LOW, IDC_OFFLINE_TRIGGER_HART})
            EXPECT_EQ(c.fieldsEnabled, IsWindowEnabled(GetDlgItem(view, item)) != FALSE) << item;
        // Control 201 stays usable in all four cases, while 202 is usable only online.
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(view, 201)));
        EXPECT_EQ(c.applyEnabled, IsWindowEnabled(GetDlgItem(view, 202)) != FALSE);
        // Only the first case is pictured. The wstring makes this compare the texts, not the
        // pointers.
        if (c.mode == std::wstring(L"1") && c.online == std::wstring(L"1")) {
            EXPECT_TRUE(fixture.Screenshot(L"screens-offline-manual"));
        }
    }
}

TEST_F(OfflineView, PictureOfTheOfflineControl)
{
    Open();
    EXPECT_EQ(L"40.0", WindowText(Item(IDC_OFFLINE_SUPPLY_LOW)));
    EXPECT_EQ(0, Selection());
    EXPECT_TRUE(m_fixture.Screenshot(L"screens-offline"));
}
