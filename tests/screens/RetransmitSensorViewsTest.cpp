// The position retransmitter and sensor pages in the main control with a fake DTM: the range
// check that the DTM counts as one invalid input, the fixed analog output and its end, and the
// sensor page's pressure unit labels.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "DialogAnswerer.h"
#include "ScreenFixture.h"
#include "ViewInput.h"
#include "gui/framework/UIHelpers.h"
#include "gui/screens/CRetransmitDlg.h"
#include "gui/screens/CSensorDlg.h"

namespace {

using testscreens::CMainControlFixture;
using testscreens::WindowText;

// Drives the position retransmitter page (view 17) and the sensor page (view 22) in a hosted main
// control, and compares what they show with what they write to the fake DTM. SetUp seeds the items
// and opens the control; a test then opens its page, changes items or control texts, and sends a
// notification, a click or an update code. Changing the item map alone tells a page nothing, so
// each change needs such a trigger before its effect can be seen. The write log is cleared before
// a step whose writes are counted. The range tests run on state that builds up from step to step,
// so their order is part of what they check.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }


class RetransmitSensorViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& items = m_hosted.dtm->items;
        items[L"10000"] = L"100";
        items[L"10001"] = L"0";
        items[L"10002"] = L"0";
        items[L"2000"] = L"12.5";
        items[L"2003"] = L"48.2";
        items[L"4007"] = L"6";
        // Gives each tag its own value, 100 for 13000 up to 116 for 13016, so that a field bound
        // to the wrong tag shows a wrong number.
        for (int tag = 13000; tag <= 13016; ++tag)
            items[std::to_wstring(tag)] = std::to_wstring(tag - 12900);
        items[L"2009"] = L"80.1";
        // Has to come after the loop, which has just set this item to 109.
        items[L"13009"] = L"1";
        ASSERT_TRUE(m_hosted.Open());
    }
    CRetransmitDlg* Retransmit() { return m_hosted.OpenViewAs<CRetransmitDlg>(17); }
    HWND Item(CApplicationViewCore* view, int item) { return GetDlgItem(view->GetHwnd(), item); }
    // Sets both limits before the one notification, so the range check sees them as a pair; item
    // only says which field the focus left. No Return key is sent, so this does not commit the
    // entries to the fields' own validators.
    void LeaveRangeField(CRetransmitDlg* view, int item, const wchar_t* low, const wchar_t* high)
    {
        SetWindowTextW(Item(view, IDC_RETRANSMIT_LOW), low);
        SetWindowTextW(Item(view, IDC_RETRANSMIT_HIGH), high);
        SendMessageW(view->GetHwnd(), WM_COMMAND, MAKEWPARAM(item, EN_KILLFOCUS),
                     reinterpret_cast<LPARAM>(Item(view, item)));
    }
    // Returns the texts written to item 15001 in their order: "1" when the page raises the DTM's
    // count, "-1" when it gives it back. The type is checked with EXPECT, because ASSERT cannot be
    // used in a function that returns a value.
    std::vector<std::wstring> CountWrites() const
    {
        std::vector<std::wstring> writes;
        for (const fake::SetItemCall& call : m_hosted.WritesOf(L"15001")) {
            EXPECT_EQ(VT_INT, call.type);
            writes.push_back(call.text);
        }
        return writes;
    }
    void Click(CApplicationViewCore* view, int item) { testscreens::Click(view->GetHwnd(), item); }

    // Declared before the control on purpose: members are destroyed in reverse order, so the COM
    // apartment outlives the control that uses it.
    testsupport::ComApartment m_com;
    CMainControlFixture m_hosted;
};

