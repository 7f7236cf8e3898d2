// The pairs of fields that the pages count in the DTM as one invalid input when they cross: every
// count a page raised is given back when the inputs are reset, when the control is deactivated
// and when it is closed, or the DTM refuses the frame's downloads until the next upload.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "ScreenFixture.h"
#include "gui/framework/CUIController.h"
#include "gui/screens/resources/CAlarmSetupDlgResource.h"
#include "gui/screens/resources/CRetransmitDlgResource.h"
#include "gui/screens/resources/CUrxPSTDlgResource.h"
#include "gui/screens/resources/CUrxSetupDlgResource.h"

namespace {

using testscreens::CMainControlFixture;

enum class End { Reset, Deactivate, Close };

// The DTM's count as the control's writes of item 15001 leave it: 1 raises it, any other lowers it.
int Count(const CMainControlFixture& fixture)
{
    int count = 0;
    for (const fake::SetItemCall& call : fixture.WritesOf(L"15001"))
        count += call.text == L"1" ? 1 : -1;
    return count;
}

TEST(InvalidInputPairs, EveryCrossedPairIsGivenBackOnResetDeactivationAndClose)
{
    const struct {
        const char* page;
        long viewId;
        int low;
        int high;
        const wchar_t* lowText;
        const wchar_t* highText;
    } pairs[] = {
        {"URX and PST, friction limits", 1, IDC_URXPST_FRICTION_LOW, IDC_URXPST_FRICTION_HIGH, L"10.0", L"9.0"},
        {"URX Setup, friction limits", 6, IDC_URXSETUP_FRICTION_LOW, IDC_URXSETUP_FRICTION_HIGH, L"10.0", L"9.0"},
        {"Alarm Setup, supply limits", 7, IDC_ALARMSETUP_SUPPLY_LOW, IDC_ALARMSETUP_SUPPLY_HIGH, L"60.0", L"50.0"},
        {"Position Retransmit, range", 17, IDC_RETRANSMIT_LOW, IDC_RETRANSMIT_HIGH, L"10", L"14.9"},
    };
    const struct {
        const char* name;
        End end;
    } ends[] = {{"reset", End::Reset}, {"deactivation", End::Deactivate}, {"close", End::Close}};
    for (const auto& pair : pairs) {
        for (const auto& end : ends) {
            SCOPED_TRACE(std::string(pair.page) + ", " + end.name);
            testsupport::ComApartment com;
            CMainControlFixture fixture;
            fixture.dtm->items[L"4003"] = L"6";
            fixture.dtm->items[L"4007"] = L"6";
            ASSERT_TRUE(fixture.Open());
            IApplicationView* view = fixture.OpenView(pair.viewId);
            ASSERT_NE(nullptr, view);
            HWND page = view->GetHwnd();
            const int before = Count(fixture);
            SetDlgItemTextW(page, pair.low, pair.lowText);
            SetDlgItemTextW(page, pair.high, pair.highText);
            SendMessageW(page, WM_COMMAND, MAKEWPARAM(pair.high, EN_KILLFOCUS),
                         reinterpret_cast<LPARAM>(GetDlgItem(page, pair.high)));
            ASSERT_EQ(before + 1, Count(fixture)) << "the crossed pair counts once";
            switch (end.end) {
            case End::Reset:
                fixture.Controller().ResetValidation();
                break;
            case End::Deactivate:
                ASSERT_EQ(S_OK, fixture.container.Deactivate());
                break;
            case End::Close:
                fixture.Close();
                break;
            }
            EXPECT_EQ(0, Count(fixture));
            EXPECT_TRUE(AreFrictionLimitsValid());
            SetFrictionLimitsValid(true);
        }
    }
}

} // namespace
