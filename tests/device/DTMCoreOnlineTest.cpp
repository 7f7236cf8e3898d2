// The real DTM online: the test frame's HART channel with the simulated positioner behind it,
// a recording control for the reports, and the frame's notices.
#include "DeviceOperationTestSupport.h"

#include <algorithm>


#include "device/DeviceIdentity.h"

namespace {

using namespace devicetest;

class Online : public DeviceOperationFixture {
protected:
    // The online notices with their state ("-1" online, "0" offline).
    std::vector<std::wstring> OnlineNotices()
    {
        std::vector<std::wstring> states;
        for (const frame::FrameCall& call : m_frame.Container().Log().CallsOf(L"IDtmEvents::OnOnlineStateChanged"))
            states.push_back(call.args.size() > 1 ? call.args[1] : L"");
        return states;
    }
    bool PumpUntilOnline()
    {
        return m_frame.PumpUntil(30000, [&] {
            const auto states = OnlineNotices();
            return std::find(states.begin(), states.end(), L"-1") != states.end();
        });
    }
    size_t Received(uint8_t command)
    {
        const std::vector<uint8_t> numbers = m_device->ReceivedCommandNumbers();
        return static_cast<size_t>(std::count(numbers.begin(), numbers.end(), command));
    }
};

TEST_F(Online, IdentifiesTheDeviceAndFillsItsIdentity)
{
    SetCommunication();
    ASSERT_TRUE(PumpUntilOnline());
    ASSERT_TRUE(PumpUntilReport(525));
    EXPECT_EQ(L"1", Item(15000));
    const sim::DeviceImage image = m_device->Image();
    const std::wstring tag(image.tag, image.tag + 8);
    const std::wstring descriptor(image.descriptor, image.descriptor + 16);
    // Twice each, with the device's trailing blanks.
    EXPECT_EQ(tag, Item(1001));
    EXPECT_EQ(tag, Item(1006));
    EXPECT_EQ(descriptor, Item(1002));
    EXPECT_EQ(descriptor, Item(1007));
    EXPECT_EQ(std::to_wstring(image.deviceId), Item(1003));
    EXPECT_EQ(std::to_wstring(image.finalAssemblyNumber), Item(1004));
    EXPECT_EQ(std::to_wstring(image.finalAssemblyNumber), Item(1008));
    EXPECT_TRUE(ErrorMessages().empty());
}

TEST_F(Online, PollFillsTheLiveValuesWithoutDirtyingTheDataSet)
{
    SetCommunication();
    ASSERT_TRUE(PumpUntilOnline());
    ASSERT_TRUE(PumpUntilReport(524));
    // The identification changed the data set; what follows is polling only.
    CComPtr<IStream> stream = MemoryStream();
    ASSERT_EQ(S_OK, As<IPersistStreamInit>()->Save(stream, TRUE));
    const size_t polled = Received(136);
    // Polls follow each other while nothing else is queued.
    ASSERT_TRUE(m_frame.PumpUntil(30000, [&] { return Received(136) >= polled + 2; }));
    const sim::DeviceImage image = m_device->Image();
    EXPECT_EQ(L"12.00", Item(2000));
    EXPECT_EQ(L"50.00", Item(2003));
    EXPECT_EQ(std::to_wstring(image.pressureUnit), Item(4007));
    EXPECT_EQ(std::to_wstring(image.mode), Item(1000));
    EXPECT_EQ(18u, Item(12000).size());
    EXPECT_EQ(S_FALSE, As<IPersistStreamInit>()->IsDirty());
}

TEST_F(Online, AnotherDeviceIsRefused)
{
    m_device->Edit([](sim::DeviceImage& image) { image.manufacturerCode = DeviceIdentity::kManufacturerCode + 1; });
    SetCommunication();
    ASSERT_TRUE(PumpUntilReport(-9, L"25"));
    ASSERT_TRUE(PumpUntilFrameCall(L"IDtmEvents::OnPreparedToReleaseCommunication"));
    const std::vector<std::wstring> errors = ErrorMessages();
    EXPECT_NE(errors.end(), std::find(errors.begin(), errors.end(), L"Unknown Device!"));
    EXPECT_EQ(L"0", Item(15000));
    // No identification value was written.
    EXPECT_EQ(L"URX Device", Item(1001));
    const std::vector<std::wstring> states = OnlineNotices();
    EXPECT_LE(2, std::count(states.begin(), states.end(), L"0"));
}

TEST_F(Online, UnansweredIdentificationIsNoDevice)
{
    sim::HartFault refused;
    refused.kind = sim::HartFault::Kind::ResponseCode;
    refused.code = 64;
    m_device->InjectForCommand(0, refused);
    SetCommunication();
    ASSERT_TRUE(PumpUntilReport(-1, L"25"));
    EXPECT_EQ(L"0", Item(15000));
    EXPECT_EQ(L"URX Device", Item(1001));
}

TEST_F(Online, RefusedConnectLeavesTheDeviceOffline)
{
    m_channel->Script().connect.accept = VARIANT_FALSE;
    SetCommunication();
    ASSERT_TRUE(PumpUntilReport(-1, L"25"));
    EXPECT_EQ(L"0", Item(15000));
    EXPECT_EQ(0u, Received(0));
}

TEST_F(Online, ReleasedAtOnceAfterTheChannelCame)
{
    SetCommunication();
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(S_OK, m_dtm->PrepareToReleaseCommunication(&result));
    EXPECT_EQ(VARIANT_TRUE, result);
    ASSERT_TRUE(PumpUntilFrameCall(L"IDtmEvents::OnPreparedToReleaseCommunication"));
    // The go-online request ran first, and the end was told once.
    frame::CTestFrame::PumpPending();
    EXPECT_EQ(1u, FrameCalls(L"IDtmEvents::OnPreparedToReleaseCommunication"));
    EXPECT_TRUE(HasReport(525) || HasReport(-1, L"25"));
    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->ReleaseCommunication(&result), result));
    m_communicationSet = false;
}

