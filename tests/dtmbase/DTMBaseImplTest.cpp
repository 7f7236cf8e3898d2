// The DTM base implementation against the test frame over the FDT interfaces, in real
// apartments: this thread is the frame's (an STA that pumps while it waits), workers are threads
// of their own, and the frame's interfaces reach them through the global interface table.
#include "dtmbase/DTMBaseImpl.h"

#include "dtmbase/DTMParameterDocumentImpl.h"
#include "dtmbase/DTMStateMachine.h"
#include "dtmbase/DeviceType.h"
#include "dtmbase/FdtVersionExtenderBase.h"
#include "dtmbase/MessageDecoupler.h"
#include "dtmbase/UIManager.h"
#include "foundation/FoundationServices.h"
#include "foundation/LanguageSupportImpl.h"
#include "foundation/XMLLoader.h"
#include "tests/dtmbase/DTMBaseImplTestSupport.h"
#include "tests/support/CommunicationStandIns.h"

#include "RecordingControl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

using namespace dtmbaseimpltest;
using ::testing::HasSubstr;
using ::testing::Not;

const wchar_t* const SystemTag = L"SYS-7";

class DTMBaseImplTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uistandins::TraceCapture::Path();
        ASSERT_TRUE(SUCCEEDED(m_com.Result()));
        m_frame = ScriptedFrame::Create();
        m_impl.reset(new CDTMBaseImpl(communicationstandins::Factory()));
        m_impl->Initialize(&m_hooks, nullptr, nullptr);
        m_impl->SetSystemTag(SystemTag);
    }
    void TearDown() override
    {
        m_impl->GetUIManager().Shutdown();
        m_impl->Terminate();
        m_impl.reset();
        m_frame->Release();
    }

    void Connect(DWORD offered = frame::OfferAll)
    {
        m_frame->SetOffered(offered);
        m_impl->SetContainer(CComPtr<IFdtContainer>(m_frame));
        m_frame->Log().Clear();
    }

    std::vector<frame::FrameCall> Calls() { return m_frame->Log().Calls(); }

    // Method names of the frame calls so far.
    std::vector<std::wstring> Methods()
    {
        std::vector<std::wstring> methods;
        for (const auto& call : Calls())
            methods.push_back(call.method);
        return methods;
    }

    // A recording control registered with the DTM; the frame's log is cleared after it.
    frame::CRecordingControl* RegisterControl(const std::wstring& progId)
    {
        frame::CRecordingControl* recording = nullptr;
        m_controls.push_back(frame::CRecordingControl::Create(progId, false, &recording));
        m_impl->GetUIManager().RegisterControl(progId.c_str(), (L"id-" + progId).c_str(), m_controls.back());
        m_frame->Log().Clear();
        return recording;
    }

    // Everything queued to the controls before it has arrived once the sentinel has.
    void DrainControls(frame::CRecordingControl* control)
    {
        m_impl->GetUIManager().NotifyAll(999, L"sentinel");
        ASSERT_TRUE(PumpUntil([&] {
            const auto updates = control->Updates();
            return !updates.empty() && updates.back().code == 999;
        }));
    }

    static std::vector<std::wstring> StatusTexts(frame::CRecordingControl* control)
    {
        std::vector<std::wstring> texts;
        for (const auto& update : control->Updates()) {
            if (update.code == 1)
                texts.push_back(update.text);
        }
        return texts;
    }

    testsupport::ComApartment m_com;
    RecordingHooks m_hooks;
    CComObject<ScriptedFrame>* m_frame = nullptr;
    std::unique_ptr<CDTMBaseImpl> m_impl;
    std::vector<CComPtr<IDtmActiveXControl>> m_controls;
};

// --- set-up ---

TEST_F(DTMBaseImplTest, InitializeLeavesEveryCollaboratorReadyForTheFrame)
{
    EXPECT_TRUE(m_impl->GetChannelDictionary());
    ASSERT_NE(nullptr, m_impl->GetFdtVersionExtender());
    EXPECT_EQ(0u, m_impl->GetFdtVersion());
    EXPECT_EQ(nullptr, static_cast<const wchar_t*>(m_impl->GetLanguage()));
    EXPECT_EQ(nullptr, static_cast<const wchar_t*>(CDTMBaseImpl(communicationstandins::Factory()).GetSystemTag()));
    Connect();

    // The online observer is registered with the state machine's tracker.
    m_impl->SetState(DtmState::GoingOnline, true, L"");
    m_impl->SetState(DtmState::Online, true, L"");
    const auto online = m_frame->Log().CallsOf(L"IDtmEvents::OnOnlineStateChanged");
    ASSERT_EQ(1u, online.size());
    EXPECT_EQ((std::vector<std::wstring>{SystemTag, L"-1"}), online[0].args);

    // The notification thread runs.
    frame::CRecordingControl* control = RegisterControl(L"Test.Control");
    m_impl->SetIsCommunicating(true);
    DrainControls(control);
    EXPECT_EQ((std::vector<std::wstring>{L"<DTMInfo isCommunicating='1' />"}), StatusTexts(control));

    // The linked-DTM list asks the frame through this object's container services.
    m_impl->GetLinkedDTMList().Refresh(L"a", L"b", L"036D1498-387B-11D4-86E1-00E0987270B9");
    EXPECT_EQ(1u, m_frame->Log().CountOf(L"IFdtTopology::GetChildNodes"));
}

TEST_F(DTMBaseImplTest, TerminateGivesBackTheContainerTheObserversAndTheDictionary)
{
    Connect();
    ASSERT_TRUE(m_impl->GetDtmEvents());
    const long initialized = CDTMBaseImpl::GetInitializedCount();

    m_impl->Terminate();
    EXPECT_EQ(initialized - 1, CDTMBaseImpl::GetInitializedCount());
    EXPECT_FALSE(m_impl->GetFdtContainer());
    EXPECT_FALSE(m_impl->GetDtmEvents());
    EXPECT_FALSE(m_impl->GetChannelDictionary());
    // The observers are gone: a state change tells the frame nothing.
    m_impl->SetState(DtmState::GoingOnline, true, L"");
    m_impl->SetState(DtmState::Online, true, L"");
    EXPECT_EQ(0u, Calls().size());
    // The fixture's Terminate balances the count again.
    m_impl->Initialize(&m_hooks, nullptr, nullptr);
}

