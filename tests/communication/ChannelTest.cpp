// The channel object as its DTM creates it and a frame uses it: the interfaces its modes offer,
// every FDT method gated by the owning DTM's state, requests handed to the DTM's handlers with
// the request context, the supported protocols, child validation through a proxy to the child
// DTM, the children's addresses, and failures that answer S_OK with a refusal, never an exception.
#include "tests/communication/ChannelTestSupport.h"

#include "platform/com/ComModule.h"

#include <stdexcept>

namespace {

using namespace channeltest;

// A frame's communication callback that counts the references it is given.
class CCountingEvents : public CComObjectRootEx<CComSingleThreadModel>,
                        public IDispatchImpl<IFdtCommunicationEvents, &IID_IFdtCommunicationEvents, &LIBID_Fdt100, 1,
                                             20100> {
public:
    // QueryInterface gives out these two interfaces besides IUnknown; one implementation serves
    // both, since IFdtCommunicationEvents derives from IDispatch.
    BEGIN_COM_MAP(CCountingEvents)
        COM_INTERFACE_ENTRY(IFdtCommunicationEvents)
        COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE OnAbort(FdtUUIDString) override { return S_OK; }
    // The events are swallowed: the test looks only at who holds the object, not at what is sent
    // to it.
    HRESULT STDMETHODCALLTYPE OnConnectResponse(FdtUUIDString, FdtXmlDocument) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDisconnectResponse(FdtUUIDString, FdtXmlDocument) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnTransactionResponse(FdtUUIDString, FdtXmlDocument) override { return S_OK; }
    // Reads the base class's counter without changing it, so asking does not disturb the number
    // being checked.
    LONG References() const { return m_dwRef; }
};

// `requests` stands for the DTM's request handler, `handler` for its channel handler and `child`
// for the DTM found under SYS-CHILD; they come from the base fixture. The first two record what
// the channel passes on, and tests clear them by hand between rounds.
class ChannelTest : public TopologyTest {
protected:
    // `withHandlers` false leaves out both the request handler and the channel handler. Tests that
    // need a channel without protocols or without an identifier call CreateChannel directly.
    CComPtr<IFdtChannel> HartChannel(unsigned long modes = ChannelMode::Communication, bool withHandlers = true)
    {
        CComPtr<IFdtChannel> channel = CreateChannel(modes, withHandlers);
        EXPECT_TRUE(channel);
        // The expectation above does not stop the function, so a failed creation must be kept from
        // being dereferenced; the test then receives the null pointer.
        if (channel) {
            As<IChannelConfiguration>(channel)->AddSupportedProtocol(_bstr_t(HartProtocol), _bstr_t(L"HART"));
            As<IChannelConfiguration>(channel)->SetChannelId(_bstr_t(L"CH1"));
        }
        return channel;
    }
    void SetState(unsigned long state) { owner->SetState(state, true, _bstr_t(L"")); }
    bool Logged(const testsupport::LogCapture& log, const std::string& text)
    {
        return log.Text().find(text) != std::string::npos;
    }
};

// --- creation and interfaces ---

TEST_F(ChannelTest, TheDtmBaseCreatesAChannelInitialisedWithItsFiveValues)
{
    // Taken as a baseline, because other objects may hold the module too; only the difference of
    // one belongs to the channel.
    const LONG locksBefore = ComModuleLockCount();
    CComPtr<IFdtChannel> channel = CreateChannel(ChannelMode::ModuleSlot | ChannelMode::ProcessValue);
    ASSERT_TRUE(channel);
    // The channel holds the DLL while it exists.
    EXPECT_EQ(locksBefore + 1, ComModuleLockCount());
    long modes = 0;
    EXPECT_EQ(S_OK, As<IChannelConfiguration>(channel)->GetChannelModes(&modes));
    // ModuleSlot is 2 and ProcessValue 4, so the flags come back combined as 6.
    EXPECT_EQ(6, modes);
    EXPECT_EQ(E_POINTER, As<IChannelConfiguration>(channel)->GetChannelModes(nullptr));
    OutText path;
    EXPECT_EQ(S_OK, channel->GetChannelPath(&path));
    // No identifier has been set, so the path ends with the separator.
    EXPECT_EQ(std::wstring(OwnerSystemTag) + L"/", path.Str());
    // The temporaries made by As<> are gone at the end of their statements, so this is the last
    // reference, and the module lock goes with the object.
    channel.Release();
    EXPECT_EQ(locksBefore, ComModuleLockCount());
}

TEST_F(ChannelTest, TheModesDecideWhichInterfacesAreOffered)
{
    // The order is tied to the columns of `offered` below; a new interface needs a place in both
    // and a higher loop bound.
    const IID* const modeDependent[] = {&IID_IFdtCommunication, &IID_IFdtChannelScan, &IID_IFdtChannelSubTopology,
                                        &IID_IFdtChannelSubTopology2, &IID_IFdtFunctionBlockData};
    // The Communication bit brings all five interfaces. ModuleSlot without it brings
    // IFdtCommunication and IFdtFunctionBlockData, and ProcessValue adds none: 6 (ModuleSlot 2 +
    // ProcessValue 4) gives the same row as 2, and 5 the same as 1.
    const struct {
        unsigned long modes;
        bool offered[5];  // in the order above
    } cases[] = {
        {0, {false, false, false, false, false}},
        {ChannelMode::ProcessValue, {false, false, false, false, false}},
        {ChannelMode::ModuleSlot, {true, false, false, false, true}},
        {ChannelMode::ModuleSlot | ChannelMode::ProcessValue, {true, false, false, false, true}},
        {ChannelMode::Communication, {true, true, true, true, true}},
        {ChannelMode::Communication | ChannelMode::ModuleSlot, {true, true, true, true, true}},
        {ChannelMode::Communication | ChannelMode::ProcessValue, {true, true, true, true, true}},
        {7, {true, true, true, true, true}},
    };
    for (const auto& c : cases) {
        CComPtr<IFdtChannel> channel = CreateChannel(c.modes);
        ASSERT_TRUE(channel);
        // These do not depend on the modes, so even a channel with modes 0 must answer them.
        for (const IID* always : {&IID_IUnknown, &IID_IDispatch, &IID_IChannelConfiguration, &IID_IFdtChannel}) {
            CComPtr<IUnknown> part;
            EXPECT_EQ(S_OK, channel->QueryInterface(*always, part.put_void())) << c.modes;
        }
        for (size_t i = 0; i < 5; ++i) {
            CComPtr<IUnknown> part;
            const HRESULT hr = channel->QueryInterface(*modeDependent[i], part.put_void());
            EXPECT_EQ(c.offered[i] ? S_OK : E_NOINTERFACE, hr) << "modes " << c.modes << " interface " << i;
            // COM requires a null out pointer on E_NOINTERFACE, so the pointer and the result must
            // agree.
            EXPECT_EQ(c.offered[i], part != nullptr);
        }
    }
}

TEST_F(ChannelTest, DispatchesThroughTheTypeLibrariesOfItsInterfaces)
{
    CComPtr<IFdtChannel> channel = CreateChannel(ChannelMode::Communication | ChannelMode::ProcessValue);
    // Several of the channel's interfaces derive from IDispatch, so one has to be chosen as the
    // answer to IID_IDispatch. The check below casts both pointers without a further query, so it
    // compares the very interface and not just the identity of the object.
    CComPtr<IDispatch> dispatch;
    ASSERT_EQ(S_OK, channel->QueryInterface(IID_IDispatch, dispatch.put_void()));
    // The object's IDispatch is the one of IChannelConfiguration.
    EXPECT_EQ(static_cast<IUnknown*>(dispatch.get()), static_cast<IUnknown*>(As<IChannelConfiguration>(channel).get()));
    // GetIDsOfNames takes the names through a non-const pointer although it only reads them, hence
    // the const_cast.
    LPOLESTR name = const_cast<LPOLESTR>(L"GetChannelModes");
    DISPID id = 0;
    ASSERT_EQ(S_OK, dispatch->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id));
    // Late-bound clients may keep this number, so it has to stay the same when methods are added
    // to the interface.
    EXPECT_EQ(4, id);
    DISPPARAMS none = {};
    _variant_t modes;
    // No arguments are passed: through IDispatch the method's out value comes back in the result
    // variant, here 5 for Communication 1 + ProcessValue 4.
    ASSERT_EQ(S_OK, dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &modes, nullptr,
                                     nullptr));
    EXPECT_EQ(5, static_cast<long>(modes));

    // Each FDT interface dispatches through the FDT type library.
    LPOLESTR pathName = const_cast<LPOLESTR>(L"GetChannelPath");
    EXPECT_EQ(S_OK, channel->GetIDsOfNames(IID_NULL, &pathName, 1, LOCALE_USER_DEFAULT, &id));
    EXPECT_EQ(1, id);
    LPOLESTR connectName = const_cast<LPOLESTR>(L"ConnectRequest");
    // Asks this interface's own GetIDsOfNames; the object's default IDispatch belongs to
    // IChannelConfiguration and would look in that interface instead.
    EXPECT_EQ(S_OK, As<IFdtCommunication>(channel)->GetIDsOfNames(IID_NULL, &connectName, 1, LOCALE_USER_DEFAULT, &id));
    EXPECT_EQ(2, id);
}

