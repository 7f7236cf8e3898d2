// The online-state observer between a real state machine, the test frame's recording container
// (reached through the global interface table) and a real user-interface manager.
#include "dtmbase/OnlineStateObserver.h"

#include "dtmbase/DTMStateMachine.h"
#include "dtmbase/UIManager.h"
#include "foundation/NullNamespaceManager.h"
#include "foundation/XMLLoader.h"
#include "foundation/XMLUtilities.h"
#include "tests/support/LogCapture.h"
#include "tests/dtmbase/UIStandIns.h"

#include "FrameContainer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace uistandins;
using ::testing::HasSubstr;
using ::testing::Not;

const wchar_t AbortReason[] = L"<?xml version='1.0' ?>\n<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>\n"
                              L"\t<fdt:CommunicationError communicationError='abort' tag='TV-UI'/>\n</FDT>";

class OnlineStateObserverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::LogCapture::Path();
        ASSERT_EQ(S_OK, CComObject<frame::CFrameContainer>::CreateInstance(&m_frame));
        m_frameRef = m_frame;
        m_services.SetContainer(m_frameRef);
        m_manager.Initialize(&m_services, &m_notification);
        m_control = JournalControl::Create(L"view", m_journal);
        m_manager.RegisterControl(L"Test.View", L"id-view", m_control);
        m_observer.Initialize(m_machine.GetStateTracker(), &m_services, &m_status, &m_manager);
    }
    void TearDown() override
    {
        m_observer.Terminate();
        m_manager.UnregisterControl(L"id-view");
        m_manager.Shutdown();
        m_services.SetContainer(nullptr);
    }

    void Move(unsigned long state, const wchar_t* reason = L"")
    {
        m_machine.SetState(state, true, reason);
    }

    // Puts the machine in a state and forgets what the frame was told on the way.
    void Start(unsigned long state)
    {
        Move(state);
        m_frame->Log().Clear();
    }

    std::vector<frame::FrameCall> FrameCalls() const
    {
        std::vector<frame::FrameCall> calls;
        for (const auto& call : m_frame->Log().Calls()) {
            if (call.method == L"IDtmEvents::OnOnlineStateChanged" || call.method == L"IDtmEvents2::OnStateChanged")
                calls.push_back(call);
        }
        return calls;
    }

    // The texts of code 1 the view has been told, once every notice sent so far has arrived.
    std::vector<std::wstring> StateNotices()
    {
        m_manager.NotifyAll(999, L"sentinel");
        EXPECT_TRUE(PumpUntil([&] {
            const auto entries = m_journal.Entries();
            return !entries.empty() && entries.back().code == 999;
        }));
        std::vector<std::wstring> texts;
        for (const auto& entry : m_journal.Entries()) {
            if (entry.code == 1)
                texts.push_back(entry.text);
        }
        return texts;
    }

    static std::wstring Attribute(const std::wstring& document, const wchar_t* element)
    {
        CComPtr<IXMLDOMDocument2> dom;
        GetXMLLoader()->LoadFromString(dom, document.c_str(), false, GetNullNamespaceManager());
        return Text(CXMLUtilities::GetAttributeValue(dom, element, L"fdt:dtmStateMachine", true));
    }

    testsupport::ComApartment m_com;
    CComObject<frame::CFrameContainer>* m_frame = nullptr;
    CComPtr<IFdtContainer> m_frameRef;
    ContainerServices m_services;
    Notification m_notification;
    Status m_status;
    Journal m_journal;
    CUIManager m_manager;
    CComPtr<IDtmActiveXControl> m_control;
    CDTMStateMachine m_machine;
    COnlineStateObserver m_observer;
};

struct MoveCase {
    unsigned long from;
    unsigned long to;
    const wchar_t* online;       // FDT 1.2: the flag of OnOnlineStateChanged, or null for nothing
    const wchar_t* previousText; // FDT 1.2.1: the document's two states
    const wchar_t* currentText;
};

const MoveCase Moves[] = {
    {DtmState::CommunicationSet, DtmState::GoingOnline, nullptr, L"communicationSet", L"goingOnline"},
    {DtmState::GoingOnline, DtmState::Online, L"-1", L"goingOnline", L"online"},
    {DtmState::GoingOnline, DtmState::CommunicationSet, nullptr, L"goingOnline", L"communicationSet"},
    {DtmState::Online, DtmState::GoingOffline, nullptr, L"online", L"goingOffline"},
    {DtmState::GoingOffline, DtmState::CommunicationSet, L"0", L"goingOffline", L"communicationSet"},
    {DtmState::Online, DtmState::CommunicationSet, L"0", L"online", L"communicationSet"},
    {DtmState::GoingOffline, DtmState::Online, nullptr, L"goingOffline", L"online"},
};

