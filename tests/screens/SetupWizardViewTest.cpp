// The pages "Setup Wizard" and "Manual Setpoint" in the main control with the fake DTM: the
// wizard's steps with their running, prompt and completion texts, Skip, Cancel and failing steps;
// the setpoint's moves and its validation.
#include "ValveScreensTestSupport.h"

#include "DialogAnswerer.h"
#include "gui/screens/CSetpointDlg.h"
#include "gui/screens/CSetupWizardDlg.h"

namespace {

using valvescreens::Click;
using valvescreens::Enabled;
using valvescreens::TypeAndLeave;

class SetupWizard : public valvescreens::ViewFixture<CSetupWizardDlg> {
protected:
    void SetUp() override
    {
        m_main.dtm->items[L"3000"] = L"1";
        m_main.dtm->items[L"1006"] = L"PV-1";
        m_main.dtm->items[L"1007"] = L"FEED VALVE";
        m_main.dtm->items[L"3001"] = L"";
    }
    std::wstring Status() { return ItemText(IDC_SETUPWIZARD_STATUS); }
    // Apply Mode, Start, Continue, Skip, Cancel.
    std::wstring Buttons()
    {
        return Marks(
            {202, IDC_SETUPWIZARD_START, IDC_SETUPWIZARD_CONTINUE, IDC_SETUPWIZARD_SKIP, IDC_SETUPWIZARD_CANCEL});
    }
    struct Row {
        int click;  // a button, or 0
        long code;  // a notification after it, or 0
        const wchar_t* value;
        const wchar_t* status;
        const wchar_t* buttons;
        const wchar_t* written;  // the operation the row wrote, or null
        int pending;             // the pending code, 0 for none
    };
    void Play(const std::vector<Row>& rows)
    {
        int index = 0;
        for (const Row& row : rows) {
            const size_t before = Operations().size();
            if (row.click) {
                ASSERT_TRUE(Click(Item(row.click))) << "row " << index;
            }
            if (row.code)
                Notify(row.code, row.value);
            EXPECT_EQ(row.status, Status()) << "row " << index;
            EXPECT_EQ(row.buttons, Buttons()) << "row " << index;
            const std::vector<std::wstring> written = Operations();
            if (row.written) {
                ASSERT_EQ(before + 1, written.size()) << "row " << index;
                EXPECT_EQ(row.written, written.back()) << "row " << index;
            } else {
                EXPECT_EQ(before, written.size()) << "row " << index;
            }
            EXPECT_EQ(row.pending != 0, Controller().IsOperationPending()) << "row " << index;
            if (row.pending) {
                EXPECT_EQ(row.pending, Controller().GetPendingOperationCode()) << "row " << index;
            }
            ++index;
        }
    }
};

const wchar_t kWritePrompt[] =
    L"Press Continue to write Air Action, Tag, Descriptor, Message to device,\nelse press Skip.";

TEST_F(SetupWizard, EveryStepRunToTheEnd)
{
    ASSERT_NO_FATAL_FAILURE(OpenView(3));
    EXPECT_EQ(L"xx...", Buttons());
    m_main.dtm->items[L"3001"] = L"NEW MESSAGE";
    Play({
        {IDC_SETUPWIZARD_START, 0, L"", kWritePrompt, L"x.xxx", nullptr, 0},
        // The write and the reset cannot be cancelled.
        {IDC_SETUPWIZARD_CONTINUE, 0, L"", L"Writing parameters...", L".....", L"5", 505},
        {0, 505, L"", L"Write Parameters completed.\nPress Continue to run FindStops.", L"x.xxx", nullptr, 0},
        {IDC_SETUPWIZARD_CONTINUE, 0, L"", L"FindStops is running...", L"....x", L"8", 508},
        {0, 508, L"", L"FindStops completed.\nPress Continue to run Autotune.", L"x.xxx", nullptr, 0},
        {IDC_SETUPWIZARD_CONTINUE, 0, L"", L"Autotune is running...", L"....x", L"12", 512},
        {0, 512, L"", L"Autotune completed.\nPress Continue to run Reset.", L"x.xxx", nullptr, 0},
        {IDC_SETUPWIZARD_CONTINUE, 0, L"", L"Resetting...", L".....", L"6", 506},
        {0, 506, L"", L"Reset completed.", L"xx...", nullptr, 0},
        // The next run starts at step 1 again.
        {IDC_SETUPWIZARD_START, 0, L"", kWritePrompt, L"x.xxx", nullptr, 0},
        {IDC_SETUPWIZARD_CONTINUE, 0, L"", L"Writing parameters...", L".....", L"5", 505},
    });
    // 505 refreshed the page first: the message the device now holds.
    EXPECT_EQ(L"NEW MESSAGE", ItemText(IDC_SETUPWIZARD_MESSAGE));
}

TEST_F(SetupWizard, SkippingEveryStepReturnsToStart)
{
    ASSERT_NO_FATAL_FAILURE(OpenView(3));
    Play({
        {IDC_SETUPWIZARD_START, 0, L"", kWritePrompt, L"x.xxx", nullptr, 0},
        {IDC_SETUPWIZARD_SKIP, 0, L"", L"Press Continue to run FindStops.", L"x.xxx", nullptr, 0},
        {IDC_SETUPWIZARD_SKIP, 0, L"", L"Press Continue to run Autotune.", L"x.xxx", nullptr, 0},
        {IDC_SETUPWIZARD_SKIP, 0, L"", L"Press Continue to Reset.", L"x.xxx", nullptr, 0},
        {IDC_SETUPWIZARD_SKIP, 0, L"", L"", L"xx...", nullptr, 0},
        {IDC_SETUPWIZARD_START, 0, L"", kWritePrompt, L"x.xxx", nullptr, 0},
        {IDC_SETUPWIZARD_CONTINUE, 0, L"", L"Writing parameters...", L".....", L"5", 505},
    });
}

// Start, Continue (write), Skip (find stops), Continue (autotune), Cancel: "23" is written and the
// autotune's code stays pending; 523 restarts at step 1.
TEST_F(SetupWizard, CancelOfARunningStepRestartsTheWizard)
{
    ASSERT_NO_FATAL_FAILURE(OpenView(3));
    Play({
        {IDC_SETUPWIZARD_START, 0, L"", kWritePrompt, L"x.xxx", nullptr, 0},
        {IDC_SETUPWIZARD_CONTINUE, 505, L"", L"Write Parameters completed.\nPress Continue to run FindStops.",
         L"x.xxx", L"5", 0},
        {IDC_SETUPWIZARD_SKIP, 0, L"", L"Press Continue to run Autotune.", L"x.xxx", nullptr, 0},
        {IDC_SETUPWIZARD_CONTINUE, 0, L"", L"Autotune is running...", L"....x", L"12", 512},
        {IDC_SETUPWIZARD_CANCEL, 0, L"", L"Operation Canceling...", L"....x", L"23", 512},
        {0, 523, L"", L"", L"xx...", nullptr, 0},
        {IDC_SETUPWIZARD_START, 0, L"", kWritePrompt, L"x.xxx", nullptr, 0},
        // Cancel with nothing pending restarts at once, writing nothing.
        {IDC_SETUPWIZARD_CANCEL, 0, L"", L"", L"xx...", nullptr, 0},
        {IDC_SETUPWIZARD_START, 0, L"", kWritePrompt, L"x.xxx", nullptr, 0},
        {IDC_SETUPWIZARD_CONTINUE, 0, L"", L"Writing parameters...", L".....", L"5", 505},
    });
}

// A failing step: the stack has moved on, so Continue runs the next step.
TEST_F(SetupWizard, FailingStepsNameTheStepAndTheNext)
{
    ASSERT_NO_FATAL_FAILURE(OpenView(3));
    Play({
        {IDC_SETUPWIZARD_START, 0, L"", kWritePrompt, L"x.xxx", nullptr, 0},
        // A -6 of the write leaves its running text.
        {IDC_SETUPWIZARD_CONTINUE, -6, L"5", L"Writing parameters...", L"x.xxx", L"5", 0},
        {IDC_SETUPWIZARD_CONTINUE, -6, L"8", L"FindStops canceled by device!\nPress Continue to run Autotune.",
         L"x.xxx", L"8", 0},
        {IDC_SETUPWIZARD_CONTINUE, -6, L"12", L"Autotune canceled by device!\nPress Continue to Reset.", L"x.xxx",
         L"12", 0},
        {IDC_SETUPWIZARD_CONTINUE, -2, L"6", L"Device is busy, please wait a moment!", L"x.xxx", L"6", 0},
        {IDC_SETUPWIZARD_CONTINUE, -5, L"5", L"", L"x.xxx", L"5", 0},
        {0, 526, L"", L"", L"x.xxx", nullptr, 0},
    });
}

// An observer may not run it; editing allowed again brings back the saved buttons.
TEST_F(SetupWizard, WithoutEditRightsEveryOperationButtonIsOff)
{
    ASSERT_NO_FATAL_FAILURE(OpenView(3));
    ASSERT_TRUE(Click(Item(IDC_SETUPWIZARD_START)));
    SetUserLevel(L"observer");
    EXPECT_EQ(L".....", Buttons());
    SetUserLevel(L"planningEngineer");
    EXPECT_EQ(L"x.xxx", Buttons());
}

TEST_F(SetupWizard, InManualModeShowsTheModeRequirement)
{
    m_main.dtm->items[L"1000"] = L"1";
    ASSERT_NO_FATAL_FAILURE(OpenView(3));
    EXPECT_EQ(L"x....", Buttons());
    EXPECT_EQ(L"Please change to Setup mode to activate the method and parameters.", ItemText(313));
}

class Setpoint : public valvescreens::ViewFixture<CSetpointDlg> {
protected:
    void SetUp() override
    {
        m_main.dtm->items[L"1000"] = L"1";
        m_main.dtm->items[L"2003"] = L"37.5";
        m_main.dtm->items[L"9000"] = L"50";
    }
    std::wstring Buttons()
    {
        return Marks({202, IDC_SETPOINT_FULL_OPEN, IDC_SETPOINT_FULL_CLOSE, IDC_SETPOINT_AS_POSITION});
    }
};

TEST_F(Setpoint, FullOpenAndFullCloseMoveTheValve)
{
    ASSERT_NO_FATAL_FAILURE(OpenView(16));
    // The position's view setting names no unit; the page's scale says "%".
    EXPECT_EQ(L"37.5 ", ItemText(IDC_SETPOINT_POSITION_VALUE));
    EXPECT_EQ(37, SendMessageW(Item(IDC_SETPOINT_POSITION_BAR), PBM_GETPOS, 0, 0));
    EXPECT_EQ(L"xxxx", Buttons());
    // The setpoint edit is not looked at.
    TypeAndLeave(Item(IDC_SETPOINT_VALUE), L"250");
    struct Case {
        int button;
        const wchar_t* operation;
        long done;
    };
    for (const Case& c : {Case{IDC_SETPOINT_FULL_OPEN, L"14", 514}, Case{IDC_SETPOINT_FULL_CLOSE, L"15", 515}}) {
        ASSERT_TRUE(Click(Item(c.button)));
        EXPECT_EQ(c.operation, Operations().back());
        EXPECT_EQ(c.done, Controller().GetPendingOperationCode());
        EXPECT_EQ(L"....", Buttons());
        Notify(c.done);
        EXPECT_EQ(L"xxxx", Buttons());
    }
    m_main.dtm->items[L"2003"] = L"0.0";
    Notify(524);
    EXPECT_EQ(L"0.0 ", ItemText(IDC_SETPOINT_POSITION_VALUE));
}

// "As Position in %" starts operation 16 for 0 and 100 and refuses 100.5 and -1.
TEST_F(Setpoint, AsPositionTakesOnlyASetpointFrom0To100)
{
    ASSERT_NO_FATAL_FAILURE(OpenView(16));
    struct Case {
        const wchar_t* typed;
        bool starts;
    };
    for (const Case& c : {Case{L"100", true}, Case{L"0", true}, Case{L"42.25", true}, Case{L"100.5", false},
                          Case{L"-1", false}}) {
        const std::string label(c.typed, c.typed + wcslen(c.typed));
        TypeAndLeave(Item(IDC_SETPOINT_VALUE), c.typed);
        const size_t before = WriteCount(L"16");
        testgui::CDialogAnswerer answerer;
        ASSERT_TRUE(Click(Item(IDC_SETPOINT_AS_POSITION))) << label;
        EXPECT_EQ(c.starts ? before + 1 : before, WriteCount(L"16")) << label;
        if (c.starts) {
            EXPECT_EQ(c.typed, WritesOf(L"9000").back().text) << label;
            EXPECT_EQ(516, Controller().GetPendingOperationCode()) << label;
            Notify(516);
        } else {
            ASSERT_EQ(1u, answerer.Answered().size()) << label;
            EXPECT_EQ(L"Manual SetPoint value must be within 0 and 100.", answerer.Answered()[0].text);
            EXPECT_FALSE(Controller().IsOperationPending()) << label;
            EXPECT_EQ(L"xxxx", Buttons()) << label;
        }
    }
    // The refused setpoint has no label: it never counts as an invalid input.
    EXPECT_EQ(0u, WriteCount(L"15001"));
    // A failure gives the buttons back.
    TypeAndLeave(Item(IDC_SETPOINT_VALUE), L"10");
    ASSERT_TRUE(Click(Item(IDC_SETPOINT_AS_POSITION)));
    Notify(-6, L"16");
    EXPECT_EQ(L"xxxx", Buttons());
}

TEST_F(Setpoint, InSetupModeShowsTheModeRequirement)
{
    m_main.dtm->items[L"1000"] = L"0";
    ASSERT_NO_FATAL_FAILURE(OpenView(16));
    EXPECT_EQ(L"x...", Buttons());
    EXPECT_EQ(L"Please change to Manual mode to activate the method and parameters.", ItemText(313));
}

} // namespace