TEST_F(ChannelTest, TheTwoUnnamedConfigurationMethodsAreNotImplemented)
{
    CComPtr<IChannelConfiguration> configuration = As<IChannelConfiguration>(CreateChannel(1));
    EXPECT_EQ(E_NOTIMPL, configuration->SetChannelAddressInfo(_bstr_t(L"1"), _bstr_t(HartProtocol), _bstr_t(L"T"), 0,
                                                              VARIANT_TRUE));
    OutText value;
    EXPECT_EQ(E_NOTIMPL, configuration->GetChannelProperty(_bstr_t(L"tag"), &value));
}

// --- the common frame ---

TEST_F(ChannelTest, ANullOutPointerAnswersEPointerAndReachesNoHandler)
{
    CComPtr<IFdtChannel> channel = HartChannel();
    CComPtr<IFdtCommunication> communication = As<IFdtCommunication>(channel);
    CComPtr<IFdtChannelSubTopology> subTopology = As<IFdtChannelSubTopology>(channel);
    CComPtr<IFdtChannelScan> scan = As<IFdtChannelScan>(channel);
    CComPtr<IFdtFunctionBlockData> functionBlock = As<IFdtFunctionBlockData>(channel);
    // One filler for inputs whose content must not matter, because the null pointer has to be
    // noticed first. HART and SYS-CHILD are given where another value might be refused on its own
    // account.
    const _bstr_t x(L"x");
    // The lambdas capture the interface pointers by reference, so they must run while those are in
    // scope. They have no names, so the index printed by the loop identifies a failing entry.
    const std::function<HRESULT()> calls[] = {
        [&] { return channel->GetChannelPath(nullptr); },
        [&] { return channel->GetChannelParameters(x, _bstr_t(HartProtocol), nullptr); },
        [&] { return channel->SetChannelParameters(x, _bstr_t(HartProtocol), x, nullptr); },
        [&] { return communication->ConnectRequest(nullptr, x, _bstr_t(HartProtocol), x, nullptr); },
        [&] { return communication->DisconnectRequest(x, x, nullptr); },
        [&] { return communication->TransactionRequest(x, x, nullptr); },
        [&] { return communication->GetSupportedProtocols(nullptr); },
        [&] { return communication->SequenceBegin(x, nullptr); },
        [&] { return communication->SequenceStart(x, nullptr); },
        [&] { return communication->SequenceEnd(x, nullptr); },
        [&] { return subTopology->ScanRequest(x, nullptr); },
        [&] { return subTopology->ValidateAddChild(_bstr_t(L"SYS-CHILD"), nullptr); },
        [&] { return subTopology->ValidateRemoveChild(_bstr_t(L"SYS-CHILD"), nullptr); },
        [&] { return As<IFdtChannelSubTopology2>(channel)->SetChildrenAdresses(x, nullptr); },
        [&] { return functionBlock->SelectFBInstance(x, nullptr); },
        [&] { return functionBlock->GetFBInstanceData(x, nullptr); },
        [&] { return scan->ScanRequest(x, x, nullptr); },
        [&] { return scan->CancelAction(x, nullptr); },
        [&] { return As<IChannelConfiguration>(channel)->GetSupportedProtocolsXML(nullptr); },
    };
    for (size_t i = 0; i < sizeof(calls) / sizeof(calls[0]); ++i)
        EXPECT_EQ(E_POINTER, calls[i]()) << "call " << i;
    // The channel has HART and both handlers and could forward these requests, so the empty lists
    // show that the pointer is checked beforehand.
    EXPECT_TRUE(requests.calls.empty());
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(ChannelTest, ARefusedConditionAnswersSOkWithVariantFalseAndIsLogged)
{
    CComPtr<IFdtChannel> channel = HartChannel();
    // The state is changed after the channel exists: the condition is looked up in the owner at
    // the time of the call.
    SetState(DtmState::Configured);
    testsupport::LogCapture log;
    VARIANT_BOOL accepted = VARIANT_TRUE;
    EXPECT_EQ(S_OK, As<IFdtChannelSubTopology>(channel)->ScanRequest(_bstr_t(L"inv"), &accepted));
    EXPECT_EQ(VARIANT_FALSE, accepted);
    EXPECT_TRUE(requests.calls.empty());
    EXPECT_TRUE(Logged(log, "Operation rejected by the state machine"));
    // The entry gives the interface as well as the method, which matters because ScanRequest
    // exists on two of the channel's interfaces, and adds the state that refused it.
    EXPECT_TRUE(Logged(log, "IFdtChannelSubTopology::ScanRequest [State:Configured]"));

    // The sequence methods know no condition: the same answer in any state.
    accepted = VARIANT_TRUE;
    EXPECT_EQ(S_OK, As<IFdtCommunication>(channel)->SequenceBegin(_bstr_t(L"<x/>"), &accepted));
    EXPECT_EQ(VARIANT_FALSE, accepted);
}

// --- forwarding ---

struct Forwarding {
    const wchar_t* method;
    std::function<HRESULT(IFdtChannel*, VARIANT_BOOL*)> call;
    // What the handler must have recorded, in order; the frame's callback is not part of it and
    // has a test of its own.
    std::vector<std::wstring> args;
    // False for Abort alone, which has no out value; its outcome shows only in the recorded calls
    // and the log.
    bool hasFlag;
};

template <class I>
CComPtr<I> Part(IUnknown* channel)
{
    // Returns an owning pointer, so the interface lives through the call made on it. The rows need
    // IFdtCommunication, IFdtChannelSubTopology and IFdtChannelScan, which a channel offers
    // together only with the Communication mode.
    CComPtr<I> part;
    part.QueryFrom(channel);
    return part;
}

std::vector<Forwarding> ForwardingMethods()
{
    // Shared by three tests, for a handler that answers, a missing one and one that throws, so a
    // request added here is covered by all three. The invocation identifiers differ from row to
    // row, which would expose a mix-up. ConnectRequest expects the protocol in the frame's
    // lower-case spelling: matching ignores case, but the text is forwarded unchanged.
    return {
        {L"Abort",
         [](IFdtChannel* c, VARIANT_BOOL*) {
             return Part<IFdtCommunication>(c)->Abort(_bstr_t(L"<abort/>"));
         },
         {L"<abort/>"},
         false},
        {L"ConnectRequest",
         [](IFdtChannel* c, VARIANT_BOOL* f) {
             // The protocol differs from the added one only in letter case.
             return Part<IFdtCommunication>(c)
                 ->ConnectRequest(nullptr, _bstr_t(L"inv-1"), _bstr_t(L"036d1498-387b-11d4-86e1-00e0987270b9"),
                                  _bstr_t(L"<connect/>"), f);
         },
         {L"inv-1", L"036d1498-387b-11d4-86e1-00e0987270b9", L"<connect/>"},
         true},
        {L"DisconnectRequest",
         [](IFdtChannel* c, VARIANT_BOOL* f) {
             return Part<IFdtCommunication>(c)
                 ->DisconnectRequest(_bstr_t(L"inv-2"), _bstr_t(L"<disconnect/>"), f);
         },
         {L"inv-2", L"<disconnect/>"},
         true},
        {L"TransactionRequest",
         [](IFdtChannel* c, VARIANT_BOOL* f) {
             return Part<IFdtCommunication>(c)
                 ->TransactionRequest(_bstr_t(L"inv-3"), _bstr_t(L"<transaction/>"), f);
         },
         {L"inv-3", L"<transaction/>"},
         true},
        {L"SubTopologyScanRequest",
         [](IFdtChannel* c, VARIANT_BOOL* f) {
             return Part<IFdtChannelSubTopology>(c)->ScanRequest(_bstr_t(L"inv-4"), f);
         },
         {L"inv-4"},
         true},
        {L"ChannelScanRequest",
         [](IFdtChannel* c, VARIANT_BOOL* f) {
             return Part<IFdtChannelScan>(c)->ScanRequest(_bstr_t(L"inv-5"), _bstr_t(L"<scan/>"), f);
         },
         {L"inv-5", L"<scan/>"},
         true},
        {L"CancelAction",
         [](IFdtChannel* c, VARIANT_BOOL* f) {
             return Part<IFdtChannelScan>(c)->CancelAction(_bstr_t(L"inv-6"), f);
         },
         {L"inv-6"},
         true},
    };
}

TEST_F(ChannelTest, RequestsReachTheRequestHandlerWithTheirArgumentsAndTheContext)
{
    CComPtr<IFdtChannel> channel = HartChannel();
    // Both answers are run, because a channel that returned a constant would pass with one of
    // them.
    for (const VARIANT_BOOL answer : {VARIANT_TRUE, VARIANT_FALSE}) {
        requests.answer = answer;
        for (const Forwarding& f : ForwardingMethods()) {
            // Emptied before each call, so that entry 0 belongs to the row under test.
            requests.calls.clear();
            // Starts as the opposite of the answer: where VARIANT_TRUE is expected the flag is
            // preset to VARIANT_FALSE and must be overwritten.
            VARIANT_BOOL flag = answer == VARIANT_TRUE ? VARIANT_FALSE : VARIANT_TRUE;
            EXPECT_EQ(S_OK, f.call(channel, &flag)) << f.method;
            ASSERT_EQ(1u, requests.calls.size()) << f.method;
            EXPECT_EQ(f.method, requests.calls[0].method);
            EXPECT_EQ(f.args, requests.calls[0].args) << f.method;
            EXPECT_EQ(RequestContext(), requests.calls[0].context) << f.method;
            if (f.hasFlag) {
                EXPECT_EQ(answer, flag) << f.method;
            }
        }
    }
}

TEST_F(ChannelTest, WithoutARequestHandlerEveryRequestIsRefused)
{
    CComPtr<IFdtChannel> channel = HartChannel(ChannelMode::Communication, false);
    for (const Forwarding& f : ForwardingMethods()) {
        // A new capture for each row, so one row's message cannot satisfy the next.
        testsupport::LogCapture log;
        VARIANT_BOOL flag = VARIANT_TRUE;
        // A missing handler is not reported as a failed call: the result stays S_OK, and for Abort
        // the log is the only trace.
        EXPECT_EQ(S_OK, f.call(channel, &flag)) << f.method;
        if (f.hasFlag) {
            EXPECT_EQ(VARIANT_FALSE, flag) << f.method;
        }
        EXPECT_TRUE(Logged(log, "Class is not initialized")) << f.method;
    }
}

TEST_F(ChannelTest, ARequestHandlerThatThrowsLeavesTheRequestRefused)
{
    CComPtr<IFdtChannel> channel = HartChannel();
    // Four kinds of fault: the project's exception, a standard one, the COM support one, and an
    // int, which handlers for exception classes would miss. An exception must not cross a COM
    // boundary, so each has to end inside the channel.
    const std::function<void()> faults[] = {
        [] { throw CBaseException(_bstr_t(L"handler"), static_cast<unsigned short>(563), _bstr_t(L"")); },
        [] { throw std::runtime_error("handler"); },
        [] { throw _com_error(E_FAIL); },
        [] { throw 7; },
    };
    for (const auto& fault : faults) {
        requests.fault = fault;
        for (const Forwarding& f : ForwardingMethods()) {
            // Preset to true, so a channel that left the flag alone when the handler threw would
            // fail.
            VARIANT_BOOL flag = VARIANT_TRUE;
            EXPECT_EQ(S_OK, f.call(channel, &flag)) << f.method;
            if (f.hasFlag) {
                EXPECT_EQ(VARIANT_FALSE, flag) << f.method;
            }
        }
    }
}

TEST_F(ChannelTest, TheFramesCallbackIsPassedOnAsItCame)
{
    CComPtr<IFdtChannel> channel = HartChannel();
    // CreateInstance leaves the count at 0; the CComPtr below takes the first reference. `events`
    // itself owns nothing and is valid only while `callback` lives.
    CComObject<CCountingEvents>* events = nullptr;
    CComObject<CCountingEvents>::CreateInstance(&events);
    CComPtr<IFdtCommunicationEvents> callback(events);
    VARIANT_BOOL accepted = VARIANT_FALSE;
    EXPECT_EQ(S_OK, As<IFdtCommunication>(channel)->ConnectRequest(callback, _bstr_t(L"inv"), _bstr_t(HartProtocol),
                                                                   _bstr_t(L"<c/>"), &accepted));
    // Compares the pointers themselves: the handler must get the frame's own interface and not a
    // wrapper around it.
    EXPECT_EQ(callback.get(), requests.lastCallback);
    // The 1 is the reference of `callback`. References taken during the call must be given back by
    // its end, so a channel that kept or leaked one would show 2 here.
    EXPECT_EQ(1, events->References());
}

// --- protocols ---

TEST_F(ChannelTest, AConnectRequestForAProtocolNeverAddedIsNotForwarded)
{
    CComPtr<IFdtChannel> channel = HartChannel();
    testsupport::LogCapture log;
    VARIANT_BOOL accepted = VARIANT_TRUE;
    // HartChannel adds HART alone. The protocol is checked before the handler is called, so the
    // refusal is the channel's own decision.
    EXPECT_EQ(S_OK, As<IFdtCommunication>(channel)->ConnectRequest(nullptr, _bstr_t(L"inv"), _bstr_t(ProfibusProtocol),
                                                                   _bstr_t(L"<c/>"), &accepted));
    EXPECT_EQ(VARIANT_FALSE, accepted);
    EXPECT_TRUE(requests.calls.empty());
    EXPECT_TRUE(Logged(log, "Protocol is not supported"));
}

TEST_F(ChannelTest, AChannelWithoutProtocolsSupportsNone)
{
    // Made with CreateChannel, since HartChannel would add a protocol.
    CComPtr<IFdtChannel> channel = CreateChannel(ChannelMode::Communication);
    OutText protocols;
    EXPECT_EQ(S_OK, As<IFdtCommunication>(channel)->GetSupportedProtocols(&protocols));
    EXPECT_FALSE(protocols.IsNull());
    EXPECT_EQ(L"", protocols.Str());
    OutText xml;
    // The same lack shows differently on the two interfaces: the frame's method answers S_OK with
    // an empty text, the configuration method a failure code with a null text.
    EXPECT_EQ(static_cast<HRESULT>(0x80040210), As<IChannelConfiguration>(channel)->GetSupportedProtocolsXML(&xml));
    EXPECT_TRUE(xml.IsNull());
    VARIANT_BOOL accepted = VARIANT_TRUE;
    As<IFdtCommunication>(channel)->ConnectRequest(nullptr, _bstr_t(L"inv"), _bstr_t(HartProtocol), _bstr_t(L"<c/>"),
                                                   &accepted);
    EXPECT_EQ(VARIANT_FALSE, accepted);
    VARIANT_BOOL allowed = VARIANT_TRUE;
    // With no protocol to match, the child is refused before the channel handler is asked, as the
    // empty call list at the end confirms.
    As<IFdtChannelSubTopology>(channel)->ValidateAddChild(_bstr_t(L"SYS-CHILD"), &allowed);
    EXPECT_EQ(VARIANT_FALSE, allowed);
    EXPECT_TRUE(requests.calls.empty());
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(ChannelTest, EachAddedProtocolIsOneBusCategoryOfTheProtocolsDocument)
{
    CComPtr<IFdtChannel> channel = CreateChannel(ChannelMode::Communication);
    CComPtr<IChannelConfiguration> configuration = As<IChannelConfiguration>(channel);
    EXPECT_EQ(S_OK, configuration->AddSupportedProtocol(_bstr_t(HartProtocol), _bstr_t(L"HART")));
    // A repeated identifier is neither merged nor used to rename the first entry: it becomes a
    // second category with its own name.
    EXPECT_EQ(S_OK, configuration->AddSupportedProtocol(_bstr_t(HartProtocol), _bstr_t(L"HART again")));
    OutText xml;
    ASSERT_EQ(S_OK, configuration->GetSupportedProtocolsXML(&xml));
    // Checked against the schema as well, because the frame is given this same text by
    // GetSupportedProtocols, as the last comparison shows.
    EXPECT_TRUE(GetXMLLoader()->IsValid(_bstr_t(L"test"), _bstr_t(xml.Str().c_str()), true));
    CComPtr<IXMLDOMDocument2> protocols = Parse(xml.Str());
    ASSERT_TRUE(protocols);
    CComPtr<IXMLDOMElement> root;
    protocols->get_documentElement(root.put());
    BSTR uri = nullptr;
    root->get_namespaceURI(&uri);
    EXPECT_EQ(L"x-schema:DTMProtocolsSchema.xml", Text(uri));
    SysFreeString(uri);
    EXPECT_EQ(2, Count(protocols, L"/FDT/fdt:BusCategories/fdt:BusCategory"));
    // The index counts from 0, so [1] is the second entry, the one named `HART again`.
    EXPECT_EQ(HartProtocol, Value(protocols, L"/FDT/fdt:BusCategories/fdt:BusCategory[1]/@busCategory"));
    EXPECT_EQ(L"HART again", Value(protocols, L"/FDT/fdt:BusCategories/fdt:BusCategory[1]/@busCategoryName"));
    // The channel lists its protocols as `supported`, while a child states those it needs as
    // `required`; child validation pairs the two.
    EXPECT_EQ(2, Count(protocols, L"//fdt:BusCategory/fdt:CommunicationTypeEntry[@communicationType = 'supported']"));

    OutText answered;
    EXPECT_EQ(S_OK, As<IFdtCommunication>(channel)->GetSupportedProtocols(&answered));
    EXPECT_EQ(xml.Str(), answered.Str());
}

TEST_F(ChannelTest, GetSupportedProtocolsInAStateThatRefusesItAnswersAnEmptyText)
{
    CComPtr<IFdtChannel> channel = HartChannel();
    // HART has been added, so the empty text is due to the state and not to a lack of protocols.
    SetState(DtmState::Running);
    OutText protocols;
    EXPECT_EQ(S_OK, As<IFdtCommunication>(channel)->GetSupportedProtocols(&protocols));
    EXPECT_FALSE(protocols.IsNull());
    EXPECT_EQ(L"", protocols.Str());
}

// --- children ---

TEST_F(ChannelTest, AChildIsValidatedByItsRequiredProtocolsAndThenByTheChannelHandler)
{
    // A child passes if at least one protocol it requires is supported by the channel. In the
    // fifth row HART matches but is only `supported`, and the required protocol is not the
    // channel's, so it fails. In the sixth the first category does not match but the second does,
    // in other letter case, so the search must go on after a miss.
    const struct {
        std::wstring categories;
        VARIANT_BOOL allowed;
    } cases[] = {
        {BusCategory(HartProtocol, L"required"), VARIANT_TRUE},
        {BusCategory(HartProtocol, L""), VARIANT_TRUE},  // no entry counts as required
        {BusCategory(HartProtocol, L"supported"), VARIANT_FALSE},
        {BusCategory(ProfibusProtocol, L"required"), VARIANT_FALSE},
        {BusCategory(HartProtocol, L"supported") + BusCategory(ProfibusProtocol, L"required"), VARIANT_FALSE},
        {BusCategory(ProfibusProtocol, L"required") + BusCategory(L"036d1498-387b-11d4-86e1-00e0987270b9", L"required"),
         VARIANT_TRUE},
        {L"", VARIANT_FALSE},
    };
    CComPtr<IFdtChannel> channel = HartChannel();
    for (const auto& c : cases) {
        // The child's parameters are exchanged under the same channel, so each validation must
        // read them afresh.
        child->parameters = ChildParameters(c.categories);
        handler.calls.clear();
        VARIANT_BOOL allowed = c.allowed == VARIANT_TRUE ? VARIANT_FALSE : VARIANT_TRUE;
        EXPECT_EQ(S_OK, As<IFdtChannelSubTopology>(channel)->ValidateAddChild(_bstr_t(L"SYS-CHILD"), &allowed));
        EXPECT_EQ(c.allowed, allowed) << c.categories;
        // The handler is consulted only after the protocols match; a child refused by protocol
        // must not reach it.
        if (c.allowed == VARIANT_TRUE) {
            ASSERT_EQ(1u, handler.calls.size());
            EXPECT_EQ((std::vector<std::wstring>{L"CH1", L"adding"}), handler.calls[0].args);
            // The tag seen by the handler is the child's, which shows that the proxy it was given
            // leads to the right DTM.
            EXPECT_EQ(L"TV-CHILD", handler.childTagSeen);
        } else {
            EXPECT_TRUE(handler.calls.empty()) << c.categories;
        }
    }
    // The child is given back after every validation.
    EXPECT_EQ(FrameCalls(L"IFdtTopology::GetDtmForSystemTag"), FrameCalls(L"IFdtTopology::ReleaseDtmForSystemTag"));
}

TEST_F(ChannelTest, TheChannelHandlerHasTheLastWordOnAChild)
{
    CComPtr<IFdtChannel> channel = HartChannel();
    handler.allowChild = false;
    VARIANT_BOOL allowed = VARIANT_TRUE;
    As<IFdtChannelSubTopology>(channel)->ValidateAddChild(_bstr_t(L"SYS-CHILD"), &allowed);
    EXPECT_EQ(VARIANT_FALSE, allowed);

    // An exception from the handler counts as a refusal. The flag is set back to true first, as
    // the previous call left it false.
    handler.fault = [] { throw std::runtime_error("handler"); };
    allowed = VARIANT_TRUE;
    EXPECT_EQ(S_OK, As<IFdtChannelSubTopology>(channel)->ValidateAddChild(_bstr_t(L"SYS-CHILD"), &allowed));
    EXPECT_EQ(VARIANT_FALSE, allowed);
}

TEST_F(ChannelTest, WithoutAChannelHandlerNoChildIsAllowed)
{
    CComPtr<IFdtChannel> channel = HartChannel(ChannelMode::Communication, false);
    VARIANT_BOOL allowed = VARIANT_TRUE;
    EXPECT_EQ(S_OK, As<IFdtChannelSubTopology>(channel)->ValidateAddChild(_bstr_t(L"SYS-CHILD"), &allowed));
    EXPECT_EQ(VARIANT_FALSE, allowed);
    allowed = VARIANT_TRUE;
    EXPECT_EQ(S_OK, As<IFdtChannelSubTopology>(channel)->ValidateRemoveChild(_bstr_t(L"SYS-CHILD"), &allowed));
    EXPECT_EQ(VARIANT_FALSE, allowed);
    // The notifications have no flag to refuse with, so S_OK is all the frame sees even though no
    // handler received them.
    EXPECT_EQ(S_OK, As<IFdtChannelSubTopology>(channel)->OnAddChild(_bstr_t(L"SYS-CHILD")));
    EXPECT_EQ(S_OK, As<IFdtChannelSubTopology>(channel)->OnRemoveChild(_bstr_t(L"SYS-CHILD")));
}

TEST_F(ChannelTest, AChildTheFrameDoesNotKnowIsNotAllowed)
{
    CComPtr<IFdtChannel> channel = HartChannel();
    testsupport::LogCapture log;
    VARIANT_BOOL allowed = VARIANT_TRUE;
    // The frame has no DTM for this tag, so the failed lookup ends the validation before the
    // handler is asked; the frame gets a plain refusal and the log the reason.
    EXPECT_EQ(S_OK, As<IFdtChannelSubTopology>(channel)->ValidateAddChild(_bstr_t(L"SYS-NOBODY"), &allowed));
    EXPECT_EQ(VARIANT_FALSE, allowed);
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_TRUE(Logged(log, "DTM is not found in the topology"));
}

TEST_F(ChannelTest, RemovalAndChangesOfChildrenGoToTheChannelHandlerWithAProxyToTheChild)
{
    CComPtr<IFdtChannel> channel = HartChannel();
    CComPtr<IFdtChannelSubTopology> subTopology = As<IFdtChannelSubTopology>(channel);
    VARIANT_BOOL allowed = VARIANT_FALSE;
    // Adding and removing share the handler's ValidateChild; the second recorded argument,
    // `adding` or `removing`, tells them apart.
    EXPECT_EQ(S_OK, subTopology->ValidateRemoveChild(_bstr_t(L"SYS-CHILD"), &allowed));
    EXPECT_EQ(VARIANT_TRUE, allowed);
    EXPECT_EQ(S_OK, subTopology->OnAddChild(_bstr_t(L"SYS-CHILD")));
    EXPECT_EQ(S_OK, subTopology->OnRemoveChild(_bstr_t(L"SYS-CHILD")));
    // One entry for each call, in the order the frame made them; ASSERT, because the checks below
    // index the list.
    ASSERT_EQ(3u, handler.calls.size());
    EXPECT_EQ(L"ValidateChild", handler.calls[0].method);
    EXPECT_EQ((std::vector<std::wstring>{L"CH1", L"removing"}), handler.calls[0].args);
    EXPECT_EQ((std::vector<std::wstring>{L"CH1", L"added"}), handler.calls[1].args);
    EXPECT_EQ((std::vector<std::wstring>{L"CH1", L"removed"}), handler.calls[2].args);
    EXPECT_EQ(L"TV-CHILD", handler.childTagSeen);
    // Lookups and releases must balance over the validation and both notifications, or the frame
    // would go on counting the child DTM as in use.
    EXPECT_EQ(FrameCalls(L"IFdtTopology::GetDtmForSystemTag"), FrameCalls(L"IFdtTopology::ReleaseDtmForSystemTag"));
}

// --- the children's addresses ---

std::wstring DeviceList(const std::wstring& devices)
{
    // `devices` is pasted between the tags as finished Device elements, without escaping.
    return L"<FDT xmlns='x-schema:DTMDeviceListSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><DeviceList>" +
           devices + L"</DeviceList></FDT>";
}

// Built during static initialisation, before the tests run, so DeviceList must not come to depend
// on a global that is set up later.
const std::wstring TwoDevices = DeviceList(L"<Device fdt:systemTag='SYS-A'/><Device fdt:systemTag='SYS-B'/>");

TEST_F(ChannelTest, TheChannelHandlerFillsInTheChildrensAddresses)
{
    CComPtr<IFdtChannel> channel = HartChannel();
    OutText result;
    EXPECT_EQ(S_OK, As<IFdtChannelSubTopology2>(channel)->SetChildrenAdresses(_bstr_t(TwoDevices.c_str()), &result));
    ASSERT_EQ(1u, handler.calls.size());
    // The second argument is the number of devices in the list the handler was given, recorded as
    // text.
    EXPECT_EQ((std::vector<std::wstring>{L"CH1", L"2"}), handler.calls[0].args);
    CComPtr<IXMLDOMDocument2> answered = Parse(result.Str());
    ASSERT_TRUE(answered);
    // Indexes count from 0, so Device[0] is SYS-A with address 1 and Device[1] is SYS-B with
    // address 2. The handler writes the addresses into the list, which then becomes the answer.
    EXPECT_EQ(L"1", Value(answered, L"/FDT/DeviceList/Device[0]/@address"));
    EXPECT_EQ(L"2", Value(answered, L"/FDT/DeviceList/Device[1]/@address"));
    // What the frame sent along with the device must still be there after the filling.
    EXPECT_EQ(L"SYS-B", Value(answered, L"/FDT/DeviceList/Device[1]/@fdt:systemTag"));
}

TEST_F(ChannelTest, ChildrensAddressesThatCannotBeSetAnswerAnEmptyText)
{
    // The rows fail at different stages: on reading the list, on checking what the handler wrote,
    // inside the handler, and at the state condition. The frame cannot tell them apart, for it
    // gets S_OK and an empty text in each.
    const struct {
        const char* what;
        std::wstring list;
        std::function<void()> prepare;
    } cases[] = {
        {"ill-formed list", L"<FDT><DeviceList>", [] {}},
        {"list of another schema", L"<FDT xmlns='x-schema:DTMParameterSchema.xml'><DeviceList/></FDT>",
         [] {}},
        {"invalid address written by the handler", TwoDevices,
         [this] {
             // The list itself is valid, as the test before shows. The address 300 is written only
             // here, so it must be caught after the handler returns; checking the input alone
             // would let it out.
             handler.fillAddresses = [](CDtmDeviceList& devices) {
                 CXMLUtilities::SetAttributeValue(devices.GetAt(0)->GetNode(), _bstr_t(L""), _bstr_t(L"address"),
                                                  _bstr_t(L"300"));
             };
         }},
        {"handler that throws", TwoDevices,
         [this] { handler.fault = [] { throw CBaseException(); }; }},
        {"refused condition", TwoDevices, [this] { SetState(DtmState::NewEnabled); }},
    };
    for (const auto& c : cases) {
        CComPtr<IFdtChannel> channel = HartChannel();
        // Puts back the fault and the state that the row before may have changed, before `prepare`
        // sets up this one.
        handler.fault = nullptr;
        SetState(DtmState::CommunicationSet);
        c.prepare();
        OutText result;
        EXPECT_EQ(S_OK, As<IFdtChannelSubTopology2>(channel)->SetChildrenAdresses(_bstr_t(c.list.c_str()), &result))
            << c.what;
        EXPECT_FALSE(result.IsNull()) << c.what;
        EXPECT_EQ(L"", result.Str()) << c.what;
    }
}

TEST_F(ChannelTest, WithoutAChannelHandlerTheChildrensAddressesAreAnEmptyText)
{
    CComPtr<IFdtChannel> channel = HartChannel(ChannelMode::Communication, false);
    testsupport::LogCapture log;
    OutText result;
    EXPECT_EQ(S_OK, As<IFdtChannelSubTopology2>(channel)->SetChildrenAdresses(_bstr_t(TwoDevices.c_str()), &result));
    EXPECT_FALSE(result.IsNull());
    EXPECT_EQ(L"", result.Str());
    // The frame's empty text looks the same as for a bad list; only the log shows that the handler
    // was absent.
    EXPECT_TRUE(Logged(log, "Class is not initialized"));
}

// --- path, function blocks ---

TEST_F(ChannelTest, ThePathIsTheDtmsSystemTagJoinedWithTheChannelIdentifier)
{
    CComPtr<IFdtChannel> channel = CreateChannel(ChannelMode::Communication);
    OutText path;
    EXPECT_EQ(S_OK, channel->GetChannelPath(&path));
    EXPECT_EQ(L"SYS-OWNER/", path.Str());
    As<IChannelConfiguration>(channel)->SetChannelId(_bstr_t(L"CH7"));
    // The same channel answers differently now: the path is joined at each call from the
    // identifier and the owner's tag as they stand.
    EXPECT_EQ(S_OK, channel->GetChannelPath(&path));
    EXPECT_EQ(L"SYS-OWNER/CH7", path.Str());
    // A tag that already ends in the separator gets no second one: SYS/ and CH7 give SYS/CH7, not
    // SYS//CH7.
    owner->systemTag = L"SYS/";
    EXPECT_EQ(S_OK, channel->GetChannelPath(&path));
    EXPECT_EQ(L"SYS/CH7", path.Str());

    // The state is refused although tag and identifier are both set, so the empty text below is
    // not due to a missing part.
    SetState(DtmState::NewEnabled);
    EXPECT_EQ(S_OK, channel->GetChannelPath(&path));
    EXPECT_FALSE(path.IsNull());
    EXPECT_EQ(L"", path.Str());
}

TEST_F(ChannelTest, FunctionBlockDataIsAnEmptyFailSafeDocument)
{
    // The temporary channel pointer is gone after this statement; `functionBlock` keeps the object
    // alive from here on.
    CComPtr<IFdtFunctionBlockData> functionBlock = As<IFdtFunctionBlockData>(HartChannel());
    VARIANT_BOOL selected = VARIANT_TRUE;
    EXPECT_EQ(S_OK, functionBlock->SelectFBInstance(_bstr_t(L"SYS-CHILD"), &selected));
    EXPECT_EQ(VARIANT_FALSE, selected);
    OutText data;
    EXPECT_EQ(S_OK, functionBlock->GetFBInstanceData(_bstr_t(L"SYS-CHILD"), &data));
    CComPtr<IXMLDOMDocument2> document = Parse(data.Str());
    ASSERT_TRUE(document);
    CComPtr<IXMLDOMElement> root;
    document->get_documentElement(root.put());
    BSTR uri = nullptr;
    root->get_namespaceURI(&uri);
    EXPECT_EQ(L"x-schema:FDTFailSafeDataSchema.xml", Text(uri));
    SysFreeString(uri);
    // Preset to true, so the call itself must report that the root has no children.
    VARIANT_BOOL hasChildren = VARIANT_TRUE;
    root->hasChildNodes(&hasChildren);
    EXPECT_EQ(VARIANT_FALSE, hasChildren);

    SetState(DtmState::NewEnabled);
    EXPECT_EQ(S_OK, functionBlock->GetFBInstanceData(_bstr_t(L"SYS-CHILD"), &data));
    // A refused state gives a null text here, unlike the path and the supported protocols, which
    // answer an empty one.
    EXPECT_TRUE(data.IsNull());
}

} // namespace