// Each step leaves a range field with (low, high); the DTM hears of the range only when it
// becomes invalid or valid again.
TEST_F(RetransmitSensorViews, RangeCheckCountsAnInvalidRangeOnce)
{
    auto* view = Retransmit();
    ASSERT_NE(nullptr, view);
    struct Step {
        int field;
        const wchar_t* low;
        const wchar_t* high;
        std::vector<std::wstring> writes;  // 15001 writes of this step
        bool valid;
    };
    // The high limit must exceed the low one by at least 5: 10 to 15 just passes, 10 to 14.9 is
    // 4.9 apart and fails. The sign counts as well: -20 to -25 is a difference of -5 and fails,
    // -30 to -25 is 5 and passes. An unchanged verdict writes nothing, as the repeated 14.9 shows,
    // and a text that is no number keeps the verdict from before.
    const Step steps[] = {
        {IDC_RETRANSMIT_HIGH, L"0", L"100", {}, true},
        {IDC_RETRANSMIT_HIGH, L"10", L"15", {}, true},
        {IDC_RETRANSMIT_HIGH, L"10", L"14.9", {L"1"}, false},
        {IDC_RETRANSMIT_HIGH, L"10", L"14.9", {}, false},
        {IDC_RETRANSMIT_LOW, L"", L"14.9", {}, false},    // not a number: the check waits
        {IDC_RETRANSMIT_LOW, L"abc", L"14.9", {}, false},
        {IDC_RETRANSMIT_HIGH, L"10", L"20", {L"-1"}, true},
        {IDC_RETRANSMIT_LOW, L"-20", L"-25", {L"1"}, false},
        {IDC_RETRANSMIT_LOW, L"-30", L"-25", {L"-1"}, true},
    };
    for (const Step& step : steps) {
        // Only the log is cleared; the page keeps its verdict, which decides whether the next step
        // writes anything.
        m_hosted.dtm->setItems.clear();
        LeaveRangeField(view, step.field, step.low, step.high);
        EXPECT_EQ(step.writes, CountWrites()) << step.low << ".." << step.high;
        EXPECT_EQ(step.valid, view->IsRangeValid()) << step.low << ".." << step.high;
    }
}

// A field whose own check fails suspends the range check; ValidateControls tells the user about
// an invalid range; ResetValidation forgets it and gives the DTM its count back.
TEST_F(RetransmitSensorViews, RangeValidationAndReset)
{
    auto* view = Retransmit();
    ASSERT_NE(nullptr, view);
    // A difference of 2 makes the range invalid and raises the count that the reset below gives
    // back.
    LeaveRangeField(view, IDC_RETRANSMIT_HIGH, L"10", L"12");
    ASSERT_FALSE(view->IsRangeValid());
    {
        // The block ends this answerer before the next one starts, so each sees only the boxes of
        // its own call.
        testgui::CDialogAnswerer answerer;
        EXPECT_TRUE(view->ValidateControls(-1));  // the range marks no control invalid
        ASSERT_EQ(1u, answerer.Answered().size());
        EXPECT_EQ(L"Retransmitter Range High must be more than Retransmitter Range Low by at least 5%.",
                  answerer.Answered()[0].text);
        EXPECT_EQ(L"Tav II URX HART", answerer.Answered()[0].caption);
    }
    // Switches the message off while the page is already open, and the next validation follows it
    // although the range is still invalid.
    m_hosted.dtm->items[L"20000"] = L"0";
    {
        testgui::CDialogAnswerer answerer;
        view->ValidateControls(-1);
        EXPECT_TRUE(answerer.Answered().empty());
    }
    // Drops the "1" written when the range became invalid, so that only the writes of the resets
    // are compared.
    m_hosted.dtm->setItems.clear();
    view->ResetValidation();
    EXPECT_TRUE(view->IsRangeValid());
    EXPECT_EQ(std::vector<std::wstring>{L"-1"}, CountWrites());
    // The log is not cleared between the two resets. The same single "-1" afterwards shows that
    // the second one found nothing to give back; another would take the DTM's count too low.
    view->ResetValidation();
    EXPECT_EQ(std::vector<std::wstring>{L"-1"}, CountWrites());

    // High beyond its own range (199): its validator counts it; the range check stays out.
    HWND high = Item(view, IDC_RETRANSMIT_HIGH);
    SetWindowTextW(high, L"250");
    // The modified flag and the Return key make the field's validator judge the 250, which setting
    // the text alone does not do.
    SendMessageW(high, EM_SETMODIFY, TRUE, 0);
    SendMessageW(high, WM_KEYUP, VK_RETURN, 0);
    EXPECT_EQ(1u, view->GetInvalidControlCount());
    m_hosted.dtm->setItems.clear();
    LeaveRangeField(view, IDC_RETRANSMIT_HIGH, L"10", L"250");
    // 10 to 11 would fail the range check if it ran. The validator's verdict on 250 still stands,
    // because the new text was not committed with Return, so the range stays valid and nothing is
    // counted.
    LeaveRangeField(view, IDC_RETRANSMIT_HIGH, L"10", L"11");
    EXPECT_TRUE(CountWrites().empty());
    EXPECT_TRUE(view->IsRangeValid());
}

