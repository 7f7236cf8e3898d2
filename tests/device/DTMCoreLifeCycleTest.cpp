// The real DTM through the FDT life cycle as a frame drives it: new instance, device type,
// frame versions, user, channel and release, and the same methods called late bound as
// automation clients call them.
#include "DeviceDtmTestSupport.h"

#include "Tav2UrxBasicDTM.h"


namespace {

using namespace devicetest;

class LifeCycle : public DeviceDtmFixture {
protected:
    // A late-bound call on the dispatch part of interface I: the method's own result.
    template <class I>
    _variant_t Invoke(const wchar_t* method, std::vector<_variant_t> arguments, HRESULT* hr)
    {
        CComPtr<I> typed = As<I>();
        CComPtr<IDispatch> dispatch;
        dispatch.Attach(static_cast<IDispatch*>(typed.Detach()));
        LPOLESTR name = const_cast<LPOLESTR>(method);
        DISPID id = 0;
        *hr = dispatch->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
        if (FAILED(*hr))
            return _variant_t();
        // Automation passes the arguments last first.
        std::vector<VARIANT> reversed;
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
            reversed.push_back(*it);
        DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr,
                             static_cast<UINT>(reversed.size()), 0};
        _variant_t result;
        *hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        return result;
    }
};

TEST_F(LifeCycle, NewDtmFromCreationToRelease)
{
    ASSERT_EQ(S_OK, As<IPersistStreamInit>()->InitNew());
    VARIANT_BOOL result = VARIANT_FALSE;
    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->Environment(B(L"SYS-NEW"), m_frame.ContainerInterface(), &result), result));
    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->InitNew(B(DeviceTypeDocument()), &result), result));
    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->Config(B(UserInformation(L"maintenance")), &result), result));
    EXPECT_TRUE(ErrorMessages().empty());

    CLSID clsid = GUID_NULL;
    EXPECT_EQ(S_OK, As<IPersistStreamInit>()->GetClassID(&clsid));
    EXPECT_TRUE(IsEqualCLSID(CLSID_DTMCore, clsid));

    // The four views, labelled by the functions description beside the library.
    OutText functions;
    ASSERT_EQ(S_OK, m_dtm->GetFunctions(B(L"<FDT xmlns='x-schema:FDTOperationPhaseSchema.xml' "
                                          L"operationPhase='engineering'/>"),
                                        &functions));
    for (const wchar_t* label : {L"Online Parameterization", L"Offline Parameterization", L"Target Address", L"Trend"})
        EXPECT_NE(std::wstring::npos, functions.Str().find(label)) << label << "\n" << functions.Str();

    // A channel that cannot connect: the device stays offline, and the end of the communication
    // is told once, by the shutdown.
    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->SetCommunication(FrameChannel::Create(), &result), result));
    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->PrepareToReleaseCommunication(&result), result));
    EXPECT_TRUE(PumpUntilFrameCall(L"IDtmEvents::OnPreparedToReleaseCommunication"));
    frame::CTestFrame::PumpPending();
    EXPECT_EQ(1u, FrameCalls(L"IDtmEvents::OnPreparedToReleaseCommunication"));
    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->ReleaseCommunication(&result), result));

    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->PrepareToRelease(&result), result));
    EXPECT_TRUE(PumpUntilFrameCall(L"IDtmEvents::OnPreparedToRelease"));
    m_dtm.Release();
}

using testsupport::ThreadCount;

