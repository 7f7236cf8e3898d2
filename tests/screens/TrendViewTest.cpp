// The Trend control's page in the container with the fake DTM: the samples that poll
// completions add, the moving time axis, the trimming of old samples and the pressure axis, as
// the chart stand-in's call log shows them.
#include <gtest/gtest.h>

#include <comdef.h>

#include <string>

#include "ScreenFixture.h"
#include "gui/screens/CTrendDlg.h"
#include "platform/activex/AxHostWindow.h"
#include "tests/support/Texts.h"

namespace {

// Puts the page on a clock the test sets by hand and compares the calls it makes on its chart.
// PollAt moves g_ticks, which TestTicks hands to the page as its tick count, and then sends update
// 524, on which the page reads the fake device's items and draws. Log returns the chart calls made
// since the Log before it and empties the list, so the order of polls and Log calls within a test
// is part of what it checks.
DWORD g_ticks = 0;
DWORD WINAPI TestTicks() { return g_ticks; }

class TrendView : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterAxHostWindowClass(GuiModule());
        CTrendDlg::s_tickCount = &TestTicks;
        // PollAt counts its seconds from this same 5000, so the two values must change together.
        g_ticks = 5000;
        // The items are filled before Open because the page reads the pressure unit while it
        // opens: 4007 = 6 brings it up in psi.
        auto& items = m_fixture.dtm->items;
        items[L"2000"] = L"12";
        items[L"2003"] = L"42.5";
        items[L"2006"] = L"30.0";
        items[L"4007"] = L"6";
        ASSERT_TRUE(m_fixture.Open(760, 560));
        m_view = dynamic_cast<CTrendDlg*>(m_fixture.Controller().GetView(0));
        ASSERT_NE(nullptr, m_view);
        ASSERT_TRUE(m_view->Graph().HasChart());
    }
    // s_tickCount is static and outlives the fixture; left at TestTicks, it would give later users
    // of the page a clock that stands still.
    void TearDown() override { CTrendDlg::s_tickCount = &::GetTickCount; }

    std::wstring Log()
    {
        IDispatch* chart = m_view->Graph().GetChart();
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        _variant_t log, cleared;
        chart->Invoke(100, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &log, nullptr, nullptr);
        // Without this call a later Log would return the old calls as well, and the exact
        // comparisons would fail.
        chart->Invoke(101, IID_NULL, 0, DISPATCH_METHOD, &none, &cleared, nullptr, nullptr);
        return testsupport::Text(log.bstrVal);
    }
    // One poll completion at that many seconds after the first sample.
    void PollAt(double seconds)
    {
        g_ticks = 5000 + static_cast<DWORD>(seconds * 1000);
        m_fixture.dtm->SendUpdate(524, _variant_t(L""));
    }
    std::wstring ItemText(int id)
    {
        wchar_t text[64] = {};
        GetDlgItemTextW(m_view->GetHwnd(), id, text, 64);
        return text;
    }

    // Declared first, so it is constructed before the fixture with its controls and destroyed
    // after it.
    testsupport::ComApartment m_apartment;
    testscreens::CTrendFixture m_fixture;
    CTrendDlg* m_view = nullptr;
};

TEST_F(TrendView, ThePageStartsWithAnEmptyTwoMinuteWindowAndThePsiAxis)
{
    EXPECT_EQ(L"BackColor(12632256)\nSetSeriesColor(0, 16711680)\nSetSeriesColor(1, 0)\nSetSeriesColor(2, 255)\n"
              L"SetVisibleRange(0, 120, 0, 120)\nSetAxisExtent(0, 120, 0, 120)\nSetAxisTitles(\"Time\", \"%\")\n"
              L"Gridlines(0)\nAxes(1)\nFrame(0)\nSetSecondAxisRange(0, 100)\nSetSecondAxisTitle(\"psi\")\n"
              L"SetSecondAxisSeries(4)\n",
              Log());
    EXPECT_EQ(L"psi", ItemText(IDC_TREND_PRESSURE_UNIT));
}