// "Set" starts operation 17 only for a valid output (3.2 to 22, or 0); "Finished" ends it with
// operation 18 and the output back at 0.
TEST_F(RetransmitSensorViews, FixedAnalogOutput)
{
    auto* view = Retransmit();
    ASSERT_NE(nullptr, view);
    HWND output = Item(view, IDC_RETRANSMIT_OUTPUT);
    HWND finished = Item(view, IDC_RETRANSMIT_FINISHED);
    // Before an operation starts, "Set" can be used and "Finished" cannot.
    EXPECT_TRUE(IsWindowEnabled(Item(view, IDC_RETRANSMIT_SET)));
    EXPECT_FALSE(IsWindowEnabled(finished));
    struct Case {
        const wchar_t* text;
        bool starts;
    };
    // Both limits belong to the valid range: 3.1 is refused and 3.2 starts, 22 starts and 23 is
    // refused. 0 is accepted although it lies below the range, and a text that is no number is
    // refused like a value outside it.
    const Case cases[] = {
        {L"2.5", false}, {L"23", false}, {L"3.1", false}, {L"-1", false}, {L"x", false},
        {L"0", true},    {L"3.2", true}, {L"22", true},   {L"12", true},
    };
    for (const Case& c : cases) {
        SetWindowTextW(output, c.text);
        m_hosted.dtm->setItems.clear();
        // A new answerer for each case, so the box counted below comes from this click.
        testgui::CDialogAnswerer answerer;
        Click(view, IDC_RETRANSMIT_SET);
        EXPECT_EQ(c.starts ? 1u : 0u, m_hosted.WritesOf(L"17").size()) << c.text;
        // For a refused value this also needs the case before to have ended its operation, which
        // is why each valid case clicks "Finished" before the loop goes on.
        EXPECT_EQ(c.starts, IsWindowEnabled(finished) != FALSE) << c.text;
        ASSERT_EQ(c.starts ? 0u : 1u, answerer.Answered().size()) << c.text;
        if (!c.starts) {
            EXPECT_EQ(L"Analog Output value must be within 3.2 and 22 or 0 for normal mode.",
                      answerer.Answered()[0].text);
        }
        if (c.starts) {
            // The write that starts the operation carries no value; the item number alone says
            // what to do.
            EXPECT_EQ(VT_EMPTY, m_hosted.WritesOf(L"17")[0].type);
            // The saved mask is 7 while the output is held and 3 once it is finished. The
            // difference, bit 4, goes along with the "Finished" button being enabled.
            EXPECT_EQ(7, view->GetSavedOperationMask());
            m_hosted.dtm->setItems.clear();
            Click(view, IDC_RETRANSMIT_FINISHED);
            EXPECT_FALSE(IsWindowEnabled(finished));
            EXPECT_EQ(3, view->GetSavedOperationMask());
            EXPECT_EQ(L"0", WindowText(output));
            ASSERT_FALSE(m_hosted.WritesOf(L"10002").empty());
            // Takes the last write to 10002, since that is the value the DTM is left with, however
            // many came before it.
            EXPECT_EQ(L"0", m_hosted.WritesOf(L"10002").back().text);
            EXPECT_EQ(1u, m_hosted.WritesOf(L"18").size());
        }
    }
    // Without private dialogs an invalid output silently starts nothing.
    m_hosted.dtm->items[L"20000"] = L"0";
    // 30 is above 22 and is refused as before; only the message is gone.
    SetWindowTextW(output, L"30");
    m_hosted.dtm->setItems.clear();
    testgui::CDialogAnswerer answerer;
    Click(view, IDC_RETRANSMIT_SET);
    EXPECT_TRUE(m_hosted.WritesOf(L"17").empty());
    EXPECT_TRUE(answerer.Answered().empty());
}