TEST_F(LifeCycle, DtmWhoseLoadFailedEndsWhenTheFrameLetsGo)
{
    // Each DTM runs a notification thread of its own from its creation on: a DTM that outlived
    // its frame would keep it.
    const size_t before = ThreadCount();
    const int kDtms = 6;
    for (int i = 0; i < kDtms; ++i) {
        CComPtr<IPersistStreamInit> persist;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DTMCore, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistStreamInit,
                                         persist.put_void()));
        CComPtr<IStream> stream = MemoryStream();
        const char garbage[] = "not a saved data set";
        ASSERT_EQ(S_OK, stream->Write(garbage, sizeof garbage, nullptr));
        Rewind(stream);
        EXPECT_TRUE(FAILED(persist->Load(stream)));
        // Still unstarted, the DTM refuses PrepareToRelease, as in a new one.
        CComPtr<IDtm> dtm;
        ASSERT_EQ(S_OK, persist->QueryInterface(IID_IDtm, dtm.put_void()));
        VARIANT_BOOL result = VARIANT_TRUE;
        EXPECT_EQ(S_OK, dtm->PrepareToRelease(&result));
        EXPECT_EQ(VARIANT_FALSE, result);
    }
    EXPECT_TRUE(m_frame.PumpUntil(10000, [&] { return ThreadCount() < before + kDtms / 2; }))
        << before << " threads before, " << ThreadCount() << " after";

    // A DTM that a frame started after a failed Load still lives to its asynchronous release.
    CComPtr<IStream> stream = MemoryStream();
    ASSERT_EQ(S_OK, stream->Write("x", 1, nullptr));
    Rewind(stream);
    EXPECT_TRUE(FAILED(As<IPersistStreamInit>()->Load(stream)));
    MakeConfigured();
    VARIANT_BOOL result = VARIANT_FALSE;
    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->PrepareToRelease(&result), result));
    m_frame.ReleaseDtm();
    m_dtm.Release();
    EXPECT_TRUE(PumpUntilFrameCall(L"IDtmEvents::OnPreparedToRelease"));
}

TEST_F(LifeCycle, AnotherDeviceTypeIsRefused)
{
    ASSERT_EQ(S_OK, As<IPersistStreamInit>()->InitNew());
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(VARIANT_TRUE, Call(m_dtm->Environment(B(L"SYS"), m_frame.ContainerInterface(), &result), result));
    // The name must match exactly, letter case included.
    for (const wchar_t* name : {L"Other Device", L"Tav II URX Hart", L"Tav II URX HART "}) {
        const size_t before = ErrorMessages().size();
        EXPECT_EQ(VARIANT_FALSE, Call(m_dtm->InitNew(B(DeviceTypeDocument(name)), &result), result)) << name;
        const std::vector<std::wstring> errors = ErrorMessages();
        ASSERT_LT(before, errors.size()) << name;
        EXPECT_EQ(L"unsupported device type.", errors[before]) << name;
    }
    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->InitNew(B(DeviceTypeDocument()), &result), result));
}

TEST_F(LifeCycle, Environment2TakesTheFramesVersion)
{
    ASSERT_EQ(S_OK, As<IPersistStreamInit>()->InitNew());
    CComPtr<IDtm2> dtm2 = As<IDtm2>();
    ASSERT_TRUE(dtm2);
    VARIANT_BOOL result = VARIANT_FALSE;
    EXPECT_EQ(S_OK, dtm2->Environment2(B(L"SYS2"), m_frame.ContainerInterface(),
                                       B(L"<FDT><FdtVersion major='1' minor='2' release='1' build='0'/></FDT>"), &result));
    EXPECT_EQ(VARIANT_TRUE, result);
    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->InitNew(B(DeviceTypeDocument()), &result), result));
    // An FDT 1.2.1 frame is told state changes with the state document.
    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->Config(B(UserInformation(L"planningEngineer")), &result), result));
}

TEST_F(LifeCycle, LateBoundCallsInAWrongStateAnswerFalse)
{
    HRESULT hr = E_FAIL;
    // Before IPersistStreamInit::InitNew and Environment nothing but those is allowed.
    _variant_t answer = Invoke<IDtm>(L"InitNew", {_variant_t(DeviceTypeDocument().c_str())}, &hr);
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(VT_BOOL, V_VT(&answer));
    EXPECT_EQ(VARIANT_FALSE, V_BOOL(&answer));
    answer = Invoke<IDtm>(L"Config", {_variant_t(UserInformation(L"maintenance").c_str())}, &hr);
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(VARIANT_FALSE, V_BOOL(&answer));
    answer = Invoke<IDtm>(L"PrepareToReleaseCommunication", {}, &hr);
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(VARIANT_FALSE, V_BOOL(&answer));

    // In the right state the same late-bound call succeeds.
    ASSERT_EQ(S_OK, As<IPersistStreamInit>()->InitNew());
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(VARIANT_TRUE, Call(m_dtm->Environment(B(L"SYS"), m_frame.ContainerInterface(), &result), result));
    answer = Invoke<IDtm>(L"InitNew", {_variant_t(DeviceTypeDocument().c_str())}, &hr);
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(VARIANT_TRUE, V_BOOL(&answer));

    // The controls' services late bound, the answer in an out argument: a refused item answers
    // FALSE too.
    VARIANT_BOOL accepted = VARIANT_TRUE;
    VARIANT out;
    V_VT(&out) = VT_BYREF | VT_BOOL;
    V_BOOLREF(&out) = &accepted;
    Invoke<IDTMBaseServices>(L"SetItem", {_variant_t(L"1002"), _variant_t(L""), _variant_t(out)}, &hr);
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(VARIANT_FALSE, accepted);
    Invoke<IDTMBaseServices>(L"SetItem", {_variant_t(L"1002"), _variant_t(L"late bound"), _variant_t(out)}, &hr);
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(VARIANT_TRUE, accepted);
    EXPECT_EQ(L"late bound", Item(1002));
}

} // namespace