TEST_F(Online, ReleasedWhileTheFrameNeverAnswers)
{
    m_channel->Script().connect.answer = false;
    SetCommunication();
    ASSERT_TRUE(m_frame.PumpUntil(30000, [&] { return !m_channel->RequestsOf(L"ConnectRequest").empty(); }));
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(S_OK, m_dtm->PrepareToReleaseCommunication(&result));
    EXPECT_EQ(VARIANT_TRUE, result);
    EXPECT_TRUE(PumpUntilFrameCall(L"IDtmEvents::OnPreparedToReleaseCommunication"));
    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->ReleaseCommunication(&result), result));
    m_communicationSet = false;
}

TEST_F(Online, NewPollingAddressWhileOnlineQueuesNothing)
{
    SetCommunication();
    ASSERT_TRUE(PumpUntilReport(525));
    const size_t connects = m_channel->RequestsOf(L"ConnectRequest").size();
    ASSERT_EQ(VARIANT_TRUE, SetItem(1010, _variant_t(L"3")));
    ASSERT_EQ(VARIANT_TRUE, SetItem(29, _variant_t(L"")));
    ASSERT_TRUE(m_frame.PumpUntil(30000, [&] { return Received(136) >= 2; }));
    EXPECT_EQ(connects, m_channel->RequestsOf(L"ConnectRequest").size());
    const std::vector<frame::ControlUpdate> updates = m_recording->Updates();
    EXPECT_EQ(1, std::count_if(updates.begin(), updates.end(), [](const frame::ControlUpdate& u) { return u.code == 525; }));
}

using testsupport::ThreadCount;