// In a mode other than Setup the buttons keep their phase and no message is shown; the fields
// follow the mode, the analog output (modeui "0") and the mode selector excepted.
TEST_F(RetransmitSensorViews, RetransmitKeepsItsPhaseInEveryMode)
{
    auto* view = Retransmit();
    ASSERT_NE(nullptr, view);
    SetWindowTextW(Item(view, IDC_RETRANSMIT_OUTPUT), L"12");
    // Starts the operation with a valid 12, so the page enters the loop with "Finished" enabled,
    // the phase that must survive each mode.
    Click(view, IDC_RETRANSMIT_SET);
    ASSERT_TRUE(IsWindowEnabled(Item(view, IDC_RETRANSMIT_FINISHED)));
    // Setup comes last, so the steps after the loop begin with the fields enabled again.
    for (const wchar_t* mode : {L"1", L"3", L"0"}) {
        m_hosted.dtm->items[L"1000"] = mode;
        // Makes the page read the mode that was just put into the map.
        view->UpdateViewState(true);
        const bool setup = std::wstring(mode) == L"0";
        EXPECT_TRUE(IsWindowEnabled(Item(view, IDC_RETRANSMIT_SET))) << mode;
        EXPECT_TRUE(IsWindowEnabled(Item(view, IDC_RETRANSMIT_FINISHED))) << mode;
        EXPECT_FALSE(IsWindowVisible(Item(view, kItemMessageLine))) << mode;
        // The two range fields are usable in Setup only, unlike the output field, which stays
        // usable in all three modes.
        EXPECT_EQ(setup, IsWindowEnabled(Item(view, IDC_RETRANSMIT_HIGH)) != FALSE) << mode;
        EXPECT_EQ(setup, IsWindowEnabled(Item(view, IDC_RETRANSMIT_LOW)) != FALSE) << mode;
        EXPECT_TRUE(IsWindowEnabled(Item(view, IDC_RETRANSMIT_OUTPUT))) << mode;
        EXPECT_TRUE(IsWindowEnabled(Item(view, kItemModeToSet))) << mode;
        if (std::wstring(mode) == L"1") {
            EXPECT_TRUE(m_hosted.Screenshot(L"screens-retransmit-manual"));
        }
    }
    // A mode change that ends applies the saved phase again; going offline disables the output.
    m_hosted.dtm->SendUpdate(500, _variant_t(L""));
    EXPECT_TRUE(IsWindowEnabled(Item(view, IDC_RETRANSMIT_FINISHED)));
    // Going offline disables the output field whatever the phase, and the message line tells the
    // user why.
    m_hosted.dtm->items[L"15000"] = L"0";
    view->UpdateViewState(true);
    EXPECT_FALSE(IsWindowEnabled(Item(view, IDC_RETRANSMIT_OUTPUT)));
    EXPECT_EQ(L"Please change to online mode to activate the page.", WindowText(Item(view, kItemMessageLine)));
    // Back online, "Finished" is enabled again without a new click on "Set": the saved phase
    // outlasted the time offline.
    m_hosted.dtm->items[L"15000"] = L"1";
    view->UpdateViewState(true);
    EXPECT_TRUE(IsWindowEnabled(Item(view, IDC_RETRANSMIT_OUTPUT)));
    EXPECT_TRUE(IsWindowEnabled(Item(view, IDC_RETRANSMIT_FINISHED)));
    EXPECT_TRUE(m_hosted.Screenshot(L"screens-retransmit"));
}

