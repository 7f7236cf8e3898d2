// The device edit models in their controls with the fake DTM: the views behind the navigation,
// the event rows, the routing of the DTM's notifications and the About button.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "DialogAnswerer.h"
#include "ScreenFixture.h"
#include "gui/framework/events/CActionEvent.h"
#include "gui/framework/events/CBitEnumGetEvent.h"
#include "gui/framework/events/CCheckBoxEvent.h"
#include "gui/framework/controls/CChoiceCollection.h"
#include "gui/framework/events/CComboBoxSetEvent.h"
#include "gui/framework/events/CCommandEvent.h"
#include "gui/framework/events/CGenericGetEvent.h"
#include "gui/framework/events/CRadioSetEvent.h"
#include "gui/framework/events/CStaticTextEvent.h"
#include "gui/framework/events/CTextDataGetEvent.h"
#include "gui/framework/events/CTextDataSetEvent.h"
#include "gui/framework/events/CViewRequestEvent.h"
#include "gui/screens/CPlaceholderView.h"
#include "gui/screens/CreateView.h"

using testscreens::CMainControlFixture;
using testscreens::CTrendFixture;

namespace {

// A view that records what reaches it.
class CRecordingView : public CPlaceholderView {
public:
    std::vector<std::pair<long, std::wstring>> notifications;
    std::vector<long> validations;
    int stateUpdates = 0;

    void OnNotify(long code, const _bstr_t& value) override
    {
        notifications.emplace_back(code, value.length() ? static_cast<const wchar_t*>(value) : L"");
        CPlaceholderView::OnNotify(code, value);
    }
    void UpdateViewState(bool apply) override
    {
        ++stateUpdates;
        CPlaceholderView::UpdateViewState(apply);
    }
    bool ValidateControls(long controlId) override
    {
        validations.push_back(controlId);
        return CPlaceholderView::ValidateControls(controlId);
    }
};

// The main control with recording views registered under the ids, before the navigation asks.
struct CRoutingFixture : CMainControlFixture {
    bool OpenWithRecordingViews(std::initializer_list<long> ids)
    {
        if (!Open())
            return false;
        for (long id : ids)
            CreateView<CRecordingView>(&Controller(), &control->Texts(), id);
        return true;
    }
    CRecordingView& View(long id) { return *dynamic_cast<CRecordingView*>(Controller().GetView(id)); }
    void Send(long code, const wchar_t* value) { dtm->SendUpdate(code, _variant_t(value)); }
    void ForgetRecords(std::initializer_list<long> ids)
    {
        for (long id : ids) {
            View(id).notifications.clear();
            View(id).stateUpdates = 0;
        }
    }
};

std::vector<long> Codes(const CRecordingView& view)
{
    std::vector<long> codes;
    for (const auto& notification : view.notifications)
        codes.push_back(notification.first);
    return codes;
}

} // namespace

TEST(MainEditModel, EveryNavigationEntryOpensItsOwnViewAndTheSwitchesAreTwoViews)
{
    CMainControlFixture fixture;
    ASSERT_TRUE(fixture.Open());
    EXPECT_EQ(0, fixture.Controller().GetActiveViewId());
    INavigationArea* navigation = fixture.Controller().GetNavigationArea();
    for (long id = 0; id < 24; ++id) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(navigation->SelectView(id));
        EXPECT_EQ(id, fixture.Controller().GetActiveViewId());
        IApplicationView* view = fixture.Controller().GetView(id);
        ASSERT_NE(nullptr, view);
        EXPECT_TRUE(IsWindowVisible(view->GetHwnd()));
        EXPECT_TRUE(view->IsActive());
    }
    EXPECT_TRUE(fixture.Screenshot(L"screens-not-available"));
    EXPECT_NE(fixture.Controller().GetView(8), fixture.Controller().GetView(19));
    EXPECT_NE(fixture.Controller().GetView(8)->GetHwnd(), fixture.Controller().GetView(19)->GetHwnd());
}

TEST(MainEditModel, AViewRequestOutsideTheTableCreatesNothingAndIsAnswered)
{
    CMainControlFixture fixture;
    ASSERT_TRUE(fixture.Open());
    for (long id : {24L, -1L}) {
        CViewRequestEventImpl request(id);
        EXPECT_TRUE(fixture.Controller().HandleEvent(&request));
        EXPECT_EQ(nullptr, fixture.Controller().GetView(id));
    }
}