// --- frame interfaces in the global interface table ---

TEST_F(DTMBaseImplTest, EachGetterFetchesAProxyForTheCallingApartment)
{
    Connect();
    // In the frame's own apartment the table hands back the frame's object itself.
    EXPECT_EQ(static_cast<IDtmEvents*>(m_frame), m_impl->GetDtmEvents().get());
    EXPECT_EQ(static_cast<IFdtContainer*>(m_frame), m_impl->GetFdtContainer().get());

    IDtmEvents* seen = nullptr;
    ASSERT_TRUE(RunOnWorker(COINIT_MULTITHREADED, [&] {
        CComPtr<IDtmEvents> events = m_impl->GetDtmEvents();
        seen = events.get();
        CComPtr<IScanResponseEvents> scan = m_impl->GetScanResponseEvents();
        CComPtr<IDtmAuditTrailEvents> audit = m_impl->GetDtmAuditTrailEvents();
        CComPtr<IDtmEvents2> events2 = m_impl->GetDtmEvents2();
        EXPECT_TRUE(scan && audit && events2);
        m_impl->SignalError(L"from the worker");
    }));
    // A thread of the DTM waits for no notice: it arrives from the notice queue, in the frame's apartment.
    EXPECT_TRUE(PumpUntil([&] { return m_frame->Log().CountOf(L"IDtmEvents::OnErrorMessage") == 1; }));
    EXPECT_NE(nullptr, seen);
    EXPECT_NE(static_cast<IDtmEvents*>(m_frame), seen);
    EXPECT_EQ(GetCurrentThreadId(), m_frame->Log().CallsOf(L"IDtmEvents::OnErrorMessage")[0].thread);
}

TEST_F(DTMBaseImplTest, ANewContainerReplacesTheOldOneAtTheNextUse)
{
    Connect();
    CComObject<ScriptedFrame>* second = ScriptedFrame::Create();
    m_impl->SetContainer(CComPtr<IFdtContainer>(second));
    m_impl->SignalFunctionChanged();
    EXPECT_EQ(0u, m_frame->Log().CountOf(L"IDtmEvents::OnFunctionChanged"));
    EXPECT_EQ(1u, second->Log().CountOf(L"IDtmEvents::OnFunctionChanged"));

    m_impl->SetContainer(CComPtr<IFdtContainer>());
    m_impl->SignalFunctionChanged();
    EXPECT_FALSE(m_impl->SignalSaveRequest());
    EXPECT_EQ(1u, second->Log().CountOf(L"IDtmEvents::OnFunctionChanged"));
    second->Release();
}

TEST_F(DTMBaseImplTest, AFrameWithoutOptionalInterfacesKeepsTheirCookiesEmpty)
{
    Connect(frame::OfferDtmEvents);
    EXPECT_TRUE(m_impl->GetDtmEvents());
    EXPECT_FALSE(m_impl->GetDtmEvents2());
    EXPECT_FALSE(m_impl->GetDtmAuditTrailEvents());
    EXPECT_FALSE(m_impl->GetScanResponseEvents());
    EXPECT_FALSE(m_impl->GetFdtCommunication());
    EXPECT_EQ(testsupport::BuildPath(L"schemas"), Text(m_impl->GetSchemaPath()));
}

TEST_F(DTMBaseImplTest, AnEmptySchemaPathFailsAfterTheInterfacesWereRegistered)
{
    m_frame->Answers().schemaPath = L"";
    const CBaseException e = CaughtBaseException([&] { m_impl->SetContainer(CComPtr<IFdtContainer>(m_frame)); });
    EXPECT_EQ(527, e.GetErrorCode());
    EXPECT_NE(std::wstring::npos, Text(e.GetLocation()).find(L"CDTMBaseImpl::SetContainer"));
    EXPECT_TRUE(m_impl->GetDtmEvents());
    EXPECT_TRUE(m_impl->GetFdtContainer());
}

// --- notifications ---

TEST_F(DTMBaseImplTest, MissingFrameInterfacesMeanNothingIsSentAndNothingLogged)
{
    Connect(0);
    uistandins::TraceCapture log;
    m_impl->SignalParameterChanged();
    m_impl->SignalFunctionChanged();
    m_impl->SignalProgress(L"title", 50, true);
    m_impl->SignalError(L"message");
    m_impl->SignalScanResponse(L"id", L"<notxml");
    EXPECT_FALSE(m_impl->SignalAuditTrailTransaction(true));
    m_impl->SignalExplorerEvent1(L"a", L"b");
    EXPECT_TRUE(Methods().empty());
    EXPECT_THAT(log.Text(), Not(HasSubstr("failed!")));
    // The container itself is always there.
    EXPECT_TRUE(m_impl->SignalSaveRequest());
    EXPECT_EQ((std::vector<std::wstring>{L"IFdtContainer::SaveRequest"}), Methods());
}

struct NotificationCase {
    const char* name;
    std::function<void(CDTMBaseImpl&)> send;
    const wchar_t* method;
    std::vector<std::wstring> args;
    const char* failureText;
};

