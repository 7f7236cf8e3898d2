// The communication provider against the test frame's HART channel: its refusals, the DTM's
// states as connections open and close, the answers the frame gives early, late, twice, in
// upper case or not at all, the frame's abort, the provider's termination and its end.
#include "CommunicationTestSupport.h"

#include "communication/CommunicationDocuments.h"
#include "dtmbase/IFdtInterfaceAccess.h"
#include "foundation/CatchConvention.h"

#include <mutex>
#include <vector>

namespace {

using namespace communicationtest;
using frame::HartChannelScript;
using frame::RequestScript;

// The smallest well-formed document, for requests whose content no test looks at.
const _bstr_t kRequest(L"<FDT/>");

// A DTM whose frame gave no channel interfaces at all.
class NoInterfaces : public IFdtInterfaceAccess {
public:
    // The object itself is valid and only its answers are null, so Initialize accepts it and the
    // refusal comes with the first request that needs the interface.
    CComPtr<IFdtCommunication> GetFdtCommunication() override { return nullptr; }
    CComPtr<IFdtContainer> GetFdtContainer() override { return nullptr; }
    CComPtr<IDtmEvents> GetDtmEvents() override { return nullptr; }
    CComPtr<IDtmEvents2> GetDtmEvents2() override { return nullptr; }
    CComPtr<IScanResponseEvents> GetScanResponseEvents() override { return nullptr; }
    CComPtr<IDtmAuditTrailEvents> GetDtmAuditTrailEvents() override { return nullptr; }
};

class Provider : public CommunicationFixture {
public:
    // The Outcome brings back from the worker whether the call threw, with the error's code and
    // details, so a test can check a refusal without its own try block.
    Outcome ConnectOnWorker() { return OnWorker([&] { m_access.Connect(B(L"TV-101"), 0, B(L"")); }); }
    Outcome Exchange()
    {
        HartResponseStatus status;
        return OnWorker([&] { m_access.DataExchange(1, &status, B(L"")); });
    }
    // The request that was sent without waiting for its answer, on the worker.
    Outcome Send(const std::function<void(const _bstr_t&)>& request)
    {
        return OnWorker([&] { request(CIdGenerator::NewGuidString()); });
    }
};

TEST_F(Provider, RequestsBeforeInitializeAreRefusedAndChangeNothing)
{
    const Outcome outcome = ConnectOnWorker();
    EXPECT_EQ(528, outcome.code);
    EXPECT_EQ(0u, m_channel->Requests().size());
    // The state shows that the refusal comes before the move to GoingOnline, so there is nothing
    // to roll back.
    EXPECT_EQ(DtmState::CommunicationSet, State());
    // The std::function wrappers give the lambdas, each of a type of its own, the one common type
    // that the braced list needs.
    for (auto request : {std::function<void(const _bstr_t&)>([&](const _bstr_t& id) { m_provider->DisconnectRequest(id, kRequest); }),
                         std::function<void(const _bstr_t&)>([&](const _bstr_t& id) { m_provider->TransactionRequest(id, kRequest, false); }),
                         std::function<void(const _bstr_t&)>([&](const _bstr_t&) { m_provider->Abort(kRequest); }),
                         std::function<void(const _bstr_t&)>([&](const _bstr_t&) { m_provider->GetSupportedProtocols(); })})
        EXPECT_EQ(528, Send(request).code);
    // Sequences are never supported, initialised or not.
    EXPECT_EQ(531, Send([&](const _bstr_t&) { m_provider->SequenceBegin(); }).code);
    // No refused request may leave a record behind, since nobody would ever answer or withdraw it.
    EXPECT_EQ(0u, m_provider->PendingRequestCount());
}

TEST_F(Provider, RefusalsOfTheProvider)
{
    Initialize();
    // 546: a disconnect or transaction needs a connection.
    EXPECT_EQ(546, Send([&](const _bstr_t& id) { m_provider->DisconnectRequest(id, kRequest); }).code);
    // The same refusal must also come through the HART access, which builds its own request.
    EXPECT_EQ(546, Exchange().code);
    // 531 after the state check; GetSupportedProtocols passes it in Configured, where the others are refused.
    EXPECT_EQ(531, Send([&](const _bstr_t&) { m_provider->SequenceEnd(); }).code);
    // Configured is a state without communication, which separates the state check (525) from the
    // later refusals.
    m_device->SetState(DtmState::Configured, false, _bstr_t(L""));
    EXPECT_EQ(525, ConnectOnWorker().code);
    EXPECT_EQ(525, Send([&](const _bstr_t&) { m_provider->SequenceStart(); }).code);
    std::wstring protocols;
    EXPECT_FALSE(Send([&](const _bstr_t&) { protocols = Str(m_provider->GetSupportedProtocols()); }).threw);
    EXPECT_NE(std::wstring::npos, protocols.find(kHartProtocolId));
    // Back to the state a connect starts from; left in Configured, the Connect below would be
    // refused with 525.
    m_device->SetState(DtmState::CommunicationSet, false, _bstr_t(L""));
    // 2402: a second connect while one is open; nothing is sent.
    ASSERT_TRUE(Connect());
    EXPECT_EQ(2402, ConnectOnWorker().code);
    // The count of one proves that the second connect was stopped before the frame saw it, and the
    // first connection stays Online.
    EXPECT_EQ(1u, m_channel->RequestsOf(L"ConnectRequest").size());
    EXPECT_EQ(DtmState::Online, State());
}

TEST_F(Provider, NoFrameInterfaceIsRefusedWith542)
{
    NoInterfaces none;
    // Initialize does not ask for the frame's interfaces to be present; 542 comes only when a
    // request wants to use one.
    m_provider->Initialize(m_device, &none);
    EXPECT_EQ(542, ConnectOnWorker().code);
    EXPECT_EQ(542, Send([&](const _bstr_t&) { m_provider->Abort(kRequest); }).code);
    // The failed connect must not leave the DTM in GoingOnline, as no answer could ever take it
    // out of there.
    EXPECT_EQ(DtmState::CommunicationSet, State());
}

TEST_F(Provider, InitializeWithoutStatusIsRefusedAndASecondStartsNoSecondThread)
{
    try {
        // The status is checked before the thread is started, which is why the thread id is still
        // 0 afterwards. The details carry the text of the failed check.
        m_provider->Initialize(nullptr, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const CBaseException& e) {
        EXPECT_EQ(551, e.GetErrorCode());
        EXPECT_EQ(L"poDTMStatus == NULL", Str(e.GetDetails()));
    }
    EXPECT_EQ(0u, m_provider->GetThreadId());
    Initialize();
    const DWORD thread = m_provider->GetThreadId();
    EXPECT_NE(0u, thread);
    // The provider's callbacks live on a thread of their own and not on the one that called
    // Initialize.
    EXPECT_NE(GetCurrentThreadId(), thread);
    // A repeated Initialize is accepted without an error and keeps the running thread.
    Initialize();
    EXPECT_EQ(thread, m_provider->GetThreadId());
    EXPECT_TRUE(m_provider->IsInitialized());
}

// One way in which the frame can turn a request down, given by its accept flag and its HRESULT,
// with the error code and details that the caller must get for it.
struct FrameRefusal {
    const char* name;
    VARIANT_BOOL accept;
    HRESULT result;
    unsigned short code;
    const wchar_t* details;
};

// A frame that says no with S_OK gives 567 without details. A failing call gives 549 even though
// accept is true, so the HRESULT counts first; its details are the HRESULT as a signed decimal,
// where E_FAIL, 0x80004005, reads -2147467259.
const FrameRefusal kRefusals[] = {
    {"refused", VARIANT_FALSE, S_OK, 567, L""},
    {"failed", VARIANT_TRUE, E_FAIL, 549, L"-2147467259"},
};

TEST_F(Provider, ConnectRefusedOrFailedByTheFrameRollsBack)
{
    Initialize();
    // Both rows use the same provider, so the second also tests the rollback of the first: with a
    // connection or a GoingOnline state left over, the next connect would not get as far as the
    // frame.
    for (const FrameRefusal& c : kRefusals) {
        m_channel->Script().connect.accept = c.accept;
        m_channel->Script().connect.result = c.result;
        const Outcome outcome = ConnectOnWorker();
        EXPECT_EQ(c.code, outcome.code) << c.name;
        EXPECT_EQ(c.details, outcome.details) << c.name;
        EXPECT_EQ(DtmState::CommunicationSet, State()) << c.name;
        EXPECT_EQ(ConnectionState::Disconnected, m_provider->GetConnectionState()) << c.name;
        // The record is made for the request and has to go again when the frame does not take it.
        EXPECT_EQ(0u, m_provider->PendingRequestCount()) << c.name;
    }
}

TEST_F(Provider, DisconnectAndTransactionRefusedOrFailedByTheFrame)
{
    Initialize();
    ASSERT_TRUE(Connect());
    // One connection serves both rows, so every refusal has to leave it usable for the next
    // request.
    for (const FrameRefusal& c : kRefusals) {
        m_channel->Script().transaction.accept = c.accept;
        m_channel->Script().transaction.result = c.result;
        const Outcome exchanged = Exchange();
        EXPECT_EQ(c.code, exchanged.code) << c.name;
        EXPECT_EQ(c.details, exchanged.details) << c.name;
        m_channel->Script().disconnect.accept = c.accept;
        m_channel->Script().disconnect.result = c.result;
        // A disconnect moves the DTM away from Online before the frame has agreed, so a refusal
        // has to undo that move and keep the connection.
        const Outcome disconnected = OnWorker([&] { m_access.Disconnect(); });
        EXPECT_EQ(c.code, disconnected.code) << c.name;
        // Still connected: the DTM is back Online.
        EXPECT_EQ(DtmState::Online, State()) << c.name;
        EXPECT_EQ(ConnectionState::Connected, m_provider->GetConnectionState()) << c.name;
        EXPECT_EQ(0u, m_provider->PendingRequestCount()) << c.name;
    }
}

TEST_F(Provider, AnswersInsideTheRequestInUpperCaseOrTwiceReachTheWorker)
{
    Initialize();
    // The answer arrives before the request call has returned, so before the worker starts to
    // wait. It has to be kept until the wait asks for it, or the worker would wait for an answer
    // that has already come.
    m_channel->Script().answering = HartChannelScript::Answering::Inside;
    // The frame sends the invoke ids back in upper case, so an answer finds its request only if
    // the comparison ignores case.
    m_channel->Script().upperCaseInvokeIds = true;
    m_channel->Script().transaction.answerTwice = true;
    ASSERT_TRUE(Connect());
    EXPECT_EQ(DtmState::Online, State());
    EXPECT_FALSE(Exchange().threw);
    // The second answer found no record any more and was dropped.
    EXPECT_EQ(0u, m_provider->PendingRequestCount());
    // A zero here shows that the kept answers were taken by their waits and that the dropped
    // duplicate was not stored as an early one.
    EXPECT_EQ(0u, m_provider->GetResponseSynchronizer().EarlyResponseCount());
    // The same exchange with the answer coming after the request has returned; upper-case ids and
    // doubled answers remain switched on.
    m_channel->Script().answering = HartChannelScript::Answering::Later;
    EXPECT_FALSE(Exchange().threw);
    EXPECT_FALSE(OnWorker([&] { m_access.Disconnect(); }).threw);
    EXPECT_EQ(DtmState::CommunicationSet, State());
}

// One form of connect answer from which no reference can be read, with a name for the failure
// message.
struct UnusableReference {
    const char* name;
    HartChannelScript::Reference reference;
};

TEST_F(Provider, ConnectResponseWithoutUsableReferenceIsDeliveredAndLeavesTheDtmOffline)
{
    Initialize();
    const UnusableReference cases[] = {{"missing", HartChannelScript::Reference::Missing},
                                       {"empty", HartChannelScript::Reference::Empty},
                                       {"zero", HartChannelScript::Reference::Zero}};
    for (const UnusableReference& c : cases) {
        m_channel->Script().reference = c.reference;
        // The code is 578, the access's own complaint about the answer, and not 568 for a wait
        // that ended without one: the provider has to pass the response on even when it cannot
        // connect with it.
        EXPECT_EQ(578, ConnectOnWorker().code) << c.name;
        // The provider has already gone back from GoingOnline, which also lets the next case
        // connect from the same start.
        EXPECT_EQ(DtmState::CommunicationSet, State()) << c.name;
        EXPECT_EQ(ConnectionState::Disconnected, m_provider->GetConnectionState()) << c.name;
        EXPECT_EQ(L"", Str(m_provider->GetCommunicationReference())) << c.name;
    }
}

TEST_F(Provider, ConnectResponseWithoutVersionNumbersStillWakesTheWorker)
{
    Initialize();
    m_channel->Script().fdt121 = true;
    // Three ways for the version read to fail: no version element, no XML at all, and a minor
    // number that is not a number. None may stop the connect, because the worker is waiting for
    // the answer.
    const wchar_t* const documents[] = {L"<FDT/>", L"not xml",
                                        L"<FDT xmlns:fdtvers='x-schema:DTMInformationSchema.xml'>"
                                        L"<fdtvers:FDTVersion major='1' minor='x' release='0' build='0'/></FDT>"};
    for (const wchar_t* document : documents) {
        m_channel->Script().parentDocument = document;
        // A new capture for each document, so that the log line found belongs to this connect and
        // not to an earlier one.
        testsupport::LogCapture log;
        ASSERT_TRUE(Connect()) << Str(document);
        // The failed read is logged with the DTM's tag.
        EXPECT_NE(std::string::npos, log.Text().find("Level: 1, TEST_TAG"))
            << log.Text();
        // After a failed read the provider reports the default version, and no half-read one: the
        // third document has a valid major number before its bad minor.
        EXPECT_EQ(0, m_provider->GetParentFdtVersion().CompareTo(SchemaVersion())) << Str(document);
        // Without this the next document's connect would be refused with 2402, because a
        // connection is still open.
        ASSERT_FALSE(OnWorker([&] { m_access.Disconnect(); }).threw);
    }
}

TEST_F(Provider, CommunicationErrorsOfTheFrame)
{
    Initialize();
    // The connect is answered, but with an error element, so the wait succeeds and the HART access
    // raises 563 with the response in the details.
    m_channel->Script().connect.error = RequestScript::Error::Element;
    Outcome outcome = ConnectOnWorker();
    EXPECT_EQ(563, outcome.code);
    EXPECT_NE(std::wstring::npos, outcome.details.find(L"fdt:CommunicationError"));
    m_channel->Script().connect.error = RequestScript::Error::None;
    ASSERT_TRUE(Connect());

    m_channel->Script().transaction.error = RequestScript::Error::Element;
    EXPECT_EQ(563, Exchange().code);
    // A failed transaction says nothing about the connection, so the DTM stays Online and the next
    // request can go out.
    EXPECT_EQ(DtmState::Online, State());

    // A disconnect answered with a communication error keeps the connection: the DTM is back
    // Online. An attribute alone is no fdt:CommunicationError for the HART access.
    m_channel->Script().disconnect.error = RequestScript::Error::Attribute;
    // The two checks disagree here: the HART access looks for the element and returns normally,
    // while the provider sees the attribute and keeps the connection. A quiet return from
    // Disconnect therefore does not prove that the connection is closed.
    EXPECT_FALSE(OnWorker([&] { m_access.Disconnect(); }).threw);
    EXPECT_EQ(DtmState::Online, State());
    EXPECT_EQ(ConnectionState::Connected, m_provider->GetConnectionState());
    m_channel->Script().disconnect.error = RequestScript::Error::Element;
    // With the element the access reports the error too; the connection survives as before, and
    // the disconnect without an error below can still close it.
    EXPECT_EQ(563, OnWorker([&] { m_access.Disconnect(); }).code);
    EXPECT_EQ(DtmState::Online, State());
    m_channel->Script().disconnect.error = RequestScript::Error::None;
    EXPECT_FALSE(OnWorker([&] { m_access.Disconnect(); }).threw);
    EXPECT_EQ(DtmState::CommunicationSet, State());
}

TEST_F(Provider, FrameAbortDuringAWaitAbortsTheRequest)
{
    Initialize();
    ASSERT_TRUE(Connect());
    // The frame sends its abort where the answer would have been, so the worker is woken by the
    // abort alone.
    m_channel->Script().transaction.abortInstead = true;
    const Outcome outcome = Exchange();
    EXPECT_EQ(568, outcome.code);
    // Error 568 means that the wait ended without an answer, and the details tell why: 3 for the
    // frame's abort, 2 for a second waiter and 1 for Terminate, as the tests below show.
    EXPECT_EQ(L"3", outcome.details);
    EXPECT_EQ(DtmState::CommunicationSet, State());
    EXPECT_EQ(ConnectionState::AbortedByFrame, m_provider->GetConnectionState());
    // The reference is cleared with the connection, so no later request or abort can use it.
    EXPECT_EQ(L"", Str(m_provider->GetCommunicationReference()));
    // The frame was told the state change with the communication-error document.
    const auto changes = m_frame.Container().Log().CallsOf(L"IDtmEvents::OnOnlineStateChanged");
    ASSERT_FALSE(changes.empty());
    // The last argument of the notice is the online flag, and 0 is VARIANT_FALSE.
    EXPECT_EQ(L"0", changes.back().args.back());
}

TEST_F(Provider, FrameAbortIsToldToAnFdt121FrameWithTheCommunicationError)
{
    frame::CHartChannel* channel = nullptr;
    CComPtr<IFdtCommunication> channelObject = frame::CHartChannel::Create(&channel);
    testdtm::CTestDevice* device = nullptr;
    // A second DTM for a frame of FDT 1.21, which is told of state changes through IDtmEvents2
    // with a document and not through the plain online flag.
    CComPtr<IDtm> dtm = MakeDtmOnChannel(L"SYS-121", true, channelObject, &device);
    ASSERT_TRUE(device);
    {
        // The inner scope ends the provider before the DTM is released, because the provider was
        // given the device as its status.
        CCommunicationProvider provider;
        provider.Initialize(device, nullptr);
        CHartAccessSynchron access;
        access.SetProvider(&provider);
        ASSERT_FALSE(OnWorker([&] { access.Connect(B(L"TV"), 0, B(L"")); }).threw);
        // The connection's own two moves are told first.
        EXPECT_TRUE(m_frame.PumpUntil(kWatchdogMs, [&] {
            // The two moves are GoingOnline and Online. Both have to arrive before the log is
            // cleared, or a late one would be counted as the abort's notice below.
            return m_frame.Container().Log().CountOf(L"IDtmEvents2::OnStateChanged") >= 2;
        }));
        m_frame.Container().Log().Clear();
        channel->SendAbort(Str(provider.GetCommunicationReference()));
        // The state has changed by the time SendAbort returns; only the notice to the frame comes
        // later, through the queue.
        EXPECT_EQ(DtmState::CommunicationSet, device->GetState());
        // The communication thread's notice comes from the DTM's notice queue.
        EXPECT_TRUE(m_frame.PumpUntil(kWatchdogMs, [&] {
            return m_frame.Container().Log().CountOf(L"IDtmEvents2::OnStateChanged") > 0;
        }));
        const auto changes = m_frame.Container().Log().CallsOf(L"IDtmEvents2::OnStateChanged");
        // The abort makes one move and so one notice, and its document names the DTM's tag besides
        // the error.
        ASSERT_EQ(1u, changes.size());
        EXPECT_EQ(L"SYS-121", changes[0].args[0]);
        EXPECT_NE(std::wstring::npos, changes[0].args[1].find(L"communicationError=\"abort\""))
            << testing::PrintToString(changes[0].args[1]);
        EXPECT_NE(std::wstring::npos, changes[0].args[1].find(L"TEST_TAG")) << testing::PrintToString(changes[0].args[1]);
        provider.Terminate();
    }
    dtm.Release();
    // Dispatches what is still queued for this thread after the release, before the locals of this
    // test go away.
    frame::CTestFrame::PumpPending();
}

TEST_F(Provider, FrameAbortWhileConnectingAbortsTheConnect)
{
    Initialize();
    // Here the abort meets a connection that has no reference yet, so it has to be matched to the
    // waiting connect and not to an open connection.
    m_channel->Script().connect.abortInstead = true;
    const Outcome outcome = ConnectOnWorker();
    EXPECT_EQ(568, outcome.code);
    EXPECT_EQ(L"3", outcome.details);
    EXPECT_EQ(DtmState::CommunicationSet, State());
    EXPECT_EQ(ConnectionState::AbortedByFrame, m_provider->GetConnectionState());
}

TEST_F(Provider, FrameAbortOfAnotherConnectionChangesNothing)
{
    Initialize();
    ASSERT_TRUE(Connect());
    const std::wstring reference = Str(m_provider->GetCommunicationReference());
    // Neither a longer text that begins with the right reference nor an empty one may end the
    // connection.
    m_channel->SendAbort(reference + L"X");
    m_channel->SendAbort(L"");
    EXPECT_EQ(DtmState::Online, State());
    EXPECT_EQ(reference, Str(m_provider->GetCommunicationReference()));
    // The counter-check: the same call with the exact reference does abort, so the two calls above
    // were ignored because of their references.
    m_channel->SendAbort(reference);
    EXPECT_EQ(DtmState::CommunicationSet, State());
    EXPECT_EQ(ConnectionState::AbortedByFrame, m_provider->GetConnectionState());
}

TEST_F(Provider, TimeOutOnAConnectWithdrawsItAndRollsGoingOnlineBack)
{
    Initialize();
    m_channel->Script().connect.answer = false;
    const _bstr_t invokeId = CIdGenerator::NewGuidString();
    // Start values that are none of the expected ones, so a variable that was never written cannot
    // pass.
    unsigned long result = 99;
    unsigned long whileWaiting = 99;
    ASSERT_FALSE(OnWorker([&] {
        m_provider->ConnectRequest(invokeId, _bstr_t(kHartProtocolId), kRequest);
        // Read between the request and the wait, as this is the only moment at which GoingOnline
        // is certain: with a timeout of 0 the wait below gives up at once and rolls the state
        // back.
        whileWaiting = State();
        CPendingRequest record;
        // The wait itself removes the record and undoes the move when it times out. An answer that
        // comes later then finds no request to belong to.
        result = m_provider->WaitForResponse(invokeId, record, 0);
    }).threw);
    EXPECT_EQ(WaitResult::TimedOut, result);
    EXPECT_EQ(DtmState::GoingOnline, whileWaiting);
    EXPECT_EQ(0u, m_provider->PendingRequestCount());
    EXPECT_EQ(DtmState::CommunicationSet, State());
    EXPECT_EQ(ConnectionState::Disconnected, m_provider->GetConnectionState());
}

// A provider that is terminated while it reads the frame's connect response, after it took the
// request's record: the moment a shutdown can meet a late answer.
class TerminatedWhileReading : public CCommunicationProvider {
public:
    // The base class reads the reference first, so a usable one is at hand when the provider ends.
    // Terminate runs on the very thread that is reading the response, so it has to finish without
    // waiting for that reading to end.
    bool ExtractCommunicationReference(const _bstr_t& response, _bstr_t& reference) override
    {
        const bool failed = CCommunicationProvider::ExtractCommunicationReference(response, reference);
        Terminate();
        return failed;
    }
};

TEST_F(Provider, ConnectResponseThatMeetsTerminateIsRefusedAndItsConnectionAborted)
{
    // The provider is replaced before Initialize, and the access gets the new pointer because
    // reset has deleted the provider it knew.
    m_provider.reset(new TerminatedWhileReading());
    m_access.SetProvider(m_provider.get());
    Initialize();
    m_channel->Script().reference = HartChannelScript::Reference::Fixed;
    // A known reference lets the test recognise the abort of just this late connection.
    m_channel->Script().fixedReference = L"late-1";
    const _bstr_t invokeId = CIdGenerator::NewGuidString();
    unsigned long result = 99;
    ASSERT_FALSE(OnWorker([&] {
        m_provider->ConnectRequest(invokeId, _bstr_t(kHartProtocolId), kRequest);
        CPendingRequest record;
        result = m_provider->WaitForResponse(invokeId, record, INFINITE);
    }).threw);
    // The worker must not be told Answered, since the connection it asked for is not going to
    // exist.
    EXPECT_EQ(WaitResult::Terminated, result);
    EXPECT_EQ(L"", Str(m_provider->GetCommunicationReference()));
    EXPECT_EQ(ConnectionState::Disconnected, m_provider->GetConnectionState());
    EXPECT_FALSE(m_provider->IsConnected());
    // The frame believes the connection is open, so the provider has to abort it although it never
    // counted as connected. The abort may reach the frame after the worker's wait has ended, hence
    // the pumping.
    ASSERT_TRUE(m_frame.PumpUntil(kWatchdogMs, [&] { return !m_channel->RequestsOf(L"Abort").empty(); }));
    EXPECT_NE(std::wstring::npos, m_channel->RequestsOf(L"Abort")[0].document.find(L"late-1"));
}

// A frame that calls the DTM's callback object from inside the online-state notice, while the
// worker ends the connection: the notice comes after the provider let go of its lock, so the
// callback is served and nobody waits for anybody.
TEST_F(Provider, FrameCallingTheCallbackInsideTheOnlineNoticeIsServed)
{
    Initialize();
    ASSERT_TRUE(Connect());
    const std::wstring reference = Str(m_provider->GetCommunicationReference());
    size_t offline = 0;
    m_frame.Container().OnOnlineNotice([&](VARIANT_BOOL online) {
        if (online == VARIANT_FALSE) {
            ++offline;
            // Calls back into the provider while the notice is still being served. If the notice
            // were sent under the provider's lock, this call would wait for the lock and the
            // lock's owner for the notice.
            m_channel->SendAbort(reference);
        }
    });
    EXPECT_FALSE(OnWorker([&] { m_provider->Terminate(); }).threw);
    // The notice comes from the frame notice thread: it may reach the frame after Terminate.
    EXPECT_TRUE(m_frame.PumpUntil(kWatchdogMs, [&] { return offline > 0; }));
    // The handler refers to locals of this test, so it has to be removed before they go out of
    // scope.
    m_frame.Container().OnOnlineNotice(nullptr);
    // The abort sent from inside the notice finds the connection already ended and causes no
    // second notice. For the same reason the connection state is Disconnected and not
    // AbortedByFrame.
    EXPECT_EQ(1u, offline);
    EXPECT_EQ(DtmState::CommunicationSet, State());
    EXPECT_EQ(ConnectionState::Disconnected, m_provider->GetConnectionState());
}

TEST_F(Provider, TerminateEndsTheWaitForAFrameThatNeverAnswers)
{
    Initialize();
    ASSERT_TRUE(Connect());
    // Without an answer and without a time limit, Terminate is the only thing that can end this
    // exchange.
    m_channel->Script().transaction.answer = false;
    Outcome waited;
    std::atomic<bool> done{false};
    // A thread of its own, because it has to stay blocked while OnWorker runs Terminate beside it.
    std::thread worker([&] {
        testsupport::ComApartment com;
        HartResponseStatus status;
        try {
            m_access.DataExchange(1, &status, B(L""));
        } catch (const CBaseException& e) {
            waited.code = e.GetErrorCode();
            waited.details = Str(e.GetDetails());
        }
        done = true;
    });
    // The result is kept and asserted only after the join: a failing ASSERT returns from the test,
    // and destroying a thread that is still joinable ends the whole process.
    const bool sent = m_frame.PumpUntil(kWatchdogMs, [&] { return m_channel->RequestsOf(L"TransactionRequest").size() == 1; });
    // The shutdown thread terminates while the worker waits for ever; the watchdog proves the end.
    const Outcome terminated = OnWorker([&] { m_provider->Terminate(); });
    const bool ended = m_frame.PumpUntil(kWatchdogMs, [&] { return done.load(); });
    worker.join();
    ASSERT_TRUE(sent);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(terminated.threw);
    EXPECT_EQ(568, waited.code);
    EXPECT_EQ(L"1", waited.details);
    // The connection was aborted towards the frame, and later waits end at once.
    ASSERT_EQ(1u, m_channel->RequestsOf(L"Abort").size());
    EXPECT_EQ(DtmState::CommunicationSet, State());
    EXPECT_FALSE(m_provider->IsInitialized());
    EXPECT_EQ(0u, m_provider->PendingRequestCount());
    CPendingRequest record;
    // Even with INFINITE and an id that no request ever had, the wait returns at once after
    // Terminate.
    EXPECT_EQ(WaitResult::Terminated, m_provider->WaitForResponse(_bstr_t(L"id"), record, INFINITE));
    // A second Terminate does nothing.
    m_provider->Terminate();
    // The count stays at one because the first call has already given up the connection.
    EXPECT_EQ(1u, m_channel->RequestsOf(L"Abort").size());
}

// The DTM's status as the provider sees it, with a gate in front of the first move to one state:
// the thread that makes it waits there until the test opens the gate, so that the test can order
// what other threads do meanwhile. Every move told is recorded, with whether it came after the
// end of Terminate.
class GatedStatus : public IDTMStatus {
public:
    // One move, with the state that was told and whether Terminate had already returned at that
    // moment.
    struct Told {
        unsigned long state;
        bool afterTerminate;
    };

    // Both events are manual-reset and start unset. Once set they stay so, which lets Entered be
    // polled or waited for by several threads and a gate opened early remain open.
    GatedStatus(testdtm::CTestDevice& inner, unsigned long gatedState)
        : m_inner(inner), m_gatedState(gatedState), m_entered(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_open(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }
    ~GatedStatus() override
    {
        CloseHandle(m_entered);
        CloseHandle(m_open);
    }

    HANDLE Entered() const { return m_entered; }
    // The bare handle is given out so that it can travel in a window message, where no call to
    // Open could be made.
    HANDLE OpenEvent() const { return m_open; }
    void Open() { SetEvent(m_open); }
    void MarkTerminated() { m_terminated = true; }
    // Returns a copy made under the lock, because other threads may still be adding moves.
    std::vector<Told> TellsSoFar()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_told;
    }

    void SetState(unsigned long newState, bool force, const _bstr_t& reason) override
    {
        // The exchange lets just the first move to the gated state stop; a later one to the same
        // state passes. Moves to other states never reach it and so do not use the gate up.
        if (newState == m_gatedState && !m_passed.exchange(true)) {
            SetEvent(m_entered);
            // Guards the test against a gate never opened; the test's order never depends on it.
            WaitForSingleObject(m_open, CommunicationFixture::kWatchdogMs);
        }
        {
            // A move is recorded only after it has passed the gate, so one that is held there is
            // not yet in the list. The lock covers the record alone and is free again before the
            // inner status is called.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_told.push_back(Told{newState, m_terminated.load()});
        }
        m_inner.SetState(newState, force, reason);
    }
    // From here on everything is passed straight to the device, so the provider's checks see the
    // real state.
    void SetDataSetState(unsigned long dataSetState) override { m_inner.SetDataSetState(dataSetState); }
    void SetIsCommunicating(bool communicating) override { m_inner.SetIsCommunicating(communicating); }
    unsigned long GetState() override { return m_inner.GetState(); }
    unsigned long GetDataSetState() override { return m_inner.GetDataSetState(); }
    void VerifyOutgoingCondition(unsigned long frameCondition) override { m_inner.VerifyOutgoingCondition(frameCondition); }
    void VerifyCondition(unsigned long dtmCondition) override { m_inner.VerifyCondition(dtmCondition); }
    bool GetFlag() override { return m_inner.GetFlag(); }
    void SetFlag(bool busy) override { m_inner.SetFlag(busy); }
    _bstr_t GetTag() override { return m_inner.GetTag(); }
    _bstr_t GetSystemTag() override { return m_inner.GetSystemTag(); }
    _bstr_t GetVersionInfo() override { return m_inner.GetVersionInfo(); }
    bool IsPrivateDialogEnabled() override { return m_inner.IsPrivateDialogEnabled(); }
    void CanOpenPrivateDialog(bool enabled) override { m_inner.CanOpenPrivateDialog(enabled); }
    unsigned long GetFdtVersion() override { return m_inner.GetFdtVersion(); }
    _bstr_t GetSystemGuiLabel() override { return m_inner.GetSystemGuiLabel(); }
    void SetSystemGuiLabel(const _bstr_t& label) override { m_inner.SetSystemGuiLabel(label); }
    void SetIsModifiedInDevice(bool modified) override { m_inner.SetIsModifiedInDevice(modified); }
    bool IsModifiedInDevice() override { return m_inner.IsModifiedInDevice(); }
    _bstr_t GetLanguage() override { return m_inner.GetLanguage(); }

private:
    // Not owned: the device has to outlive this object.
    testdtm::CTestDevice& m_inner;
    const unsigned long m_gatedState;
    HANDLE m_entered;
    HANDLE m_open;
    std::atomic<bool> m_passed{false};
    std::atomic<bool> m_terminated{false};
    std::mutex m_mutex;
    std::vector<Told> m_told;
};

// A message-only window whose WM_APP sets the event in lParam: it runs only when its thread
// dispatches messages.
LRESULT CALLBACK SetEventWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP) {
        // The sender puts the event's handle into lParam and has to keep it open until the message
        // has been dispatched.
        SetEvent(reinterpret_cast<HANDLE>(lParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateSetEventWindow()
{
    // Registered once for the process, at the first call, since a second registration under the
    // same name would fail.
    static const ATOM windowClass = [] {
        WNDCLASSW description = {};
        description.lpfnWndProc = SetEventWindowProc;
        description.hInstance = GetModuleHandleW(nullptr);
        description.lpszClassName = L"ProviderTestSetEventWindow";
        return RegisterClassW(&description);
    }();
    // The window belongs to the calling thread, so its messages are dispatched by that thread
    // alone, and that thread also has to destroy it.
    return CreateWindowExW(0, MAKEINTATOM(windowClass), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// The worker's connect request and its wait for the answer, on a thread of its own STA; then
// runs last.
std::thread StartConnect(CCommunicationProvider& provider, const _bstr_t& invokeId, unsigned long& result,
                         std::function<void()> last)
{
    return std::thread([&provider, invokeId, &result, last] {
        testsupport::ComApartment com;
        // An exception that left the thread's function would end the process. Caught here, it
        // still lets last run, so a test counting finished threads is not left waiting.
        CatchAndLog(CODE_SITE(L"StartConnect"), [&] {
            provider.ConnectRequest(invokeId, _bstr_t(kHartProtocolId), kRequest);
            CPendingRequest record;
            // A limit instead of INFINITE, so that a provider that never wakes the worker fails
            // the test and does not hang it.
            result = provider.WaitForResponse(invokeId, record, CommunicationFixture::kWatchdogMs);
        });
        last();
    });
}

// An answer for tests that hand it to the provider themselves, with a reference they can find
// again in the abort or in the provider.
const _bstr_t kConnectResponse(L"<FDT xmlns='x-schema:FDTHARTCommunicationSchema.xml'>"
                               L"<ConnectResponse communicationReference='ref-1'/></FDT>");

// A thread is on its way to Online with the frame's connect answer, as the communication thread
// hands it on, when the shutdown terminates the provider: Terminate returns only once that move
// and its own move to CommunicationSet have been told, and nothing is told after it.
TEST_F(Provider, TerminateWaitsForTheMoveInFlightAndNothingIsToldAfterIt)
{
    // The gate is at Online, so it holds the thread that delivers the connect answer, while the
    // worker's move to GoingOnline passes.
    GatedStatus status(*m_device, DtmState::Online);
    m_provider->Initialize(&status, m_device);
    // The channel stays silent, so the only answer is the one the test hands over and its thread
    // is known.
    m_channel->Script().connect.answer = false;
    const _bstr_t invokeId = CIdGenerator::NewGuidString();
    std::atomic<int> done{0};
    unsigned long waited = 99;
    std::thread worker = StartConnect(*m_provider, invokeId, waited, [&] { ++done; });
    // The answer may be delivered only once the request is out, since an answer without a
    // request's record would be dropped and the gate never reached.
    const bool requested =
        m_frame.PumpUntil(kWatchdogMs, [&] { return !m_channel->RequestsOf(L"ConnectRequest").empty(); });
    // This thread stops inside HandleConnectResponse, at the gate on the way to Online, and stays
    // there until the gate opens.
    std::thread answer([&] {
        testsupport::ComApartment com;
        if (requested)
            m_provider->HandleConnectResponse(invokeId, kConnectResponse);
        ++done;
    });
    std::thread shutdown([&] {
        // Of the multithreaded apartment, so that its call to the frame dispatches no message: the
        // gate opens from this thread's window only while Terminate waits with messages flowing,
        // and otherwise only once Terminate has returned.
        testsupport::ComApartment com(COINIT_MULTITHREADED);
        const HWND window = CreateSetEventWindow();
        // Terminate starts only when the move to Online is held at the gate, which makes the
        // overlap certain and not a matter of timing.
        if (WaitForSingleObject(status.Entered(), kWatchdogMs) == WAIT_OBJECT_0) {
            // The message is posted before Terminate and waits in this thread's queue. It opens
            // the gate only if Terminate dispatches messages while it waits for the held move.
            PostMessageW(window, WM_APP, 0, reinterpret_cast<LPARAM>(status.OpenEvent()));
            m_provider->Terminate();
        }
        // The mark is set before the gate opens. Had Terminate returned without waiting, the held
        // move would be told now, with afterTerminate true, and the check below would fail.
        status.MarkTerminated();
        status.Open();
        DestroyWindow(window);
        ++done;
    });
    const bool ended = m_frame.PumpUntil(kWatchdogMs, [&] { return done == 3; });
    worker.join();
    answer.join();
    shutdown.join();
    ASSERT_TRUE(requested);
    ASSERT_TRUE(ended);
    // The worker is told Terminated although an answer had been handed over, because that answer's
    // move was still in flight when the provider ended.
    EXPECT_EQ(WaitResult::Terminated, waited);
    ASSERT_EQ(1u, m_channel->RequestsOf(L"Abort").size());
    EXPECT_NE(std::wstring::npos, m_channel->RequestsOf(L"Abort")[0].document.find(L"ref-1"));
    const std::vector<GatedStatus::Told> told = status.TellsSoFar();
    for (const GatedStatus::Told& move : told)
        EXPECT_FALSE(move.afterTerminate) << move.state;
    // One move from each thread, in order: GoingOnline from the worker, Online from the answer,
    // CommunicationSet from Terminate.
    ASSERT_EQ(3u, told.size());
    EXPECT_EQ(DtmState::GoingOnline, told[0].state);
    EXPECT_EQ(DtmState::Online, told[1].state);
    EXPECT_EQ(DtmState::CommunicationSet, told[2].state);
    EXPECT_EQ(DtmState::CommunicationSet, State());
    EXPECT_FALSE(m_provider->IsConnected());
}

// The worker's move to GoingOnline is still on its way to the status when the frame's connect
// answer is delivered: the provider is connected from the answer on, whatever the status has
// been told so far.
TEST_F(Provider, IsConnectedFollowsTheDeliveredConnectAnswerNotTheStatesTold)
{
    // This time the worker itself is held, inside its connect request, so the answer overtakes the
    // first move.
    GatedStatus status(*m_device, DtmState::GoingOnline);
    m_provider->Initialize(&status, m_device);
    // The answer is handed on by the test, as the communication thread does with the frame's.
    m_channel->Script().connect.answer = false;
    const _bstr_t invokeId = CIdGenerator::NewGuidString();
    unsigned long result = 99;
    bool connectedAfterTheAnswer = false;
    std::atomic<bool> done{false};
    std::thread worker = StartConnect(*m_provider, invokeId, result, [&] {
        connectedAfterTheAnswer = m_provider->IsConnected();
        done = true;
    });
    // Polled with a timeout of 0 from the pumping loop, because this thread has to go on
    // dispatching while the worker moves towards the gate.
    const bool entered =
        m_frame.PumpUntil(kWatchdogMs, [&] { return WaitForSingleObject(status.Entered(), 0) == WAIT_OBJECT_0; });
    // Runs on the thread that opens the gate further down, so it has to return without waiting for
    // the held move, or nobody would open the gate before the watchdog time. It also needs the
    // request's record to exist before the status is told of GoingOnline.
    m_provider->HandleConnectResponse(invokeId, kConnectResponse);
    const bool connectedBeforeTheMoves = m_provider->IsConnected();
    // Taken while the gate is still shut: the list is empty and the device still in
    // CommunicationSet, yet the provider already reports a connection.
    const std::vector<GatedStatus::Told> toldBefore = status.TellsSoFar();
    const unsigned long stateBefore = State();
    status.Open();
    const bool ended = m_frame.PumpUntil(kWatchdogMs, [&] { return done.load(); });
    worker.join();
    ASSERT_TRUE(entered);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(toldBefore.empty());
    EXPECT_EQ(DtmState::CommunicationSet, stateBefore);
    EXPECT_TRUE(connectedBeforeTheMoves);
    EXPECT_EQ(ConnectionState::Connected, m_provider->GetConnectionState());
    // The answer came before the worker began to wait, so it was kept for it.
    EXPECT_EQ(WaitResult::Answered, result);
    EXPECT_TRUE(connectedAfterTheAnswer);
    // The held GoingOnline must be told before Online. In the other order the DTM would stay in
    // GoingOnline with an open connection.
    EXPECT_EQ(DtmState::Online, State());
    EXPECT_EQ(L"ref-1", Str(m_provider->GetCommunicationReference()));
    // Before the status goes out of scope.
    m_provider->Terminate();
}

TEST_F(Provider, ASecondWaiterIsRefusedWith568AndTwo)
{
    Initialize();
    ASSERT_TRUE(Connect());
    m_channel->Script().transaction.answer = false;
    std::atomic<bool> done{false};
    // This exchange only occupies the one place for a waiter. Terminate ends it with an exception
    // that is of no interest here, so everything is caught.
    std::thread first([&] {
        testsupport::ComApartment com;
        HartResponseStatus status;
        try {
            m_access.DataExchange(1, &status, B(L""));
        } catch (...) {
        }
        done = true;
    });
    // Without this the second exchange could become the first waiter, and the wrong one would be
    // refused.
    const bool waiting = m_frame.PumpUntil(kWatchdogMs, [&] { return m_provider->GetResponseSynchronizer().IsWaiting(); });
    CHartAccessSynchron second;
    second.SetProvider(m_provider.get());
    HartResponseStatus status;
    // A second access on the same provider is refused at once and not queued behind the first,
    // which would otherwise block OnWorker for ever.
    const Outcome refused = OnWorker([&] { second.DataExchange(2, &status, B(L"")); });
    // Frees the first thread before any assertion can leave the test, so that the join below comes
    // to an end.
    m_provider->Terminate();
    m_frame.PumpUntil(kWatchdogMs, [&] { return done.load(); });
    first.join();
    ASSERT_TRUE(waiting);
    EXPECT_EQ(568, refused.code);
    EXPECT_EQ(L"2", refused.details);
}

TEST_F(Provider, TerminateSendsTheAbortDocumentWithTheReferenceAsText)
{
    Initialize();
    m_channel->Script().reference = HartChannelScript::Reference::Fixed;
    // Holds the quotes of both kinds, the less-than sign and the ampersand, the characters that
    // could break out of the attribute or the document.
    m_channel->Script().fixedReference = L"ref'1<&\"";
    ASSERT_TRUE(Connect());
    // The provider keeps the plain text, and escaping happens only when the abort document is
    // written: ref'1<&" becomes ref&apos;1&lt;&amp;&quot; there.
    EXPECT_EQ(L"ref'1<&\"", Str(m_provider->GetCommunicationReference()));
    EXPECT_FALSE(OnWorker([&] { m_provider->Terminate(); }).threw);
    ASSERT_EQ(1u, m_channel->RequestsOf(L"Abort").size());
    EXPECT_EQ(L"<?xml version='1.0' ?><FDT>\t<Abort communicationReference='ref&apos;1&lt;&amp;&quot;' /></FDT>",
              m_channel->RequestsOf(L"Abort")[0].document);
    EXPECT_EQ(DtmState::CommunicationSet, State());
}

TEST_F(Provider, CallbacksAfterTerminateDoNotReachTheForgottenStatus)
{
    Initialize();
    ASSERT_TRUE(Connect());
    // Saved now because the provider forgets its reference in Terminate.
    const std::wstring reference = Str(m_provider->GetCommunicationReference());
    m_provider->Terminate();
    EXPECT_EQ(DtmState::CommunicationSet, State());
    // The DTM moves on; the frame's late answer and abort must not move it back.
    m_device->SetState(DtmState::Configured, false, _bstr_t(L""));
    m_channel->RepeatLastAnswer();
    m_channel->SendAbort(reference);
    // An empty text would equal the provider's own cleared reference, so a comparison alone could
    // take this for an abort of its connection.
    m_channel->SendAbort(L"");
    // Configured is a state the provider never sets, so any move made by a late callback would
    // show here.
    EXPECT_EQ(DtmState::Configured, State());
    EXPECT_EQ(ConnectionState::Disconnected, m_provider->GetConnectionState());
    EXPECT_FALSE(m_provider->IsConnected());
}

TEST_F(Provider, LateCallbacksAfterTheProviderDiedChangeNothing)
{
    Initialize();
    ASSERT_TRUE(Connect());
    const std::wstring reference = Str(m_provider->GetCommunicationReference());
    // The handle is opened while the provider can still name its thread. It keeps the thread
    // object valid for the waits below, whereas the bare id could be given to another thread after
    // the end.
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, m_provider->GetThreadId());
    ASSERT_TRUE(thread);
    m_provider.reset();
    m_access.SetProvider(nullptr);
    // The frame still holds the callback object: its answers now reach nobody, and the
    // communication thread stays for it.
    ASSERT_TRUE(m_channel->HoldsCallback());
    m_channel->RepeatLastAnswer();
    m_channel->SendAbort(reference);
    // The provider died without Terminate, so it told no last move and the device stays Online;
    // the late abort does not change that either.
    EXPECT_EQ(DtmState::Online, State());
    // A timeout of 0 only asks whether the thread is still running.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(thread, 0));
    // Once the frame lets go, the thread ends by itself.
    m_channel->ReleaseCallback();
    // The thread ends some time after the release, and this thread has to keep dispatching
    // meanwhile, so the handle is polled.
    EXPECT_TRUE(m_frame.PumpUntil(kWatchdogMs, [&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }));
    CloseHandle(thread);
}

TEST_F(Provider, TwoProvidersInOneProcessEachWithItsOwnThreadAndConnection)
{
    Initialize();
    frame::CHartChannel* otherChannel = nullptr;
    CComPtr<IFdtCommunication> otherChannelObject = frame::CHartChannel::Create(&otherChannel);
    testdtm::CTestDevice* otherDevice = nullptr;
    // A complete second set of channel, device and DTM, so the two providers share only the
    // process and the test's thread.
    CComPtr<IDtm> otherDtm = MakeDtmOnChannel(L"SYS-2", false, otherChannelObject, &otherDevice);
    ASSERT_TRUE(otherDevice);
    ASSERT_EQ(DtmState::CommunicationSet, otherDevice->GetState());
    {
        CCommunicationProvider otherProvider;
        otherProvider.Initialize(otherDevice, nullptr);
        EXPECT_NE(m_provider->GetThreadId(), otherProvider.GetThreadId());
        CHartAccessSynchron otherAccess;
        otherAccess.SetProvider(&otherProvider);
        std::atomic<int> done{0};
        Outcome outcomes[2];
        // Starts a connect followed by an exchange on a thread of its own. Both run at the same
        // time, so an answer delivered to the wrong provider would leave its worker waiting.
        auto run = [&](CHartAccessSynchron& access, Outcome& outcome) {
            return std::thread([&] {
                testsupport::ComApartment com;
                try {
                    HartResponseStatus status;
                    access.Connect(B(L"TV"), 1, B(L""));
                    access.DataExchange(0, &status, B(L""));
                } catch (const CBaseException& e) {
                    outcome.threw = true;
                    outcome.code = e.GetErrorCode();
                }
                ++done;
            });
        };
        std::thread first = run(m_access, outcomes[0]);
        std::thread second = run(otherAccess, outcomes[1]);
        const bool ended = m_frame.PumpUntil(kWatchdogMs, [&] { return done == 2; });
        // If one of them hangs, both providers are terminated, because the joins below would
        // otherwise never return. The failure is still reported by the assertion on ended.
        if (!ended) {
            m_provider->Terminate();
            otherProvider.Terminate();
            m_frame.PumpUntil(kWatchdogMs, [&] { return done == 2; });
        }
        first.join();
        second.join();
        ASSERT_TRUE(ended);
        EXPECT_FALSE(outcomes[0].threw) << outcomes[0].code;
        EXPECT_FALSE(outcomes[1].threw) << outcomes[1].code;
        EXPECT_EQ(DtmState::Online, State());
        EXPECT_EQ(DtmState::Online, otherDevice->GetState());
        EXPECT_NE(Str(m_provider->GetCommunicationReference()), Str(otherProvider.GetCommunicationReference()));
        // The other channel saw its own exchange and not that of the first provider.
        EXPECT_EQ(1u, otherChannel->RequestsOf(L"TransactionRequest").size());
        otherProvider.Terminate();
        EXPECT_EQ(DtmState::CommunicationSet, otherDevice->GetState());
        // Ending one provider must leave the other's connection untouched.
        EXPECT_EQ(DtmState::Online, State());
    }
    otherDtm.Release();
    frame::CTestFrame::PumpPending();
}

TEST_F(Provider, DestroyedWithoutInitializeOrTerminate)
{
    // Never given a status or a thread, it is destroyed at the end of the test, so the destructor
    // has to cope with having nothing to end.
    CCommunicationProvider unused;
    Initialize();
    ASSERT_TRUE(Connect());
    // Without Terminate: the destructor ends the thread's loop and nothing waits for it.
    m_provider.reset();
    m_access.SetProvider(nullptr);
    // The frame still holds the callback object, so a late answer can arrive after the provider's
    // death and must find nobody.
    m_channel->RepeatLastAnswer();
    m_channel->ReleaseCallback();
    frame::CTestFrame::PumpPending();
    // The destructor tells no state, unlike Terminate, which would have moved the DTM to
    // CommunicationSet.
    EXPECT_EQ(DtmState::Online, State());
}

} // namespace