TEST_F(TrendView, EachPollAddsOneSampleAndTheAxisMovesByAMinute)
{
    // Drops the calls made while the page opened, so that the next Log holds those of the first
    // poll alone.
    Log();
    PollAt(0);
    // The signal is drawn as a percentage of a span from 4 to 20: (12 - 4) / 16 gives 50. Below
    // the span it is not clamped: 2 gives -12.5.
    EXPECT_EQ(L"SetSeriesData(0, 1, [0 42.5])\nSetSeriesData(1, 1, [0 50])\nSetSeriesData(2, 1, [0 30])\nRedraw()\n",
              Log());
    EXPECT_EQ(L"50.00", ItemText(IDC_TREND_SIGNAL));
    EXPECT_EQ(L"42.5", ItemText(IDC_TREND_POSITION));
    m_fixture.dtm->items[L"2000"] = L"2";
    PollAt(120);
    EXPECT_EQ(L"-12.50", ItemText(IDC_TREND_SIGNAL));
    // A sample exactly at the window's end, 120 s, does not move it. This Log also empties the
    // list, so each step below can expect its axis calls at position 0, ahead of the series data.
    EXPECT_EQ(std::wstring::npos, Log().find(L"SetAxisExtent"));
    const struct {
        double seconds;
        const wchar_t* extent;
    } steps[] = {{120.5, L"SetAxisExtent(0, 180, 0, 120)\nSetVisibleRange(0, 180, 0, 120)\n"},
                 {181, L"SetAxisExtent(60, 240, 0, 120)\nSetVisibleRange(60, 240, 0, 120)\n"},
                 // After a long pause the window moves by one minute only.
                 {900, L"SetAxisExtent(120, 300, 0, 120)\nSetVisibleRange(120, 300, 0, 120)\n"},
                 {901, L"SetAxisExtent(180, 360, 0, 120)\nSetVisibleRange(180, 360, 0, 120)\n"}};
    for (const auto& step : steps) {
        PollAt(step.seconds);
        EXPECT_EQ(0u, Log().find(step.extent)) << step.seconds;
    }
    EXPECT_EQ(6u, m_view->SampleCount());
    m_fixture.Screenshot(L"screens-trend");
}

TEST_F(TrendView, OldSamplesAreTrimmedOnlyPastAHundred)
{
    // The window moves at 122 s to 0..180 and at 182 s to 60..240. Samples lie 2 s apart, so the
    // one before 60 s is number 29, and 29 to 91 make the 63 points expected.
    for (int k = 0; k <= 91; ++k)
        PollAt(2.0 * k);
    // At 182 s the window starts at 60 s: the chart gets the samples from the one before it on,
    // but with 92 held none is dropped.
    const std::wstring log = Log();
    const size_t last = log.rfind(L"SetSeriesData(0, ");
    EXPECT_EQ(L"SetSeriesData(0, 63, [58 ", log.substr(last, 25));
    EXPECT_EQ(92u, m_view->SampleCount());
    // Passing 240 s moves the window to 120..300. Number 59, at 118 s, is the one kept before its
    // start, so 59 to 121 remain: 63 samples.
    for (int k = 92; k <= 121; ++k)
        PollAt(2.0 * k);
    // At 242 s, 122 samples held: those before 118 s go.
    EXPECT_EQ(63u, m_view->SampleCount());
    const std::wstring trimmed = Log();
    EXPECT_NE(std::wstring::npos, trimmed.find(L"SetSeriesData(0, 63, [118 ")) << trimmed.substr(0, 400);
}

TEST_F(TrendView, ImplausibleOrUnreadableValuesTakeNoSample)
{
    PollAt(0);
    // One bad value drops the whole sample, though the other two items still read well. The count
    // stays at 1 through all three bad polls, then 99999 is accepted again.
    m_fixture.dtm->items[L"2006"] = L"1.0e6";
    PollAt(1);
    m_fixture.dtm->items[L"2006"] = L"-100000";
    PollAt(2);
    m_fixture.dtm->items[L"2006"] = L"pressure";
    PollAt(3);
    EXPECT_EQ(1u, m_view->SampleCount());
    m_fixture.dtm->items[L"2006"] = L"99999";
    PollAt(4);
    EXPECT_EQ(2u, m_view->SampleCount());
}

TEST_F(TrendView, ThePressureAxisFollowsTheUnit)
{
    Log();
    // The rows build on each other, starting from psi. The unknown unit 5 keeps the range, title
    // and label of the kpa row before it, and a repeated 6 makes no chart call.
    const struct {
        const wchar_t* unit;
        const wchar_t* calls;
        const wchar_t* label;
    } rows[] = {
        {L"7", L"SetSecondAxisRange(0, 10)\nSetSecondAxisTitle(\"bar\")\nSetSecondAxisSeries(4)\n", L"bar"},
        {L"12", L"SetSecondAxisRange(0, 1000)\nSetSecondAxisTitle(\"kpa\")\nSetSecondAxisSeries(4)\n", L"kpa"},
        {L"5", L"SetSecondAxisSeries(4)\n", L"kpa"},
        {L"6", L"SetSecondAxisRange(0, 100)\nSetSecondAxisTitle(\"psi\")\nSetSecondAxisSeries(4)\n", L"psi"},
        {L"6", L"", L"psi"},
    };
    for (const auto& row : rows) {
        m_fixture.dtm->items[L"4007"] = row.unit;
        m_fixture.dtm->SendUpdate(501, _variant_t(L""));
        EXPECT_EQ(row.calls, Log()) << row.unit;
        EXPECT_EQ(row.label, ItemText(IDC_TREND_PRESSURE_UNIT)) << row.unit;
    }
}

} // namespace