TEST_F(DTMBaseImplTest, EachNotificationIsOneFrameCallAndAFailureIsLoggedWithItsCode)
{
    const NotificationCase cases[] = {
        {"parameter", [](CDTMBaseImpl& d) { d.SignalParameterChanged(); }, L"IDtmEvents::OnParameterChanged",
         {SystemTag, L""}, "OnParameterChanged failed!"},
        {"functions", [](CDTMBaseImpl& d) { d.SignalFunctionChanged(); }, L"IDtmEvents::OnFunctionChanged",
         {SystemTag}, "OnFunctionChanged failed!"},
        {"finished", [](CDTMBaseImpl& d) { d.SignalFunctionFinished(L"inv-1", true); },
         L"IDtmEvents::OnInvokedFunctionFinished", {L"inv-1", L"-1"}, "OnInvokedFunctionFinished failed!"},
        {"closed", [](CDTMBaseImpl& d) { d.SingalApplicationClosed(L"inv-2"); }, L"IDtmEvents::OnApplicationClosed",
         {L"inv-2"}, "OnApplicationClosed failed!"},
        {"released", [](CDTMBaseImpl& d) { d.SignalPreparedToRelease(); }, L"IDtmEvents::OnPreparedToRelease",
         {SystemTag}, "OnPreparedToRelease failed!"},
        {"error", [](CDTMBaseImpl& d) { d.SignalError(L"broken"); }, L"IDtmEvents::OnErrorMessage",
         {SystemTag, L"broken"}, "OnErrorMessage failed!"},
        {"online", [](CDTMBaseImpl& d) { d.SignalOnlineStateChanged(false); }, L"IDtmEvents::OnOnlineStateChanged",
         {SystemTag, L"0"}, "OnOnlineStateChanged failed!"},
        {"communication", [](CDTMBaseImpl& d) { d.SignalPreparedToReleaseCommunication(); },
         L"IDtmEvents::OnPreparedToReleaseCommunication", {SystemTag}, "OnPreparedToReleaseCommunication failed!"},
        {"progress", [](CDTMBaseImpl& d) { d.SignalProgress(L"Upload", 42, true); }, L"IDtmEvents::OnProgress",
         {SystemTag, L"Upload", L"42", L"-1"}, "OnProgress failed!"},
        {"upload", [](CDTMBaseImpl& d) { d.SignalUploadFinished(L"inv-3", false); }, L"IDtmEvents::OnUploadFinished",
         {L"inv-3", L"0"}, "OnUploadFinished failed!"},
        {"download", [](CDTMBaseImpl& d) { d.SignalDownloadFinished(L"inv-4", false); },
         L"IDtmEvents::OnDownloadFinished", {L"inv-4", L"0"}, "OnDownloadFinished failed!"},
    };
    Connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_frame->eventsResult = S_OK;
        m_frame->Log().Clear();
        uistandins::TraceCapture log;
        c.send(*m_impl);
        const auto calls = Calls();
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(c.method, calls[0].method);
        EXPECT_EQ(c.args, calls[0].args);
        EXPECT_THAT(log.Text(), Not(HasSubstr(c.failureText)));

        m_frame->eventsResult = E_FAIL;
        c.send(*m_impl);
        const std::string logged = log.Text();
        EXPECT_THAT(logged, HasSubstr(std::string("Level: 1, TV-TEST")));
        EXPECT_THAT(logged, HasSubstr(std::string(c.failureText) + "\r\n-2147467259"));
    }
}

// A thread of the DTM never waits inside a call to the frame: the frame may answer a notice by
// releasing the DTM, which joins that thread. The notices arrive in their order on the frame's
// thread once it dispatches.
TEST_F(DTMBaseImplTest, NotificationsFromAWorkerReachTheFrameOnItsThreadWhileItPumps)
{
    Connect();
    HANDLE sent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread worker([&] {
        {
            testsupport::ComApartment sta;
            m_impl->SignalProgress(L"Upload", 10, true);
            m_impl->SignalUploadFinished(L"inv-9", true);
        }
        SetEvent(sent);
    });
    // The frame's thread dispatches nothing meanwhile, and the worker is not held.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(sent, 30000));
    worker.join();
    CloseHandle(sent);
    EXPECT_TRUE(Methods().empty());
    ASSERT_TRUE(PumpUntil([&] { return Methods().size() == 2; }));
    EXPECT_EQ((std::vector<std::wstring>{L"IDtmEvents::OnProgress", L"IDtmEvents::OnUploadFinished"}), Methods());
    for (const auto& call : Calls())
        EXPECT_EQ(GetCurrentThreadId(), call.thread);
    EXPECT_EQ(3u, m_impl->GetDataSetState());
}

TEST_F(DTMBaseImplTest, ASaveRequestTheFrameDoesNotAcceptIsFalseAndLogged)
{
    Connect();
    m_frame->Answers().save = VARIANT_FALSE;
    uistandins::TraceCapture log;
    EXPECT_FALSE(m_impl->SignalSaveRequest());
    EXPECT_THAT(log.Text(), HasSubstr("SaveRequest was not accepted!"));
    m_frame->Answers().save = VARIANT_TRUE;
    EXPECT_TRUE(m_impl->SignalSaveRequest());
    EXPECT_EQ((std::vector<std::wstring>{SystemTag}), Calls()[1].args);
}

TEST_F(DTMBaseImplTest, ASuccessfulUploadMarksTheDataSetLoadedEvenWithoutAFrame)
{
    m_impl->SetIsModifiedInDevice(true);
    m_impl->SignalUploadFinished(L"inv", false);
    EXPECT_TRUE(m_impl->IsModifiedInDevice());
    EXPECT_EQ(0u, m_impl->GetDataSetState());
    m_impl->SignalDownloadFinished(L"inv", true);
    EXPECT_FALSE(m_impl->IsModifiedInDevice());
    EXPECT_EQ(3u, m_impl->GetDataSetState());
}