// The four pressure labels follow item 4007 on activation and after uploads and downloads; the
// periodic read refreshes every field.
TEST_F(RetransmitSensorViews, SensorPressureLabelsFollowTheDeviceUnit)
{
    const int labels[] = {IDC_SENSOR_ACTUATOR_PRESSURE_1_UNIT, IDC_SENSOR_ACTUATOR_PRESSURE_2_UNIT,
                          IDC_SENSOR_SUPPLY_PRESSURE_UNIT, IDC_SENSOR_PILOT_PRESSURE_UNIT};
    // Replaces the seeded 6 (psi) before the page opens, so "bar" on the labels can only come from
    // reading the item on activation.
    m_hosted.dtm->items[L"4007"] = L"7";
    auto* sensor = m_hosted.OpenViewAs<CSensorDlg>(22);
    ASSERT_NE(nullptr, sensor);
    // Checks all four labels at once; the second argument names the moment in a failure's output.
    auto expectLabels = [&](const wchar_t* unit, const char* when) {
        for (int label : labels)
            EXPECT_EQ(unit, WindowText(Item(sensor, label))) << when << " " << label;
    };
    expectLabels(L"bar", "activation");
    EXPECT_EQ(kUnitBar, sensor->GetPressureUnit());
    EXPECT_EQ(L"12.5", WindowText(Item(sensor, IDC_SENSOR_INPUT_SIGNAL)));
    EXPECT_EQ(L"80.1", WindowText(Item(sensor, IDC_SENSOR_SUPPLY_PRESSURE)));
    EXPECT_EQ(L"Close", WindowText(Item(sensor, IDC_SENSOR_DI)));
    EXPECT_TRUE(m_hosted.Screenshot(L"screens-sensor"));

    struct Step {
        long code;
        const wchar_t* unit;     // item 4007
        const wchar_t* labels;   // shown after the code
    };
    // Codes 503 and 524 leave the labels at bar although the item already says 12, while 501 and
    // 502 read it again. A readable value that is no known unit, such as 99 or "x", falls back to
    // psi. The last step returns to bar, so that the check after it can tell kept labels from that
    // fallback.
    const Step steps[] = {
        {503, L"12", L"bar"}, {524, L"12", L"bar"}, {501, L"12", L"kpa"},
        {502, L"99", L"psi"}, {502, L"x", L"psi"},  {501, L"7", L"bar"},
    };
    for (const Step& step : steps) {
        m_hosted.dtm->items[L"4007"] = step.unit;
        m_hosted.dtm->SendUpdate(step.code, _variant_t(L""));
        expectLabels(step.labels, std::to_string(step.code).c_str());
    }
    // An unreadable unit leaves the labels; the next activation tries again.
    m_hosted.dtm->items.erase(L"4007");
    // Opening another view and coming back activates the sensor page again. A missing item differs
    // from an unknown value here: the labels stay at bar and do not turn to psi.
    m_hosted.OpenView(23);
    m_hosted.OpenView(22);
    expectLabels(L"bar", "unreadable");
    m_hosted.dtm->items[L"4007"] = L"12";
    m_hosted.OpenView(23);
    m_hosted.OpenView(22);
    expectLabels(L"kpa", "activation");

    m_hosted.dtm->items[L"2000"] = L"4.0";
    m_hosted.dtm->items[L"13016"] = L"999";
    // Code 503 does not refresh the fields, so the input signal still shows 12.5 although the item
    // is already 4.0. Code 524 then brings in both new values.
    m_hosted.dtm->SendUpdate(503, _variant_t(L""));
    EXPECT_EQ(L"12.5", WindowText(Item(sensor, IDC_SENSOR_INPUT_SIGNAL)));
    m_hosted.dtm->SendUpdate(524, _variant_t(L""));
    EXPECT_EQ(L"4.0", WindowText(Item(sensor, IDC_SENSOR_INPUT_SIGNAL)));
    EXPECT_EQ(L"999", WindowText(Item(sensor, IDC_SENSOR_RAW_PILOT_PRESSURE)));
}