// One way a frame ends the DTM's communication and then the DTM.
struct ReleaseOrder {
    const char* name;
    bool online;                // the device connects (else the DTM stays in CommunicationSet)
    bool prepareCommunication;  // PrepareToReleaseCommunication, and its end awaited
    bool releaseCommunication;  // ReleaseCommunication
    bool prepareToRelease;      // PrepareToRelease before the last reference goes, else a bare Release
};

class ReleaseOrders : public Online, public ::testing::WithParamInterface<ReleaseOrder> {};

// Whatever the frame's order, no thread of the DTM outlives it and nothing asked for after the
// communication's release runs. A bare Release ends the DTM as well: it does not hold itself
// beyond the frame's last reference.
TEST_P(ReleaseOrders, LeaveNoThreadAndRunNothingAfterTheRelease)
{
    const ReleaseOrder& order = GetParam();
    const size_t before = ThreadCount();
    if (!order.online)
        m_channel->Script().connect.accept = VARIANT_FALSE;
    SetCommunication();
    ASSERT_TRUE(PumpUntilReport(order.online ? 525 : -1, order.online ? L"" : L"25"));
    VARIANT_BOOL result = VARIANT_FALSE;
    if (order.prepareCommunication) {
        ASSERT_EQ(VARIANT_TRUE, Call(m_dtm->PrepareToReleaseCommunication(&result), result));
        ASSERT_TRUE(PumpUntilFrameCall(L"IDtmEvents::OnPreparedToReleaseCommunication"));
    }
    if (order.releaseCommunication) {
        ASSERT_EQ(VARIANT_TRUE, Call(m_dtm->ReleaseCommunication(&result), result));
    }
    m_communicationSet = false;
    // An operation asked for after the release: nobody may run it.
    const size_t updates = m_recording->Updates().size();
    SetItem(28, _variant_t(L"1"));
    frame::CTestFrame::PumpPending();
    const std::vector<frame::ControlUpdate> after = m_recording->Updates();
    for (size_t i = updates; i < after.size(); ++i)
        EXPECT_NE(L"28", after[i].text) << after[i].code;

    m_control->PrepareToRelease(&result);
    frame::CTestFrame::PumpPending();
    m_control.Release();
    if (order.prepareToRelease) {
        ASSERT_EQ(VARIANT_TRUE, Call(m_dtm->PrepareToRelease(&result), result));
        ASSERT_TRUE(PumpUntilFrameCall(L"IDtmEvents::OnPreparedToRelease"));
    }
    m_dtm = nullptr;
    m_frame.ReleaseDtm();
    // The frame lets go of its channel too, and with it of the DTM's callback object, whose
    // thread serves the frame until then.
    m_channel = nullptr;
    m_channelObject.Release();
    EXPECT_TRUE(m_frame.PumpUntil(30000, [&] { return ThreadCount() <= before; }))
        << before << " threads before, " << ThreadCount() << " after";
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ReleaseOrders,
    ::testing::Values(ReleaseOrder{"every step", true, true, true, true},
                      ReleaseOrder{"prepared communication, bare Release", true, true, true, false},
                      ReleaseOrder{"communication released unprepared", false, false, true, true},
                      ReleaseOrder{"communication released unprepared, bare Release", false, false, true, false}),
    [](const ::testing::TestParamInfo<ReleaseOrder>& info) { return "Order" + std::to_string(info.index); });

// What a frame does inside one of the DTM's notices, before it returns; each act in this order.
enum NoticeAct : unsigned {
    ActReleaseCommunication = 1,
    ActPrepareCommunication = 2,
    ActPrepareToRelease = 4,
    ActLetGo = 8,  // the control closes (first of all), the frame drops its last reference
};

enum class NoticePath { Shutdown, RefusedDevice, Upload, BusyDevice };

struct NoticeCase {
    const char* name;
    NoticePath path;
    const wchar_t* notice;    // the frame's method
    const wchar_t* argument;  // its second argument, or null for any
    unsigned acts;
    bool released;            // ReleaseCommunication inside the notice is answered true
};

class CallsInsideNotices : public Online, public ::testing::WithParamInterface<NoticeCase> {};