TEST_F(DTMBaseImplTest, ScanResponsesGoWhereTheFrameAndItsVersionWantThem)
{
    const std::wstring topologyScan =
        L"<TopologyScan xmlns='x-schema:DTMTopologyScanSchema.xml'><Found/></TopologyScan>";
    const std::wstring emptyScan =
        L"<?xml version='1.0'?>\t\t\t\t\t\t\t\t<TopologyScan xmlns='x-schema:DTMTopologyScanSchema.xml' "
        L"xmlns:dtminfo='x-schema:DTMInformationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' >"
        L"\t\t\t\t\t\t\t\t</TopologyScan>";

    Connect();
    m_impl->SignalScanResponse(L"scan-1", topologyScan.c_str());
    m_impl->SignalScanResponse(L"scan-2", L"not xml at all");
    const auto calls = Calls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(L"IDtmEvents::OnScanResponse", calls[0].method);
    EXPECT_EQ(topologyScan, calls[0].args[1]);
    EXPECT_EQ(L"IScanResponseEvents::OnScanResponse", calls[1].method);
    EXPECT_EQ((std::vector<std::wstring>{L"scan-2", L"not xml at all"}), calls[1].args);

    // Without the scan-response interface an FDT 1.2 frame gets the empty topology scan.
    Connect(frame::OfferAll & ~frame::OfferScanResponse);
    m_impl->SignalScanResponse(L"scan-3", L"not xml at all");
    ASSERT_EQ(1u, Calls().size());
    EXPECT_EQ((std::vector<std::wstring>{L"scan-3", emptyScan}), Calls()[0].args);

    // An FDT 1.2.1 frame is told nothing.
    m_impl->SetFdtVersion(1);
    m_frame->Log().Clear();
    m_impl->SignalScanResponse(L"scan-4", L"not xml at all");
    EXPECT_TRUE(Calls().empty());
}

TEST_F(DTMBaseImplTest, AuditTrailTransactionsAndEvents)
{
    Connect();
    EXPECT_TRUE(m_impl->SignalAuditTrailTransaction(true));
    m_frame->Answers().auditTransaction = VARIANT_FALSE;
    uistandins::TraceCapture log;
    EXPECT_FALSE(m_impl->SignalAuditTrailTransaction(false));
    EXPECT_THAT(log.Text(), HasSubstr("OnEndTransaction failed!"));
    EXPECT_EQ((std::vector<std::wstring>{L"IDtmAuditTrailEvents::OnStartTransaction",
                                         L"IDtmAuditTrailEvents::OnEndTransaction"}),
              Methods());

    // A document that is not XML is refused before the frame hears of it.
    m_frame->Log().Clear();
    m_impl->SignalAuditTrailEvent(L"<unclosed");
    EXPECT_TRUE(Calls().empty());
    EXPECT_THAT(log.Text(), HasSubstr("Invalid XML format"));
}

TEST_F(DTMBaseImplTest, ExplorerEventsTakeTheirSlotsAndTellTheExplorerView)
{
    frame::CRecordingControl* explorer = RegisterControl(L"WexaUI.ExplorerView");
    frame::CRecordingControl* other = RegisterControl(L"Test.Other");
    Connect();
    m_impl->SignalExplorerEvent1(L"a1", L"b1");
    m_impl->SignalExplorerEvent2(L"a2", L"b2");
    m_impl->SignalExplorerEvent3(L"a3", L"b3");
    EXPECT_EQ((std::vector<std::wstring>{L"IExplorerFrameEvents::OnExplorerEvent1",
                                         L"IExplorerFrameEvents::OnExplorerEvent3",
                                         L"IExplorerFrameEvents::OnExplorerEvent2"}),
              Methods());
    EXPECT_EQ((std::vector<std::wstring>{L"a2", L"b2"}), Calls()[1].args);
    DrainControls(explorer);
    DrainControls(other);
    std::vector<std::wstring> told;
    for (const auto& update : explorer->Updates()) {
        if (update.code == 3)
            told.push_back(update.text);
    }
    EXPECT_EQ((std::vector<std::wstring>{L"b1", L"b2", L"b3"}), told);
    for (const auto& update : other->Updates())
        EXPECT_NE(3, update.code);

    // Without the frame's explorer interface the view is not told either.
    Connect(frame::OfferAll & ~frame::OfferExplorerFrame);
    m_impl->SignalExplorerEvent1(L"a4", L"b4");
    DrainControls(explorer);
    const auto updates = explorer->Updates();
    EXPECT_EQ(3, std::count_if(updates.begin(), updates.end(), [](const frame::ControlUpdate& u) { return u.code == 3; }));
}

// --- container services ---

TEST_F(DTMBaseImplTest, UnderFdt12EveryFrameCallIsAllowedInEveryState)
{
    Connect();
    ASSERT_EQ(DtmState::Up, m_impl->GetState());
    EXPECT_TRUE(m_impl->LockDataSet());
    EXPECT_TRUE(m_impl->UnlockDataSet());
    m_impl->OpenActiveXRequest(L"<call/>");
    EXPECT_EQ(1u, m_frame->Log().CountOf(L"IFdtActiveX::OpenActiveXControlRequest"));
    for (unsigned long condition = 0; condition < FrameCondition::Count; ++condition)
        EXPECT_EQ(0, ErrorCodeOf([&] { m_impl->VerifyOutgoingCondition(condition); })) << condition;
}

struct FrameConditionCase {
    const char* name;
    std::function<bool(CDTMBaseImpl&)> call;
    const wchar_t* method;
    const char* row;
};