TEST_F(OnlineStateObserverTest, AnFdt12FrameHearsOnlyOfGoingOnlineAndOffline)
{
    m_status.fdtVersion = 0;
    for (const auto& move : Moves) {
        SCOPED_TRACE(std::to_wstring(move.from) + L" -> " + std::to_wstring(move.to));
        Start(move.from);
        Move(move.to);
        const auto calls = FrameCalls();
        if (!move.online) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(L"IDtmEvents::OnOnlineStateChanged", calls[0].method);
        EXPECT_EQ((std::vector<std::wstring>{L"SYS-7", move.online}), calls[0].args);
    }
}

TEST_F(OnlineStateObserverTest, AnFdt121FrameGetsAStateTransitionDocumentForEveryMove)
{
    m_status.fdtVersion = 1;
    for (const auto& move : Moves) {
        SCOPED_TRACE(std::to_wstring(move.from) + L" -> " + std::to_wstring(move.to));
        Start(move.from);
        Move(move.to);
        const auto calls = FrameCalls();
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(L"IDtmEvents2::OnStateChanged", calls[0].method);
        ASSERT_EQ(2u, calls[0].args.size());
        EXPECT_EQ(L"SYS-7", calls[0].args[0]);
        EXPECT_EQ(move.previousText, Attribute(calls[0].args[1], L"//PreviousState"));
        EXPECT_EQ(move.currentText, Attribute(calls[0].args[1], L"//CurrentState"));
        EXPECT_THAT(calls[0].args[1], HasSubstr(L"x-schema:DTMStateSchema.xml"));
        EXPECT_THAT(calls[0].args[1], Not(HasSubstr(L"CommunicationError")));
    }
}

TEST_F(OnlineStateObserverTest, MovesIntoAndOutOfConfiguredReachOnlyTheControls)
{
    for (unsigned long version : {0ul, 1ul}) {
        m_status.fdtVersion = version;
        Start(DtmState::Running);
        Move(DtmState::Configured);
        Move(DtmState::CommunicationSet);
        Move(DtmState::Configured);
        EXPECT_TRUE(FrameCalls().empty()) << version;
    }
    EXPECT_EQ((std::vector<std::wstring>{L"<DTMInfo state='Configured' />", L"<DTMInfo state='CommunicationSet' />",
                                         L"<DTMInfo state='Configured' />", L"<DTMInfo state='Configured' />",
                                         L"<DTMInfo state='CommunicationSet' />", L"<DTMInfo state='Configured' />"}),
              StateNotices());
}

TEST_F(OnlineStateObserverTest, TheControlsHearOfEveryMoveAndOfAnAbort)
{
    Start(DtmState::CommunicationSet);
    Move(DtmState::GoingOnline);
    Move(DtmState::Online);
    Move(DtmState::GoingOffline);
    Move(DtmState::CommunicationSet);
    Move(DtmState::GoingOnline);
    Move(DtmState::Online);
    Move(DtmState::CommunicationSet, AbortReason);
    // States the observer does not register for say nothing.
    Move(DtmState::Zombie);
    EXPECT_EQ((std::vector<std::wstring>{L"<DTMInfo state='CommunicationSet' />", L"<DTMInfo state='GoingOnline' />",
                                         L"<DTMInfo state='Online' />", L"<DTMInfo state='GoingOffline' />",
                                         L"<DTMInfo state='CommunicationSet' />", L"<DTMInfo state='GoingOnline' />",
                                         L"<DTMInfo state='Online' />", L"<DTMInfo state='Aborted' />"}),
              StateNotices());
}

TEST_F(OnlineStateObserverTest, AnAbortsCommunicationErrorEndsTheTransitionDocument)
{
    m_status.fdtVersion = 1;
    Start(DtmState::Online);
    Move(DtmState::CommunicationSet, AbortReason);
    const auto calls = FrameCalls();
    ASSERT_EQ(1u, calls.size());
    CComPtr<IXMLDOMDocument2> dom;
    GetXMLLoader()->LoadFromString(dom, calls[0].args[1].c_str(), false, GetNullNamespaceManager());
    CComPtr<IXMLDOMNode> last;
    CComPtr<IXMLDOMNode> transition;
    ASSERT_EQ(S_OK, dom->selectSingleNode(_bstr_t(L"//DtmStateTransition"), transition.put()));
    ASSERT_EQ(S_OK, transition->get_lastChild(last.put()));
    BSTR name = nullptr;
    last->get_nodeName(&name);
    EXPECT_EQ(L"fdt:CommunicationError", Text(_bstr_t(name, false)));
    EXPECT_EQ(L"abort", Text(CXMLUtilities::GetAttributeValue(last, L"", L"communicationError", true)));
    EXPECT_EQ(L"online", Attribute(calls[0].args[1], L"//PreviousState"));
    EXPECT_EQ(L"communicationSet", Attribute(calls[0].args[1], L"//CurrentState"));
}