TEST(MainEditModel, TheToolbarTogglesTheNavigationTree)
{
    CMainControlFixture fixture;
    ASSERT_TRUE(fixture.Open());
    CActionEventImpl checked(0);
    checked.SetCheckState(0);
    EXPECT_TRUE(fixture.Controller().HandleEvent(&checked));
    EXPECT_TRUE(fixture.Controller().IsNavigationHidden());
    CActionEventImpl unchecked(0);
    unchecked.SetCheckState(1);
    EXPECT_TRUE(fixture.Controller().HandleEvent(&unchecked));
    EXPECT_FALSE(fixture.Controller().IsNavigationHidden());
}

// The file version of a built library's version resource; empty when it has none.
std::wstring FileVersionOf(const std::wstring& path)
{
    DWORD ignored = 0;
    std::vector<unsigned char> block(GetFileVersionInfoSizeW(path.c_str(), &ignored));
    void* value = nullptr;
    UINT length = 0;
    if (block.empty() || !GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(block.size()), block.data()) ||
        !VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\FileVersion", &value, &length) || !length)
        return std::wstring();
    return static_cast<const wchar_t*>(value);
}

TEST(MainEditModel, BothLibrariesCarryOneVersionAndAboutShowsIt)
{
    const std::wstring dtm = FileVersionOf(testsupport::BuildPath(L"device\\Tav2UrxBasicDTM.dll"));
    const std::wstring gui = FileVersionOf(testsupport::BuildPath(L"gui\\Tav2UrxBasicDTMGUI.dll"));
    ASSERT_NE(L"", dtm);
    EXPECT_EQ(dtm, gui);
    CMainControlFixture fixture;
    ASSERT_TRUE(fixture.Open());
    testgui::CDialogAnswerer answerer;
    CActionEventImpl about(1);
    EXPECT_TRUE(fixture.Controller().HandleEvent(&about));
    ASSERT_EQ(1u, answerer.Answered().size()) << answerer.Described();
    EXPECT_EQ(L"Version " + dtm, answerer.Answered()[0].text);
}

TEST(MainEditModel, AboutCallsTheVersionLibraryOnlyWithPrivateDialogsEnabled)
{
    for (const wchar_t* enabled : {L"1", L"0"}) {
        SCOPED_TRACE(enabled);
        CMainControlFixture fixture;
        fixture.dtm->items[L"20000"] = enabled;
        ASSERT_TRUE(fixture.Open());
        testgui::CDialogAnswerer answerer;
        CActionEventImpl about(1);
        EXPECT_TRUE(fixture.Controller().HandleEvent(&about));
        if (enabled == std::wstring(L"1")) {
            ASSERT_EQ(1u, answerer.Answered().size());
            EXPECT_EQ(L"About", answerer.Answered()[0].caption);
            EXPECT_EQ(0u, answerer.Answered()[0].text.find(L"Version "));
        } else {
            EXPECT_TRUE(answerer.Answered().empty());
        }
    }
}

TEST(MainEditModel, ThePendingOperationEndsByANegativeCode523OrItsOwnCodeAndItsViewHearsIt)
{
    struct Case {
        long code;
        const wchar_t* value;
        bool ends;
    };
    // A failure ends only the operation it names: a poll (24) or a cancel (23) that fails while
    // the autotune waits or runs leaves it pending.
    const Case cases[] = {{-5, L"12", true},  {523, L"12", true}, {512, L"12", true}, {524, L"12", false},
                          {505, L"12", false}, {-1, L"24", false}, {-1, L"23", false}, {-2, L"4", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + std::string(c.value, c.value + wcslen(c.value)));
        CRoutingFixture fixture;
        ASSERT_TRUE(fixture.OpenWithRecordingViews({3, 12}));
        fixture.Controller().ActivateView(3);
        fixture.Controller().SetPendingOperation(true, 12, 512);
        fixture.ForgetRecords({3, 12});
        fixture.Send(c.code, c.value);
        EXPECT_EQ(!c.ends, fixture.Controller().IsOperationPending());
        if (c.ends) {
            EXPECT_EQ(-1, fixture.Controller().GetPendingOperationViewId());
            EXPECT_EQ(std::vector<long>{c.code}, Codes(fixture.View(12)));
            EXPECT_EQ(c.value, fixture.View(12).notifications[0].second);
            EXPECT_GE(fixture.View(3).stateUpdates, 1);
        } else {
            EXPECT_EQ(12, fixture.Controller().GetPendingOperationViewId());
            EXPECT_TRUE(fixture.View(12).notifications.empty());
        }
        // While another view's operation was pending, the shown view heard nothing.
        EXPECT_TRUE(fixture.View(3).notifications.empty());
    }
}