TEST_F(DTMBaseImplTest, UnderFdt121TheCapabilityTableDecidesAndARefusalIs525)
{
    const FrameConditionCase cases[] = {
        {"lock", [](CDTMBaseImpl& d) { return d.LockDataSet(); }, L"IFdtContainer::LockDataSet",
         "IFdtContainer::LockDataSet [State:Up]"},
        {"unlock", [](CDTMBaseImpl& d) { return d.UnlockDataSet(); }, L"IFdtContainer::UnlockDataSet",
         "IFdtContainer::UnlockDataSet [State:Up]"},
        {"open", [](CDTMBaseImpl& d) { return d.CloseActiveXRequest(L"inv", false); },
         L"IFdtActiveX::CloseActiveXControlRequest", "IFdtActiveX [State:Up]"},
        {"dialog", [](CDTMBaseImpl& d) { return d.UserDialog(L"<message/>").length() > 0; },
         L"IFdtDialog::UserDialog", "IFdtDialog [State:Up]"},
    };
    Connect();
    m_frame->Answers().dialogAnswer = L"<answer/>";
    m_impl->SetFdtVersion(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_impl->SetState(DtmState::Up, true, L"");
        m_frame->Log().Clear();
        uistandins::TraceCapture log;
        EXPECT_FALSE(c.call(*m_impl));
        EXPECT_EQ(0u, m_frame->Log().CountOf(c.method));
        EXPECT_THAT(log.Text(), HasSubstr("Operation rejected by the state machine"));
        EXPECT_THAT(log.Text(), HasSubstr(c.row));

        m_impl->SetState(DtmState::Running, true, L"");
        c.call(*m_impl);
        EXPECT_EQ(1u, m_frame->Log().CountOf(c.method));
    }
    // The topology operations pass the refusal on with their own location in front.
    m_impl->SetState(DtmState::Running, true, L"");
    std::vector<_bstr_t> children;
    const CBaseException e = CaughtBaseException([&] { m_impl->GetChildren(L"CH1", children); });
    EXPECT_EQ(525, e.GetErrorCode());
    EXPECT_EQ(L"IFdtTopology [State:Running]", Text(e.GetDetails()));
    EXPECT_EQ(0u, Text(e.GetLocation()).find(L"CDTMBaseImpl::GetChildren"));
}

TEST_F(DTMBaseImplTest, LockAndUnlockReportTheFramesRefusal)
{
    Connect();
    uistandins::TraceCapture log;
    EXPECT_TRUE(m_impl->LockDataSet());
    EXPECT_THAT(log.Text(), HasSubstr("DataSet was successfully locked"));
    m_frame->Answers().lock = VARIANT_FALSE;
    m_frame->Answers().unlock = VARIANT_FALSE;
    EXPECT_FALSE(m_impl->LockDataSet());
    EXPECT_FALSE(m_impl->UnlockDataSet());
    EXPECT_THAT(log.Text(), HasSubstr("Level: 2, TV-TEST"));
    EXPECT_THAT(log.Text(), HasSubstr("Cannot lock DTM dataset"));
    EXPECT_THAT(log.Text(), HasSubstr("UnlockDataSet failed!"));
    m_frame->Answers().lockResult = E_FAIL;
    m_frame->Answers().lock = VARIANT_TRUE;
    EXPECT_FALSE(m_impl->LockDataSet());
    EXPECT_EQ((std::vector<std::wstring>{SystemTag}), Calls()[0].args);
}

// A decoupler receiver that carries the close request out as CDTMBase does.
class CloseReceiver : public IDecoupledMessages {
public:
    explicit CloseReceiver(CDTMBaseImpl& impl) : m_impl(impl) {}
    void OnDecoupledMessage(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message != CMessageDecoupler::DecoupledCloseMessage)
            return;
        ++received;
        answered = m_impl.CloseActiveXRequest(CMessageDecoupler::TakeCloseRequest(wParam), false);
    }
    void AsynchronousReleaseDTM() override { released = true; }

    int received = 0;
    bool answered = false;
    bool released = false;

private:
    CDTMBaseImpl& m_impl;
};

TEST_F(DTMBaseImplTest, ADecoupledCloseRequestReachesTheFrameFromTheMessageLoop)
{
    CloseReceiver receiver(*m_impl);
    CMessageDecoupler* decoupler = new CMessageDecoupler();
    ASSERT_TRUE(decoupler->Create(&receiver));
    m_impl->GetUIManager().Shutdown();
    m_impl->Terminate();
    m_impl->Initialize(&m_hooks, nullptr, decoupler);
    Connect();

    EXPECT_TRUE(m_impl->CloseActiveXRequest(L"inv-close", true));
    EXPECT_TRUE(Calls().empty()) << "the frame is asked only from the message loop";
    ASSERT_TRUE(RunOnWorker(COINIT_MULTITHREADED,
                            [&] { EXPECT_TRUE(m_impl->CloseActiveXRequest(L"inv-worker", true)); }));
    ASSERT_TRUE(PumpUntil([&] { return receiver.received == 2; }));
    const auto closes = m_frame->Log().CallsOf(L"IFdtActiveX::CloseActiveXControlRequest");
    ASSERT_EQ(2u, closes.size());
    EXPECT_EQ((std::vector<std::wstring>{L"inv-close"}), closes[0].args);
    EXPECT_EQ((std::vector<std::wstring>{L"inv-worker"}), closes[1].args);
    EXPECT_EQ(GetCurrentThreadId(), closes[1].thread);

    decoupler->PostAsynchronousRelease();
    ASSERT_TRUE(PumpUntil([&] { return receiver.released; }));
}

TEST_F(DTMBaseImplTest, ACloseRequestThatCannotBePostedIsFalse)
{
    // A decoupler without a window cannot carry the request: it must not be reported as sent.
    CMessageDecoupler* windowless = new CMessageDecoupler();
    m_impl->GetUIManager().Shutdown();
    m_impl->Terminate();
    m_impl->Initialize(&m_hooks, nullptr, windowless);
    Connect();
    EXPECT_FALSE(m_impl->CloseActiveXRequest(L"inv-lost", true));
    uistandins::PumpFor(100);
    EXPECT_TRUE(Calls().empty());
    delete windowless;
}

TEST_F(DTMBaseImplTest, AnUndecoupledCloseThatTheFrameRefusesIsAWarning)
{
    Connect();
    m_frame->Answers().closeControl = VARIANT_FALSE;
    uistandins::TraceCapture log;
    EXPECT_FALSE(m_impl->CloseActiveXRequest(L"inv", false));
    EXPECT_THAT(log.Text(), HasSubstr("IFdtActiveX::CloseActiveXControlRequest failed!\r\n0"));
    Connect(frame::OfferAll & ~frame::OfferActiveX);
    EXPECT_FALSE(m_impl->CloseActiveXRequest(L"inv", false));
    EXPECT_FALSE(m_impl->OpenActiveXRequest(L"<call/>"));
}