TEST_F(OnlineStateObserverTest, AReasonWithoutAUsableErrorLeavesTheDocumentPlain)
{
    m_status.fdtVersion = 1;
    const struct {
        const wchar_t* reason;
        bool logged;
    } cases[] = {{L"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:Other/></FDT>", false},
                 {L"this is not xml <", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(c.reason));
        testsupport::LogCapture log;
        Start(DtmState::GoingOnline);
        Move(DtmState::CommunicationSet, c.reason);
        const auto calls = FrameCalls();
        ASSERT_EQ(1u, calls.size());
        EXPECT_THAT(calls[0].args[1], Not(HasSubstr(L"CommunicationError")));
        EXPECT_EQ(L"communicationSet", Attribute(calls[0].args[1], L"//CurrentState"));
        EXPECT_EQ(c.logged, log.Text().find("COnlineStateObserver::MakeTransitionDocument") != std::string::npos);
    }
    EXPECT_EQ(L"<DTMInfo state='Aborted' />", StateNotices().back());
}

TEST_F(OnlineStateObserverTest, AFrameWithoutTheEventsInterfaceIsLoggedAndTheControlsStillHear)
{
    const struct {
        unsigned long version;
        DWORD offered;
        const char* location;
    } cases[] = {{1, frame::OfferAll & ~frame::OfferDtmEvents2, "COnlineStateObserver::UseIDtmEvents2"},
                 {0, frame::OfferAll & ~frame::OfferDtmEvents, "COnlineStateObserver::UseIDtmEvents"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        m_status.fdtVersion = c.version;
        m_frame->SetOffered(c.offered);
        Start(DtmState::GoingOnline);
        testsupport::LogCapture log;
        Move(DtmState::Online);
        const std::string text = log.Text();
        EXPECT_EQ(1u, testsupport::LogCapture::Count(text, "Level: 1"));
        EXPECT_THAT(text, HasSubstr("Failed!"));
        EXPECT_THAT(text, HasSubstr("-2147467259"));
        EXPECT_THAT(text, HasSubstr(c.location));
        EXPECT_THAT(text, HasSubstr("TV-UI"));
        EXPECT_TRUE(FrameCalls().empty());
        EXPECT_EQ(L"<DTMInfo state='Online' />", StateNotices().back());
    }
}

TEST_F(OnlineStateObserverTest, WithoutAContainerTheFrameIsNotToldAndNothingIsRaised)
{
    m_services.SetContainer(nullptr);
    m_status.fdtVersion = 1;
    Start(DtmState::GoingOnline);
    testsupport::LogCapture log;
    EXPECT_NO_THROW(Move(DtmState::Online));
    EXPECT_THAT(log.Text(), HasSubstr("Failed!"));
    EXPECT_EQ(L"<DTMInfo state='Online' />", StateNotices().back());
}

TEST_F(OnlineStateObserverTest, AMoveOnAnotherThreadReachesTheFrameInItsOwnApartment)
{
    m_status.fdtVersion = 0;
    Start(DtmState::GoingOnline);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        testsupport::ComApartment apartment(COINIT_MULTITHREADED);
        Move(DtmState::Online);
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    const auto calls = FrameCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(L"-1", calls[0].args[1]);
    EXPECT_EQ(GetCurrentThreadId(), calls[0].thread);
}

TEST_F(OnlineStateObserverTest, AfterTerminateNothingIsTold)
{
    m_observer.Terminate();
    Start(DtmState::GoingOnline);
    Move(DtmState::Online);
    EXPECT_TRUE(FrameCalls().empty());
    EXPECT_TRUE(StateNotices().empty());
}

TEST(OnlineStateTexts, NameOnlyTheCommunicationStates)
{
    const struct {
        unsigned long state;
        const wchar_t* text;
    } cases[] = {{DtmState::GoingOffline, L"goingOffline"}, {DtmState::Online, L"online"},
                 {DtmState::GoingOnline, L"goingOnline"},   {DtmState::CommunicationSet, L"communicationSet"},
                 {DtmState::Configured, L""},               {DtmState::Up, L""},
                 {DtmState::Zombie, L""},                   {42, L""}};
    for (const auto& c : cases)
        EXPECT_EQ(c.text, Text(COnlineStateObserver::GetOnlineStateText(c.state))) << c.state;
}

} // namespace
