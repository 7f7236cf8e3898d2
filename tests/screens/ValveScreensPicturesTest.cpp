// Pictures of the pages that move the valve, in the main control with the fake DTM, each in a
// state worth seeing: build/<arch>/screens-<page>.png. They read the screen, so this test runs
// alone.
#include "ValveScreensTestSupport.h"

#include "gui/screens/CFindStopsDlg.h"
#include "gui/screens/CUrxGenDlg.h"

namespace {

using valvescreens::Click;
using valvescreens::CModalScript;
using valvescreens::TypeAndLeave;

class ValveScreensPictures : public valvescreens::ViewFixture<CApplicationViewCore> {
protected:
    void SetUp() override
    {
        auto& items = m_main.dtm->items;
        const std::pair<const wchar_t*, const wchar_t*> values[] = {
            {L"2000", L"12.5"},  {L"2003", L"42.0"}, {L"2006", L"31.4"},  {L"2009", L"88.2"},
            {L"2012", L"0"},     {L"4007", L"6"},    {L"4003", L"6"},     {L"5000", L"2.5"},
            {L"5001", L"1"},     {L"5002", L"10"},   {L"5003", L"5"},     {L"5004", L"2"},
            {L"5005", L"40"},    {L"5006", L"100"},  {L"5007", L"3"},     {L"6000", L"5"},
            {L"6001", L"1"},     {L"6002", L"45"},   {L"8000", L"400"},   {L"8001", L"50"},
            {L"8002", L"20"},    {L"8003", L"100"},  {L"8004", L"0.5"},   {L"8005", L"7"},
            {L"8006", L"6"},     {L"8007", L"3"},    {L"8008", L"0"},     {L"9000", L"50"},
            {L"3000", L"1"},     {L"1006", L"PV-1"}, {L"1007", L"FEED VALVE"}, {L"3001", L"LINE 4"},
            {L"12000", L"250000000000010080"}, {L"12001", L"000200000000000000"},
            {L"12002", L"4"},    {L"12003", L"3"},
        };
        for (const auto& value : values)
            items[value.first] = value.second;
    }
    HWND PageItem(long viewId, int item) { return GetDlgItem(Controller().GetView(viewId)->GetHwnd(), item); }
};

TEST_F(ValveScreensPictures, EveryPage)
{
    ASSERT_TRUE(m_main.Open());
    Screenshot(L"screens-root");
    struct Page {
        long viewId;
        const wchar_t* name;
        int click;  // a button pressed before the picture, or 0
    };
    const Page pages[] = {
        {3, L"screens-setupwizard", 214}, {7, L"screens-alarm", 0},     {8, L"screens-switches", 0},
        {10, L"screens-calibration", 0},  {11, L"screens-findstops", 213}, {12, L"screens-autotune", 213},
        {13, L"screens-tuning", 0},       {14, L"screens-commission", 0},  {16, L"screens-setpoint", 0},
        {21, L"screens-clearfaults", 0},
    };
    for (const Page& page : pages) {
        ASSERT_NE(nullptr, m_main.OpenView(page.viewId)) << page.viewId;
        if (page.click) {
            EXPECT_TRUE(Click(PageItem(page.viewId, page.click))) << page.viewId;
        }
        Screenshot(page.name);
    }
    // The alarm page with a refused limit, the root page with the valve tripped.
    ASSERT_NE(nullptr, m_main.OpenView(7));
    TypeAndLeave(PageItem(7, 214), L"20");
    Screenshot(L"screens-alarm-refused");
    m_main.dtm->items[L"2012"] = L"1";
    m_main.dtm->items[L"4007"] = L"7";
    m_main.dtm->items[L"2006"] = L"2.165";
    m_main.dtm->items[L"2009"] = L"6.081";
    ASSERT_NE(nullptr, m_main.OpenView(0));
    Screenshot(L"screens-root-tripped");
}

TEST_F(ValveScreensPictures, ManualFindStopsDialog)
{
    ASSERT_TRUE(m_main.Open());
    ASSERT_NE(nullptr, m_main.OpenView(11));
    CModalScript script(L"Manual Find Stops",
                        {
                            [&](HWND dialog) { EXPECT_TRUE(Click(GetDlgItem(dialog, IDC_URXGEN_LOW))); },
                            [&](HWND) { Notify(509); },
                            [&](HWND dialog) {
                                // The modal loop shows the dialog only once its queue is idle,
                                // which it never is while the script runs.
                                ShowWindow(dialog, SW_SHOW);
                                RedrawWindow(dialog, nullptr, nullptr,
                                             RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                                Screenshot(L"screens-findstops-manual");
                                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                            },
                        });
    EXPECT_TRUE(Click(PageItem(11, IDC_FINDSTOPS_MANUAL)));
    EXPECT_EQ(3u, script.StepsRun());
}

} // namespace