TEST_F(DTMBaseImplTest, UserDialogAnswersTheFramesTextOrNothing)
{
    Connect();
    m_frame->Answers().dialogAnswer = L"<answer button='ok'/>";
    EXPECT_EQ(L"<answer button='ok'/>", Text(m_impl->UserDialog(L"<message/>")));
    EXPECT_EQ((std::vector<std::wstring>{SystemTag, L"<message/>"}), Calls()[0].args);

    Connect(frame::OfferAll & ~frame::OfferDialog);
    uistandins::TraceCapture log;
    EXPECT_EQ(L"", Text(m_impl->UserDialog(L"<message/>")));
    EXPECT_THAT(log.Text(), HasSubstr("UserDialog failed!"));
}

TEST_F(DTMBaseImplTest, ALookUpThatFindsNoDTMLeavesNoImbalance)
{
    Connect();
    const long outstanding = CDTMBaseImpl::GetOutstandingLookupCount();
    uistandins::TraceCapture log;
    EXPECT_FALSE(m_impl->IsProtocolRequired(L"UNKNOWN", L"036D1498-387B-11D4-86E1-00E0987270B9"));
    EXPECT_EQ(outstanding, CDTMBaseImpl::GetOutstandingLookupCount());
    EXPECT_EQ(0u, m_frame->Log().CountOf(L"IFdtTopology::ReleaseDtmForSystemTag"));

    Connect(frame::OfferAll & ~frame::OfferTopology);
    EXPECT_FALSE(m_impl->GetDTMForSystemTag(L"CHILD"));
    EXPECT_EQ(outstanding, CDTMBaseImpl::GetOutstandingLookupCount());

    m_impl->Terminate();
    EXPECT_THAT(log.Text(), Not(HasSubstr("Imbalance")));
    m_impl->Initialize(&m_hooks, nullptr, nullptr);
}

TEST_F(DTMBaseImplTest, IsProtocolRequiredReadsTheChildsRequiredBusCategories)
{
    const std::wstring parameters =
        L"<FDT xmlns='x-schema:DTMParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
        L"<DtmDevice><fdt:DtmDeviceType><fdt:BusCategories>"
        L"<fdt:BusCategory busCategory='036D1498-387B-11D4-86E1-00E0987270B9'>"
        L"<fdt:CommunicationTypeEntry communicationType='required'/></fdt:BusCategory>"
        L"<fdt:BusCategory busCategory='1A2B3C4D-0000-0000-0000-000000000000'>"
        L"<fdt:CommunicationTypeEntry communicationType='supported'/></fdt:BusCategory>"
        L"</fdt:BusCategories></fdt:DtmDeviceType></DtmDevice></FDT>";
    Connect();
    CComPtr<IDtm> child = ParameterDtm::Create(parameters);
    m_frame->AddDtm(L"CHILD", child);
    const long outstanding = CDTMBaseImpl::GetOutstandingLookupCount();

    EXPECT_TRUE(m_impl->IsProtocolRequired(L"CHILD", L"036d1498-387b-11d4-86e1-00e0987270b9"));
    EXPECT_FALSE(m_impl->IsProtocolRequired(L"CHILD", L"1A2B3C4D-0000-0000-0000-000000000000"));
    EXPECT_EQ(outstanding, CDTMBaseImpl::GetOutstandingLookupCount());
    EXPECT_EQ(2u, m_frame->Log().CountOf(L"IFdtTopology::ReleaseDtmForSystemTag"));
    m_frame->RemoveDtms();
}

TEST_F(DTMBaseImplTest, LinkedDTMsAreTheSystemTagsTheFrameLists)
{
    Connect();
    m_frame->childNodes = L"<FDT><DtmSystemTag systemTag='A'/><Other/><DtmSystemTag systemTag='B'/></FDT>";
    uistandins::TraceCapture log;
    std::vector<_bstr_t> tags;
    m_impl->GetLinkedDTMs(L"text-1", L"text-2", tags);
    ASSERT_EQ(2u, tags.size()) << log.Text();
    EXPECT_EQ(L"A", Text(tags[0]));
    EXPECT_EQ(L"B", Text(tags[1]));
    EXPECT_EQ((std::vector<std::wstring>{L"text-1", L"text-2"}), Calls()[0].args);

    m_frame->topologyResult = E_FAIL;
    m_impl->GetLinkedDTMs(L"text-1", L"text-2", tags);
    EXPECT_THAT(log.Text(), HasSubstr("IFdtContainer::GetChildNodes failed!\r\n-2147467259"));
    Connect(frame::OfferAll & ~frame::OfferTopology);
    m_impl->GetLinkedDTMs(L"text-1", L"text-2", tags);
    EXPECT_EQ(2u, tags.size());
    EXPECT_THAT(log.Text(), HasSubstr("Container application does not suppoert IFdtTopology"));
}