// The frame answers a notice by releasing the communication or the DTM: nothing hangs, and a DTM
// let go there ends with all its threads.
TEST_P(CallsInsideNotices, NeitherHangNorLeaveAThread)
{
    const NoticeCase& row = GetParam();
    const size_t before = ThreadCount();
    const DWORD frameThread = GetCurrentThreadId();
    bool done = false;
    bool hooked = false;
    DWORD hookThread = 0;
    VARIANT_BOOL releasedInside = VARIANT_FALSE;
    const auto hook = [&](const std::wstring& method, const std::vector<std::wstring>& args) {
        if (hooked || method != row.notice || (row.argument && (args.size() < 2 || args[1] != row.argument)))
            return;
        hooked = true;
        hookThread = GetCurrentThreadId();
        VARIANT_BOOL result = VARIANT_FALSE;
        if (row.acts & ActReleaseCommunication) {
            m_dtm->ReleaseCommunication(&releasedInside);
            if (releasedInside == VARIANT_TRUE)
                m_communicationSet = false;
        }
        if (row.acts & ActPrepareCommunication)
            m_dtm->PrepareToReleaseCommunication(&result);
        // The frame closes the DTM's control before it prepares the DTM's release.
        if (row.acts & ActLetGo) {
            m_control->PrepareToRelease(&result);
            m_control.Release();
        }
        if (row.acts & ActPrepareToRelease)
            m_dtm->PrepareToRelease(&result);
        if (row.acts & ActLetGo) {
            m_communicationSet = false;
            m_dtm = nullptr;
            m_frame.ReleaseDtm();
        }
        done = true;
    };
    if (row.path == NoticePath::RefusedDevice) {
        m_device->Edit([](sim::DeviceImage& image) { image.manufacturerCode = DeviceIdentity::kManufacturerCode + 1; });
        m_frame.Container().OnCall(hook);
        SetCommunication();
    } else {
        ASSERT_NO_FATAL_FAILURE(GoOnline());
    }
    // The hook goes in once the path has started: the notices come only while the frame's thread
    // dispatches, after the call that starts the path has returned.
    VARIANT_BOOL result = VARIANT_FALSE;
    if (row.path == NoticePath::Shutdown) {
        ASSERT_EQ(VARIANT_TRUE, Call(m_dtm->PrepareToReleaseCommunication(&result), result));
    }
    if (row.path == NoticePath::Upload) {
        CComPtr<IDtmOnlineParameter> online;
        ASSERT_EQ(S_OK, online.QueryFrom(m_dtm));
        ASSERT_EQ(VARIANT_TRUE, Call(online->UploadRequest(B(L"invoke-1"), B(L""), &result), result));
    }
    if (row.path == NoticePath::BusyDevice) {
        m_device->HoldBusy(1);
        Start(28);
    }
    if (row.path != NoticePath::RefusedDevice)
        m_frame.Container().OnCall(hook);
    EXPECT_TRUE(m_frame.PumpUntil(kReportWaitMs, [&] { return done; }));
    m_frame.Container().OnCall(nullptr);
    EXPECT_EQ(frameThread, hookThread);
    if (row.released) {
        EXPECT_EQ(VARIANT_TRUE, releasedInside);
    }
    if (!(row.acts & ActLetGo))
        return;
    m_channel = nullptr;
    m_channelObject.Release();
    EXPECT_TRUE(m_frame.PumpUntil(30000, [&] { return ThreadCount() <= before; }))
        << before << " threads before, " << ThreadCount() << " after";
}

const unsigned kReleaseAll = ActReleaseCommunication | ActPrepareToRelease | ActLetGo;