namespace {

using namespace devicetest;

class Parameters : public DeviceDtmFixture {};

TEST_F(Parameters, CarryThePollingAddressAndTakeTheTag)
{
    MakeConfigured();
    ASSERT_EQ(VARIANT_TRUE, SetItem(1010, _variant_t(L"7")));
    OutText document;
    ASSERT_EQ(S_OK, As<IDtmParameter>()->GetParameters(B(L""), &document));
    std::wstring text = document.Str();
    EXPECT_NE(std::wstring::npos, text.find(L"slaveAddress=\"7\"")) << text;
    const size_t tag = text.find(L"fdt:tag=\"Tav II URX HART\"");
    ASSERT_NE(std::wstring::npos, tag) << text;

    // The frame renames the device and moves it to another address.
    text.replace(tag, wcslen(L"fdt:tag=\"Tav II URX HART\""), L"fdt:tag=\"PV-101\"");
    text.replace(text.find(L"slaveAddress=\"7\""), wcslen(L"slaveAddress=\"7\""), L"slaveAddress=\"9\"");
    VARIANT_BOOL accepted = VARIANT_FALSE;
    ASSERT_EQ(S_OK, As<IDtmParameter>()->SetParameters(B(L""), B(text), &accepted));
    EXPECT_EQ(VARIANT_TRUE, accepted);
    OutText again;
    ASSERT_EQ(S_OK, As<IDtmParameter>()->GetParameters(B(L""), &again));
    EXPECT_NE(std::wstring::npos, again.Str().find(L"fdt:tag=\"PV-101\"")) << again.Str();
    // The polling address item names the address the DTM connects to.
    EXPECT_NE(std::wstring::npos, again.Str().find(L"slaveAddress=\"7\"")) << again.Str();
}

// A polling address that the bus address cannot carry (a negative one, as the item or a stored
// project may hold it) is left out of the parameters, and the frame is told; the rest goes out.
TEST_F(Parameters, LeaveOutAnAddressTheyCannotCarryAndSaySo)
{
    MakeConfigured();
    ASSERT_EQ(VARIANT_TRUE, SetItem(1010, _variant_t(L"7")));
    OutText before;
    ASSERT_EQ(S_OK, As<IDtmParameter>()->GetParameters(B(L""), &before));
    ASSERT_NE(std::wstring::npos, before.Str().find(L"slaveAddress=\"7\"")) << before.Str();
    ASSERT_EQ(VARIANT_TRUE, SetItem(1010, _variant_t(L"-1")));

    CComPtr<IStream> stream = MemoryStream();
    ASSERT_EQ(S_OK, As<IPersistStreamInit>()->Save(stream, TRUE));
    Rewind(stream);
    frame::CTestFrame storedFrame;
    CComPtr<IDtm> stored = LoadStored(storedFrame, stream);
    ASSERT_TRUE(stored);
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(VARIANT_TRUE, Call(stored->Config(B(UserInformation(L"maintenance")), &result), result));

    const struct {
        const char* name;
        frame::CTestFrame& frame;
        IDtm* dtm;
    } cases[] = {{"the item set after an address went out", m_frame, m_dtm}, {"a stored project loaded", storedFrame, stored}};
    const std::wstring told = L"Polling address -1 is not valid; the parameters are given without it.";
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        CComPtr<IDtmParameter> parameter;
        parameter.QueryFrom(row.dtm);
        ASSERT_TRUE(parameter);
        OutText document;
        EXPECT_EQ(S_OK, parameter->GetParameters(B(L""), &document));
        const std::wstring text = document.Str();
        EXPECT_NE(std::wstring::npos, text.find(L"fdt:tag=\"Tav II URX HART\"")) << text;
        EXPECT_NE(std::wstring::npos, text.find(L"DtmDeviceType")) << text;
        EXPECT_EQ(std::wstring::npos, text.find(L"BusInformation")) << text;
        EXPECT_TRUE(row.frame.PumpUntil(30000, [&] {
            for (const frame::FrameCall& call : row.frame.Container().Log().CallsOf(L"IDtmEvents::OnErrorMessage"))
                if (call.args.size() > 1 && call.args[1] == told)
                    return true;
            return false;
        }));
    }