TEST_F(DTMBaseImplTest, ChildOperationsGoThroughTheRegisteredChannel)
{
    Connect();
    std::vector<_bstr_t> children;
    EXPECT_EQ(582, ErrorCodeOf([&] { m_impl->GetChildren(L"CH1", children); }));

    m_impl->RegisterChannel(L"CH1", PathChannel::Create(L"DTM/CH1"));
    ASSERT_TRUE(m_impl->FindChannelByName(L"CH1"));
    m_frame->childNodes =
        L"<FDT xmlns='x-schema:DTMTopologySchema.xml'><DtmSystemTag systemTag='C1'/></FDT>";
    m_impl->GetChildren(L"CH1", children);
    ASSERT_EQ(1u, children.size());
    EXPECT_EQ(L"C1", Text(children[0]));
    EXPECT_EQ((std::vector<std::wstring>{SystemTag, L"DTM/CH1"}), Calls().back().args);

    EXPECT_EQ(L"<created/>", Text(m_impl->CreateChild(L"CH1", L"<type/>")));
    EXPECT_EQ((std::vector<std::wstring>{L"<type/>", L"DTM/CH1"}), Calls().back().args);
    m_impl->DeleteChild(L"CH1", L"C1");

    m_frame->deleted = VARIANT_FALSE;
    CBaseException e = CaughtBaseException([&] { m_impl->DeleteChild(L"CH1", L"C1"); });
    EXPECT_EQ(583, e.GetErrorCode());
    EXPECT_EQ(L"IFdtTopology::DeleteChild hr=0", Text(e.GetDetails()));
    m_frame->topologyResult = E_FAIL;
    e = CaughtBaseException([&] { m_impl->CreateChild(L"CH1", L"<type/>"); });
    EXPECT_EQ(L"IFdtTopology::CreateChild hr=-2147467259", Text(e.GetDetails()));
    e = CaughtBaseException([&] { m_impl->GetChildren(L"CH1", children); });
    EXPECT_EQ(L"IFdtTopology::GetChildren hr=-2147467259", Text(e.GetDetails()));

    Connect(frame::OfferAll & ~frame::OfferTopology);
    e = CaughtBaseException([&] { m_impl->CreateChild(L"CH1", L"<type/>"); });
    EXPECT_EQ(540, e.GetErrorCode());
    EXPECT_EQ(L"IFdtTopology", Text(e.GetDetails()));

    m_impl->ResetChannelDictionary();
    EXPECT_EQ(582, ErrorCodeOf([&] { m_impl->FindChannelByName(L"CH1"); }));
}

// --- status ---

TEST_F(DTMBaseImplTest, StatusSettersTellTheControlsOnlyOfChanges)
{
    frame::CRecordingControl* control = RegisterControl(L"Test.Control");
    Connect();
    m_impl->SetDataSetState(0);
    m_impl->SetDataSetState(7);
    m_impl->SetDataSetState(1);
    m_impl->SetIsCommunicating(true);
    m_impl->SetIsCommunicating(true);
    m_impl->CanOpenPrivateDialog(false);
    EXPECT_TRUE(Calls().empty()) << "an unchanged private-dialog flag changes no function";
    m_impl->CanOpenPrivateDialog(true);
    m_impl->SetIsModifiedInDevice(true);
    m_impl->SetIsModifiedInDevice(true);
    DrainControls(control);
    EXPECT_EQ((std::vector<std::wstring>{L"<DTMInfo dataSetState='default' />",
                                         L"<DTMInfo dataSetState='validModified' />",
                                         L"<DTMInfo isCommunicating='1' />",
                                         L"<DTMInfo isPrivateDialogEnabled='1' />",
                                         L"<DTMInfo modifiedInDevice='1' />"}),
              StatusTexts(control));
    EXPECT_EQ(1u, m_impl->GetDataSetState());
    EXPECT_TRUE(m_impl->IsPrivateDialogEnabled());
    EXPECT_EQ((std::vector<std::wstring>{L"IDtmEvents::OnFunctionChanged"}), Methods());
}

TEST_F(DTMBaseImplTest, StateChangesReachTheHooksOnlyWhenRegistered)
{
    m_impl->SetState(DtmState::NewCreated, false, L"");
    EXPECT_TRUE(m_hooks.Kinds().empty());
    m_impl->RegisterLibraryNotification(CDTMBaseImpl::LibraryNotificationStateChanged, true);
    m_impl->SetState(DtmState::NewCreated, true, L"");
    EXPECT_TRUE(m_hooks.Kinds().empty()) << "a move to the current state is none";
    m_impl->SetState(DtmState::NewEnabled, false, L"");
    m_impl->SetSystemGuiLabel(L"label");
    EXPECT_EQ((std::vector<long>{1}), m_hooks.Kinds());
    EXPECT_EQ(L"label", Text(m_impl->GetSystemGuiLabel()));

    unsigned long target = DtmState::Count;
    for (unsigned long state = 0; state < DtmState::Count && target == DtmState::Count; ++state) {
        if (state != DtmState::NewEnabled && !m_impl->GetStateMachine().IsTransitionAllowed(state))
            target = state;
    }
    ASSERT_LT(target, DtmState::Count);
    const CBaseException refused = CaughtBaseException([&] { m_impl->SetState(target, false, L""); });
    EXPECT_EQ(518, refused.GetErrorCode());
    EXPECT_EQ(0u, Text(refused.GetLocation()).find(L"CDTMBaseImpl::SetState"));
}

TEST_F(DTMBaseImplTest, LibraryNotificationKindsOutsideTheFlagsAreRefused)
{
    for (long kind : {-1L, 7L, 100L}) {
        EXPECT_EQ(513, ErrorCodeOf([&] { m_impl->RegisterLibraryNotification(kind, true); })) << kind;
        EXPECT_FALSE(m_impl->IsLibraryNotificationRegistered(kind));
        EXPECT_FALSE(m_impl->NotifyLibrary(kind));
    }
    m_impl->RegisterLibraryNotification(6, true);
    EXPECT_TRUE(m_impl->IsLibraryNotificationRegistered(6));
    EXPECT_TRUE(m_impl->NotifyLibrary(6));
    m_impl->RegisterLibraryNotification(6, false);
    EXPECT_FALSE(m_impl->NotifyLibrary(6));
    EXPECT_EQ((std::vector<long>{6}), m_hooks.Kinds());
}

TEST_F(DTMBaseImplTest, ARefusedDtmConditionNamesConditionAndState)
{
    unsigned long refused = DtmCondition::Count;
    for (unsigned long condition = 0; condition < DtmCondition::Count && refused == DtmCondition::Count; ++condition) {
        if (!m_impl->GetStateMachine().VerifyCondition(condition))
            refused = condition;
    }
    ASSERT_LT(refused, DtmCondition::Count);
    const CBaseException e = CaughtBaseException([&] { m_impl->VerifyCondition(refused); });
    EXPECT_EQ(525, e.GetErrorCode());
    EXPECT_EQ(Text(CDTMStateMachine::GetConditionName(refused)) + L" [State:Up]", Text(e.GetDetails()));
}