INSTANTIATE_TEST_SUITE_P(
    Frames, CallsInsideNotices,
    ::testing::Values(
        NoticeCase{"ShutdownReleasedInsideItsEnd", NoticePath::Shutdown, L"IDtmEvents::OnPreparedToReleaseCommunication",
                   nullptr, ActReleaseCommunication, true},
        NoticeCase{"ShutdownAndDtmReleasedInsideItsEnd", NoticePath::Shutdown,
                   L"IDtmEvents::OnPreparedToReleaseCommunication", nullptr, kReleaseAll, true},
        NoticeCase{"ShutdownOfflineNotice", NoticePath::Shutdown, L"IDtmEvents::OnOnlineStateChanged", L"0",
                   ActReleaseCommunication | ActPrepareCommunication | ActPrepareToRelease, false},
        NoticeCase{"ShutdownOfflineNoticeLetsGo", NoticePath::Shutdown, L"IDtmEvents::OnOnlineStateChanged", L"0",
                   ActReleaseCommunication | ActLetGo, false},
        NoticeCase{"ShutdownProgress", NoticePath::Shutdown, L"IDtmEvents::OnProgress", L"Shutdown ... Please wait...",
                   ActReleaseCommunication | ActPrepareCommunication, false},
        NoticeCase{"ShutdownProgressLetsGo", NoticePath::Shutdown, L"IDtmEvents::OnProgress",
                   L"Shutdown ... Please wait...", kReleaseAll, false},
        NoticeCase{"RefusedDeviceReleasedInsideItsEnd", NoticePath::RefusedDevice,
                   L"IDtmEvents::OnPreparedToReleaseCommunication", nullptr, kReleaseAll, true},
        NoticeCase{"RefusedDeviceOfflineNotice", NoticePath::RefusedDevice, L"IDtmEvents::OnOnlineStateChanged", L"0",
                   ActReleaseCommunication | ActPrepareCommunication, false},
        NoticeCase{"RefusedDeviceErrorLetsGo", NoticePath::RefusedDevice, L"IDtmEvents::OnErrorMessage", nullptr,
                   ActReleaseCommunication | ActLetGo, false},
        NoticeCase{"UploadProgress", NoticePath::Upload, L"IDtmEvents::OnProgress", nullptr,
                   ActPrepareCommunication | ActPrepareToRelease, false},
        NoticeCase{"UploadProgressLetsGo", NoticePath::Upload, L"IDtmEvents::OnProgress", nullptr,
                   ActPrepareCommunication | ActLetGo, false},
        NoticeCase{"BusyError", NoticePath::BusyDevice, L"IDtmEvents::OnErrorMessage", nullptr,
                   ActPrepareCommunication | ActReleaseCommunication, false}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

// A warning is an answer: the command was carried out. Going online and the mode change judge
// the response code as every other command does.
struct WarningCase {
    const char* name;
    uint8_t command;
    uint8_t code;
    bool modeChange;  // else going online
};

class Warnings : public Online, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(Warnings, AreAnswers)
{
    const WarningCase& row = GetParam();
    if (!row.modeChange) {
        m_device->InjectForCommand(row.command, sim::HartFault::WithWarning(row.code), 1);
        SetCommunication();
        ASSERT_TRUE(PumpUntilReport(525));
        EXPECT_EQ(L"1", Item(15000));
        return;
    }
    SetCommunication();
    ASSERT_TRUE(PumpUntilReport(525));
    m_device->InjectForCommand(row.command, sim::HartFault::WithWarning(row.code));
    ASSERT_EQ(VARIANT_TRUE, SetItem(1005, _variant_t(L"1")));
    ASSERT_EQ(VARIANT_TRUE, SetItem(0, _variant_t(L"")));
    ASSERT_TRUE(PumpUntilReport(500));
    m_device->ClearInjections();
    EXPECT_EQ(sim::kModeManual, m_device->Image().mode);
    EXPECT_EQ(std::to_wstring(sim::kModeManual), Item(1000));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Warnings,
    ::testing::Values(WarningCase{"IdentificationWithWarning8", 0, 8, false},
                      WarningCase{"IdentificationWithWarning31", 0, 31, false},
                      WarningCase{"ModeWriteWithWarning8", 135, 8, true},
                      WarningCase{"ModeWriteWithWarning24", 135, 24, true},
                      WarningCase{"ModeReadWithWarning8", 249, 8, true},
                      WarningCase{"ModeReadWithWarning112", 249, 112, true}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return std::string(info.param.name); });

struct ModeCase {
    const wchar_t* requested;
    uint8_t expectedMode;
};

class ModeChange : public Online, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeChange, PutsTheDeviceIntoTheRequestedMode)
{
    SetCommunication();
    ASSERT_TRUE(PumpUntilReport(525));
    ASSERT_EQ(VARIANT_TRUE, SetItem(1005, _variant_t(GetParam().requested)));
    ASSERT_EQ(VARIANT_TRUE, SetItem(0, _variant_t(L"")));
    ASSERT_TRUE(PumpUntilReport(500));
    EXPECT_EQ(GetParam().expectedMode, m_device->Image().mode);
    EXPECT_EQ(std::to_wstring(GetParam().expectedMode), Item(1000));
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeChange,
                         ::testing::Values(ModeCase{L"0", sim::kModeSetup}, ModeCase{L"1", sim::kModeManual},
                                           ModeCase{L"3", sim::kModeNormal},
                                           // no digits: Setup
                                           ModeCase{L"Setup", sim::kModeSetup}));

TEST_F(Online, DeviceKeepingItsModeInFailSafeIsAFailure)
{
    m_device->Edit([](sim::DeviceImage& image) {
        image.mode = sim::kModeNormal;
        image.subState = 2;
    });
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(S_OK, m_dtm->PrivateDialogEnabled(VARIANT_TRUE, &result));
    SetCommunication();
    ASSERT_TRUE(PumpUntilReport(525));
    ASSERT_EQ(VARIANT_TRUE, SetItem(1005, _variant_t(L"0")));
    ASSERT_EQ(VARIANT_TRUE, SetItem(0, _variant_t(L"")));
    ASSERT_TRUE(PumpUntilReport(-1, L"0"));
    EXPECT_FALSE(HasReport(500));
    EXPECT_EQ(L"3", Item(1000));
    EXPECT_EQ(L"2", Item(1009));
    // The frame showed the exclamation, because private dialogs are on.
    EXPECT_EQ(1u, FrameCalls(L"IFdtDialog::UserDialog"));
}

TEST_F(Online, FailSafeWithoutPrivateDialogsShowsNothing)
{
    m_device->Edit([](sim::DeviceImage& image) { image.subState = 2; });
    SetCommunication();
    ASSERT_TRUE(PumpUntilReport(525));
    ASSERT_EQ(VARIANT_TRUE, SetItem(0, _variant_t(L"")));
    ASSERT_TRUE(PumpUntilReport(-1, L"0"));
    EXPECT_EQ(0u, FrameCalls(L"IFdtDialog::UserDialog"));
}

TEST_F(Online, BusyDeviceRefusesTheOperationAndSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    m_device->HoldBusy(1);
    EXPECT_EQ(-2, Run(28));
    // Only the busy check went out (a poll may follow it).
    EXPECT_EQ(std::vector<uint8_t>(), SentCommands(0));
    EXPECT_TRUE(m_frame.PumpUntil(30000, [&] { return !ErrorMessages().empty(); }));
    EXPECT_EQ(std::vector<std::wstring>({L"Device is busy, please wait a moment!"}), ErrorMessages());
    EXPECT_EQ(528, Run(28));
    EXPECT_EQ(std::vector<uint8_t>({216}), SentCommands(1));
}

TEST_F(Online, FailedPollIsRecoveredWithoutAMessage)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    m_frame.Container().Log().Clear();
    m_device->ClearRecord();
    // The next poll loses its mode read and so does the recovery's first try; its second is answered.
    const sim::HartFault lost = sim::HartFault::Of(sim::HartFault::Kind::CommunicationError);
    m_device->InjectForCommand(249, lost, 2);
    std::vector<uint8_t> after;
    ASSERT_TRUE(m_frame.PumpUntil(30000, [&] {
        // A poll already past its mode read when the fault was set answers normally: the lost
        // read is the first one that a second mode read follows at once.
        const std::vector<uint8_t> sent = m_device->ReceivedCommandNumbers();
        const uint8_t twoReads[] = {249, 249};
        const auto failed = std::search(sent.begin(), sent.end(), std::begin(twoReads), std::end(twoReads));
        after.assign(failed == sent.end() ? sent.end() : failed + 1, sent.end());
        return after.size() >= 3;
    }));
    // Two tries of the recovery, then the polls go on.
    EXPECT_EQ(std::vector<uint8_t>({249, 249, 3}), std::vector<uint8_t>(after.begin(), after.begin() + 3));
    frame::CTestFrame::PumpPending();
    EXPECT_TRUE(ErrorMessages().empty());
    EXPECT_TRUE(OnlineNotices().empty());
    EXPECT_EQ(L"1", Item(15000));

    // Three lost tries: the device goes offline.
    m_device->InjectForCommand(249, lost, 4);
    ASSERT_TRUE(m_frame.PumpUntil(30000, [&] { return Item(15000) == L"0"; }));
    const std::vector<std::wstring> notices = OnlineNotices();
    EXPECT_FALSE(notices.empty());
    EXPECT_EQ(notices.end(), std::find(notices.begin(), notices.end(), L"-1"));
    EXPECT_TRUE(ErrorMessages().empty());
}