    ASSERT_EQ(S_OK, stored->PrepareToRelease(&result));
    storedFrame.PumpUntil(30000, [&] { return storedFrame.Container().Log().CountOf(L"IDtmEvents::OnPreparedToRelease") > 0; });
}

// How far a frame gets with a DTM before it lets go of it without PrepareToRelease (or after one
// that was refused in the DTM's state).
struct LetGoCase {
    const char* name;
    int refusedConfigs;  // Config calls the DTM refuses first (a user document it cannot read)
    bool configured;     // then a Config it accepts
    bool prepare;        // PrepareToRelease is asked (and answered as the state allows) before the release
};

class LetGo : public LifeCycle, public ::testing::WithParamInterface<LetGoCase> {};

// A DTM the frame lets go ends with its threads, whatever it refused before and whether or not
// it was prepared: its hold on itself does not outlive the frame's last reference.
TEST_P(LetGo, EndsWithItsThreads)
{
    // One DTM through the whole order; false when it did not end with its threads.
    size_t before = 0;
    auto round = [&](const LetGoCase& row) {
        frame::CTestFrame other;
        if (other.CreateDtm() != S_OK)
            return false;
        CComPtr<IDtm> dtm = other.Dtm();
        other.ReleaseDtm();
        CComPtr<IPersistStreamInit> persist;
        persist.QueryFrom(dtm);
        EXPECT_EQ(S_OK, persist->InitNew());
        persist.Release();
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(VARIANT_TRUE, Call(dtm->Environment(B(L"SYS-GO"), other.ContainerInterface(), &result), result));
        EXPECT_EQ(VARIANT_TRUE, Call(dtm->InitNew(B(DeviceTypeDocument()), &result), result));
        for (int refused = 0; refused < row.refusedConfigs; ++refused) {
            EXPECT_NE(VARIANT_TRUE, Call(dtm->Config(B(L"<no user/>"), &result), result));
        }
        if (row.configured) {
            EXPECT_EQ(VARIANT_TRUE, Call(dtm->Config(B(UserInformation(L"maintenance")), &result), result));
        }
        if (row.prepare && SUCCEEDED(dtm->PrepareToRelease(&result)) && result == VARIANT_TRUE)
            other.PumpUntil(30000, [&] { return other.Container().Log().CountOf(L"IDtmEvents::OnPreparedToRelease") > 0; });
        dtm.Release();
        return other.PumpUntil(30000, [&] { return testsupport::ThreadCount() <= before; });
    };
    // The process's own threads that the first DTM's calls start (COM's among them) stay: counted
    // after one DTM that a frame prepared and released.
    before = 1000;
    round(LetGoCase{"warm-up", 0, true, true});
    frame::CTestFrame::PumpPending();
    before = testsupport::ThreadCount();
    const LetGoCase& row = GetParam();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(round(row)) << row.name << ", round " << i << ": " << before << " threads before, "
                                << testsupport::ThreadCount() << " after";
}

INSTANTIATE_TEST_SUITE_P(Frames, LetGo,
                         ::testing::Values(LetGoCase{"RefusedConfigs", 1, false, false},
                                           LetGoCase{"RefusedConfigsThenPrepareRefused", 1, false, true},
                                           LetGoCase{"ConfiguredUnprepared", 0, true, false},
                                           LetGoCase{"RefusedThenConfiguredUnprepared", 2, true, false},
                                           LetGoCase{"ConfiguredAndPrepared", 0, true, true}),
                         [](const ::testing::TestParamInfo<LetGoCase>& info) { return std::string(info.param.name); });

} // namespace