TEST_F(DTMBaseImplTest, FdtVersionExtenderIsExchangedOnlyForAnotherVersion)
{
    m_impl->SetFdtVersion(1);
    CFdtVersionExtenderBase* extender = m_impl->GetFdtVersionExtender();
    m_impl->SetFdtVersion(1);
    EXPECT_EQ(extender, m_impl->GetFdtVersionExtender());
    EXPECT_EQ(1u, m_impl->GetFdtVersion());

    uistandins::TraceCapture log;
    m_impl->SetFdtVersion(7);
    EXPECT_EQ(0u, m_impl->GetFdtVersion());
    EXPECT_THAT(log.Text(), HasSubstr("Unknown Fdt Version, fall back to 1.2"));
    EXPECT_THAT(log.Text(), HasSubstr("Running in Fdt 1.2"));
}

TEST_F(DTMBaseImplTest, AnExtenderTakenByAReaderStaysValidWhileTheVersionChanges)
{
    // Other threads read the current extender without a lock while the frame's version is set.
    CFdtVersionExtenderBase* held = m_impl->GetFdtVersionExtender();
    ASSERT_NE(nullptr, held);
    for (unsigned long version : {1ul, 0ul, 1ul})
        m_impl->SetFdtVersion(version);
    EXPECT_EQ(0u, held->GetFdtVersion());
    EXPECT_NE(nullptr, held->GetTagFilter());
    EXPECT_EQ(1u, m_impl->GetFdtVersionExtender()->GetFdtVersion());
}

TEST_F(DTMBaseImplTest, TagsVersionAndLanguage)
{
    EXPECT_EQ(L"TV-TEST", Text(m_impl->GetTag()));
    EXPECT_EQ(L"1.2.3", Text(m_impl->GetVersionInfo()));
    EXPECT_EQ(SystemTag, Text(m_impl->GetSystemTag()));
    m_impl->SetLanguage(L"1031");
    EXPECT_EQ(L"1031", Text(m_impl->GetLanguage()));
    m_impl->SetInformationXML(L"<info/>");
    EXPECT_EQ(L"<info/>", Text(m_impl->GetInformationXML()));
    m_impl->SetFlag(true);
    EXPECT_TRUE(m_impl->GetFlag());

    CDTMBaseImpl unhooked(communicationstandins::Factory());
    EXPECT_EQ(528, ErrorCodeOf([&] { unhooked.GetVersionInfo(); }));
    EXPECT_EQ(L"", Text(unhooked.GetInformationXML()));
    EXPECT_EQ(L"", Text(unhooked.GetSchemaPath()));
}

TEST_F(DTMBaseImplTest, TheParameterDocumentReadsTheStateOfThisDtm)
{
    CDeviceType source(L"<FDT xmlns='x-schema:DTMDeviceTypeSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
                       L"<fdt:DtmDeviceType><fdt:VersionInformation name='Tav II URX HART'/></fdt:DtmDeviceType></FDT>",
                       m_impl.get());
    m_impl->SetDeviceType(source);
    m_impl->SetDataSetState(1);
    m_impl->RegisterChannel(L"CH1", PathChannel::Create(L"DTM/CH1"));
    const std::wstring parameters = Text(m_impl->GetParameterDocument().GetParameters());
    EXPECT_NE(std::wstring::npos, parameters.find(L"fdt:tag=\"TV-TEST\"")) << parameters;
    EXPECT_NE(std::wstring::npos, parameters.find(L"fdt:dataSetState=\"validModified\"")) << parameters;
    EXPECT_NE(std::wstring::npos, parameters.find(L"Tav II URX HART")) << parameters;
}

// --- process-wide state of several instances ---

TEST(DTMBaseImplInstances, OnlyTheLastTerminatedInstanceResetsSchemasAndTexts)
{
    uistandins::TraceCapture::Path();
    testsupport::ComApartment com;
    RecordingHooks hooks;
    CComObject<ScriptedFrame>* frame = ScriptedFrame::Create();
    const long before = CDTMBaseImpl::GetInitializedCount();
    CDTMBaseImpl first(communicationstandins::Factory());
    CDTMBaseImpl second(communicationstandins::Factory());
    first.Initialize(&hooks, nullptr, nullptr);
    second.Initialize(&hooks, nullptr, nullptr);
    first.SetContainer(CComPtr<IFdtContainer>(frame));
    GetLanguageSupport()->SetText(L"TEST_KEY", L"text");
    ASSERT_TRUE(GetXMLLoader()->GetSchemaCache());
    EXPECT_EQ(before + 2, CDTMBaseImpl::GetInitializedCount());

    first.GetUIManager().Shutdown();
    first.Terminate();
    EXPECT_TRUE(GetXMLLoader()->GetSchemaCache());
    EXPECT_TRUE(GetLanguageSupport()->HasText(L"TEST_KEY"));

    second.GetUIManager().Shutdown();
    second.Terminate();
    EXPECT_FALSE(GetXMLLoader()->GetSchemaCache());
    EXPECT_FALSE(GetLanguageSupport()->HasText(L"TEST_KEY"));
    EXPECT_EQ(before, CDTMBaseImpl::GetInitializedCount());

    uistandins::TraceCapture log;
    GetLanguageSupport()->SetText(L"TEST_KEY", L"again");
    second.Terminate();
    EXPECT_THAT(log.Text(), HasSubstr("Imbalance between Initialize and Terminate detected!"));
    EXPECT_TRUE(GetLanguageSupport()->HasText(L"TEST_KEY"));
    EXPECT_EQ(before, CDTMBaseImpl::GetInitializedCount());
    GetLanguageSupport()->Clear();
    frame->Release();
}

} // namespace