// A mode read the device did not answer leaves no mode behind: the poll shows none, the mode gate
// and the download fail, and a mode change stores not the mode it asked for. A busy check the
// device did not answer fails the operation as a lost command does.
TEST_F(Online, UnansweredModeAndBusyReadsAreNoAnswers)
{
    m_device->Edit([](sim::DeviceImage& d) { d.mode = sim::kModeSetup; });
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    ASSERT_TRUE(m_frame.PumpUntil(30000, [&] { return Received(249) >= 1 && Item(1000) == L"0"; }));
    // The device leaves Setup, and its mode reads are lost from now on.
    m_device->Edit([](sim::DeviceImage& d) { d.mode = sim::kModeNormal; });
    m_device->InjectForCommand(249, sim::HartFault::Transport(0x90));

    EXPECT_EQ(-1, Run(5));
    EXPECT_EQ(std::vector<uint8_t>({249}), SentCommands(1, false));
    EXPECT_EQ(0u, Received(18));

    ASSERT_EQ(VARIANT_TRUE, SetItem(1005, _variant_t(L"1")));
    m_device->InjectForCommand(135, sim::HartFault::WithCode(7), 1);
    const std::wstring shown = Item(1000);
    EXPECT_EQ(-1, Run(0));
    EXPECT_EQ(shown, Item(1000));
    EXPECT_NE(L"1", Item(1000));
    m_device->ClearInjections();

    m_device->InjectForCommand(251, sim::HartFault::Transport(0x90));
    EXPECT_EQ(-1, Run(28));
    EXPECT_EQ(0u, Received(216));
    const std::vector<std::wstring> errors = ErrorMessages();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(0u, errors[0].find(L"Error: ")) << errors[0];
    m_device->ClearInjections();
    EXPECT_EQ(528, Run(28));
}

TEST_F(Online, UnknownOperationCountsAsDone)
{
    SetCommunication();
    ASSERT_TRUE(PumpUntilReport(525));
    ASSERT_EQ(VARIANT_TRUE, SetItem(7, _variant_t(L"")));
    ASSERT_TRUE(PumpUntilReport(507));
    ASSERT_EQ(VARIANT_TRUE, SetItem(L"-5", _variant_t(L"")));
    ASSERT_TRUE(PumpUntilReport(495));
}

} // namespace