// Each field of the sensor page stands inside the frame of its group, with its label.
TEST_F(RetransmitSensorViews, SensorFieldsStandInTheirGroups)
{
    auto* sensor = m_hosted.OpenViewAs<CSensorDlg>(22);
    ASSERT_NE(nullptr, sensor);
    const struct {
        const wchar_t* group;
        std::vector<int> fields;
    } groups[] = {
        {L"SetPoint and Position", {IDC_SENSOR_INPUT_SIGNAL, IDC_SENSOR_POSITION}},
        {L"I/O's", {IDC_SENSOR_RANGE_HIGH, IDC_SENSOR_RANGE_LOW, IDC_SENSOR_DI, IDC_SENSOR_IP_OUTPUT,
                    IDC_SENSOR_IP_CURRENT}},
        {L"Pressures", {IDC_SENSOR_ACTUATOR_PRESSURE_1, IDC_SENSOR_ACTUATOR_PRESSURE_1_UNIT,
                        IDC_SENSOR_ACTUATOR_PRESSURE_2, IDC_SENSOR_SUPPLY_PRESSURE, IDC_SENSOR_PILOT_PRESSURE,
                        IDC_SENSOR_PILOT_PRESSURE_UNIT}},
        {L"Temperature", {IDC_SENSOR_BOARD_TEMP, IDC_SENSOR_MIN_TEMP, IDC_SENSOR_MAX_TEMP}},
        {L"Raw Sensor Data", {IDC_SENSOR_RAW_SIGNAL, IDC_SENSOR_RAW_POSITION, IDC_SENSOR_RAW_PRESSURE_1,
                              IDC_SENSOR_RAW_PRESSURE_2, IDC_SENSOR_RAW_SUPPLY_PRESSURE,
                              IDC_SENSOR_RAW_PILOT_PRESSURE, IDC_SENSOR_LOWER_STOP, IDC_SENSOR_UPPER_STOP}},
    };
    // The frames by caption, in screen coordinates.
    std::map<std::wstring, RECT> frames;
    // Visits the page's direct children. A group frame is a window of class Button too, so the
    // style's type bits have to tell it from push buttons and check boxes. A class name longer
    // than the buffer is cut, which cannot make it equal to "Button".
    for (HWND child = GetWindow(sensor->GetHwnd(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        GetClassNameW(child, name, 16);
        if (std::wstring(name) == L"Button" && (GetWindowLongPtrW(child, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX)
            GetWindowRect(child, &frames[WindowText(child)]);
    }
    // Frames are kept by caption, so two with the same caption would count as one and fail here.
    EXPECT_EQ(5u, frames.size());
    for (const auto& group : groups) {
        // Looks the caption up with find, because the index operator would add an empty frame for
        // a missing one.
        const auto frame = frames.find(group.group);
        ASSERT_NE(frames.end(), frame) << Narrow(group.group);
        for (int field : group.fields) {
            RECT rect = {}, both = {};
            GetWindowRect(Item(sensor, field), &rect);
            // A field lies wholly inside its frame when their intersection is the field itself. A
            // field from 10 to 50 in a frame that ends at 40 is cut to 10 to 40 and fails.
            IntersectRect(&both, &rect, &frame->second);
            EXPECT_TRUE(EqualRect(&both, &rect)) << Narrow(group.group) << " " << field;
            // No other frame holds any part of it.
            for (const auto& other : frames)
                if (other.first != group.group) {
                    // IntersectRect returns zero when the two share no area, so a field that only
                    // touches another frame's edge passes. It overwrites the earlier intersection,
                    // which has been checked by then.
                    EXPECT_FALSE(IntersectRect(&both, &rect, &other.second)) << Narrow(other.first) << " " << field;
                }
        }
    }
    EXPECT_TRUE(m_hosted.Screenshot(L"screens-sensor-groups"));
}

} // namespace