// A frame that deactivates the control while its operation runs: the end that arrives meanwhile
// is not lost, and the pages come back with their operation buttons as the DTM leaves them.
TEST(MainEditModel, AnOperationThatEndsWhileTheControlIsDeactivatedIsOverWhenItComesBack)
{
    const struct {
        long code;
        const wchar_t* value;
        bool ends;
    } cases[] = {{504, L"", true}, {-3, L"4", true}, {524, L"", false}, {-1, L"24", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        CMainControlFixture fixture;
        ASSERT_TRUE(fixture.Open());
        ASSERT_NE(nullptr, fixture.OpenView(1));
        fixture.Controller().SetPendingOperation(true, 1, 504);
        ASSERT_EQ(S_OK, fixture.container.Deactivate());
        fixture.dtm->SendUpdate(c.code, _variant_t(c.value));
        ASSERT_EQ(S_OK, fixture.container.Activate());
        fixture.Pump();
        EXPECT_EQ(!c.ends, fixture.Controller().IsOperationPending());
        IApplicationView* root = fixture.Controller().GetView(0);
        ASSERT_NE(nullptr, root);
        EXPECT_EQ(c.ends, IsWindowEnabled(GetDlgItem(root->GetHwnd(), 202)) != FALSE) << "Apply Mode";
    }
}

TEST(MainEditModel, APollUpdatesTheShownViewOnlyWhenTheModeChanged)
{
    CRoutingFixture fixture;
    ASSERT_TRUE(fixture.OpenWithRecordingViews({3}));
    fixture.Controller().ActivateView(3);
    fixture.ForgetRecords({3});
    fixture.Send(524, L"");
    EXPECT_EQ(1, fixture.View(3).stateUpdates);
    fixture.Send(524, L"");
    EXPECT_EQ(1, fixture.View(3).stateUpdates);
    fixture.dtm->items[L"1000"] = L"1";
    fixture.Send(524, L"");
    EXPECT_EQ(2, fixture.View(3).stateUpdates);
}

TEST(MainEditModel, TheScheduleAndTheUploadReachTheURXViewsThatAreNotShown)
{
    {
        // View 1 shown: it hears 519 from the controller once, view 6 from the edit model.
        CRoutingFixture fixture;
        ASSERT_TRUE(fixture.OpenWithRecordingViews({1, 6}));
        fixture.Controller().ActivateView(1);
        fixture.Send(519, L"s");
        EXPECT_EQ(std::vector<long>{519}, Codes(fixture.View(1)));
        EXPECT_EQ(std::vector<long>{519}, Codes(fixture.View(6)));
    }
    {
        // View 6's operation pending under 519, view 3 shown: view 6 once as the owner, view 1 once.
        CRoutingFixture fixture;
        ASSERT_TRUE(fixture.OpenWithRecordingViews({1, 3, 6}));
        fixture.Controller().ActivateView(3);
        fixture.Controller().SetPendingOperation(true, 6, 519);
        fixture.Send(519, L"s");
        EXPECT_EQ(std::vector<long>{519}, Codes(fixture.View(1)));
        EXPECT_EQ(std::vector<long>{519}, Codes(fixture.View(6)));
        EXPECT_TRUE(fixture.View(3).notifications.empty());
    }
    {
        // 501 with view 3 shown: views 1 and 6 hear it, the friction limits count as valid again.
        CRoutingFixture fixture;
        ASSERT_TRUE(fixture.OpenWithRecordingViews({1, 3, 6}));
        fixture.Controller().ActivateView(3);
        SetFrictionLimitsValid(false);
        fixture.Send(501, L"");
        EXPECT_TRUE(AreFrictionLimitsValid());
        EXPECT_EQ(std::vector<long>{501}, Codes(fixture.View(1)));
        EXPECT_EQ(std::vector<long>{501}, Codes(fixture.View(6)));
        EXPECT_EQ(std::vector<long>{501}, Codes(fixture.View(3)));
    }
    {
        // A view never requested is not created for a notification.
        CMainControlFixture fixture;
        ASSERT_TRUE(fixture.Open());
        fixture.dtm->SendUpdate(501, _variant_t(L""));
        EXPECT_EQ(nullptr, fixture.Controller().GetView(1));
        EXPECT_EQ(nullptr, fixture.Controller().GetView(6));
    }
}

TEST(MainEditModel, AFailedDataSetDownloadValidatesEveryView)
{
    const std::pair<const wchar_t*, bool> cases[] = {{L"2", true}, {L"3", false}, {L"two", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        CRoutingFixture fixture;
        ASSERT_TRUE(fixture.OpenWithRecordingViews({3, 5}));
        fixture.Controller().ActivateView(3);
        fixture.Send(-7, c.first);
        for (long id : {3L, 5L})
            EXPECT_EQ(c.second ? std::vector<long>{-1} : std::vector<long>{}, fixture.View(id).validations);
    }
}

TEST(MainEditModel, TheEventRowsReadAndWriteTheItems)
{
    CMainControlFixture fixture;
    fixture.dtm->items[L"4000"] = L"12.5";
    fixture.dtm->items[L"4001"] = L"abc";
    fixture.dtm->items[L"4002"] = L"3";
    fixture.dtm->items[L"1000"] = L"3";
    ASSERT_TRUE(fixture.Open());
    IUIController& controller = fixture.Controller();

    CTextDataGetEventImpl text(2, 10, L"4000");
    EXPECT_TRUE(controller.HandleEvent(&text));
    EXPECT_EQ(_bstr_t(L"12.5"), text.GetValue());
    CTextDataGetEventImpl missing(2, 10, L"4999");
    EXPECT_FALSE(controller.HandleEvent(&missing));

    CStaticTextEventImpl mode(2, 5, L"1000");
    EXPECT_TRUE(controller.HandleEvent(&mode));
    EXPECT_EQ(_bstr_t(L"Normal"), mode.GetValue());

    CBitEnumGetEventImpl bit(2, 11, L"4001");
    EXPECT_TRUE(controller.HandleEvent(&bit));
    EXPECT_TRUE(bit.m_failed);
    EXPECT_EQ(_bstr_t(L"invalid value."), bit.GetErrorText());
    CCheckBoxEventImpl check(kCheckBoxGetEvent, 2, 12, L"4002");
    EXPECT_TRUE(controller.HandleEvent(&check));
    EXPECT_EQ(3, check.GetValue());
    CGenericGetEventImpl generic(2, 13, L"4000");
    EXPECT_TRUE(controller.HandleEvent(&generic));
    EXPECT_EQ(_bstr_t(L"12.5"), generic.GetValue());

    fixture.dtm->setItems.clear();
    CTextDataSetEventImpl invalid(2, 10, L"4000", L"x", false);
    EXPECT_TRUE(controller.HandleEvent(&invalid));
    CChoiceCollection choices;
    CComboBoxSetEventImpl none(2, 14, L"4003", choices.GetAt(-1), -1);
    EXPECT_TRUE(controller.HandleEvent(&none));
    EXPECT_TRUE(fixture.dtm->setItems.empty());

    CTextDataSetEventImpl valid(2, 10, L"4000", L"7.5", true);
    CComboBoxSetEventImpl chosen(2, 14, L"4003", CChoice(L"bar", L"7"), 1);
    CRadioSetEventImpl radio(2, 15, L"4004", 3);
    CCommandEventImpl command(kCommandEvent, 2, 16, L"4");
    for (CUIEventBase* event : std::initializer_list<CUIEventBase*>{&valid, &chosen, &radio, &command})
        EXPECT_TRUE(controller.HandleEvent(event));
    ASSERT_EQ(4u, fixture.dtm->setItems.size());
    const std::pair<const wchar_t*, const wchar_t*> written[] = {
        {L"4000", L"7.5"}, {L"4003", L"7"}, {L"4004", L"3"}, {L"4", L""}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(written[i].first, fixture.dtm->setItems[i].tag);
        EXPECT_EQ(written[i].second, fixture.dtm->setItems[i].text);
    }
    EXPECT_EQ(VT_EMPTY, fixture.dtm->setItems[3].type);
}

TEST(TrendEditModel, TextReadsAreNotServedAndTextWritesAreAcceptedUnwritten)
{
    CTrendFixture fixture;
    fixture.dtm->items[L"4000"] = L"12.5";
    ASSERT_TRUE(fixture.Open());
    EXPECT_NE(nullptr, fixture.Controller().GetView(0));
    EXPECT_TRUE(fixture.Controller().IsNavigationHidden());
    CTextDataGetEventImpl read(0, 10, L"4000");
    EXPECT_FALSE(fixture.Controller().HandleEvent(&read));
    fixture.dtm->setItems.clear();
    CTextDataSetEventImpl write(0, 10, L"4000", L"3", true);
    EXPECT_TRUE(fixture.Controller().HandleEvent(&write));
    EXPECT_TRUE(fixture.dtm->setItems.empty());
}
