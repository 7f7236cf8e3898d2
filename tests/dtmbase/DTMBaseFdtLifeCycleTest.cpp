// The FDT life cycle of the DTM base driven the way frames drive it: InitNew or Load, Environment
// or Environment2, the device type, the user, the channel and the way out again.
#include "DTMBaseTestSupport.h"

#include "dtmbase/FdtVersionExtenderBase.h"

namespace {

using namespace dtmbasetest;
using testdtm::Script;

// Adds nothing to the fixture; it names the suite and serves as base for the parameterized tests
// below, which need the same helpers.
class FdtLifeCycle : public DtmFixture {};

// The full path with its states: NewCreated, NewEnabled, Running, Configured, CommunicationSet,
// back to Configured, and Zombie. Each call is only tried in the state that the one before it left
// behind.
TEST_F(FdtLifeCycle, NewDtmFromCreationToRelease)
{
    Create();
    VARIANT_BOOL result = VARIANT_FALSE;
    // Two different calls are named InitNew. This one, of the persistence interface, only makes an
    // empty DTM; the one of the DTM interface further down takes the device type and leads to
    // Running.
    ASSERT_EQ(S_OK, As<IPersistStreamInit>()->InitNew());
    EXPECT_EQ(DtmState::NewCreated, State());
    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->Environment(B(L"SYS-NEW"), m_frame.ContainerInterface(), &result), result));
    EXPECT_EQ(DtmState::NewEnabled, State());
    EXPECT_EQ(L"SYS-NEW", Text(m_device->GetSystemTag()));

    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->InitNew(B(DeviceTypeDocument()), &result), result));
    EXPECT_EQ(DtmState::Running, State());
    // The data set is filled once, when the device type is accepted, and not already by the
    // InitNew of the persistence interface.
    EXPECT_EQ(1u, m_device->CountOf(L"InitializeDataSet"));
    EXPECT_EQ(testdtm::kDeviceName, Text(m_device->GetDeviceType()->GetVerInfo_Name()));

    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->Config(B(UserInformation(L"maintenance")), &result), result));
    EXPECT_EQ(DtmState::Configured, State());

    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->SetCommunication(FrameChannel::Create(), &result), result));
    EXPECT_EQ(DtmState::CommunicationSet, State());
    EXPECT_TRUE(m_device->GetFdtCommunication());

    // The default end of communication is told to the frame inside the call itself.
    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->PrepareToReleaseCommunication(&result), result));
    EXPECT_EQ(1u, FrameCalls(L"IDtmEvents::OnPreparedToReleaseCommunication"));
    // Preparing does not change the state. The channel is given up only by ReleaseCommunication,
    // which also leads back to Configured.
    EXPECT_EQ(DtmState::CommunicationSet, State());
    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->ReleaseCommunication(&result), result));
    EXPECT_EQ(DtmState::Configured, State());
    EXPECT_FALSE(m_device->GetFdtCommunication());

    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->PrepareToRelease(&result), result));
    EXPECT_EQ(DtmState::Zombie, State());
    // The state is Zombie at once, but the frame has not been told when the call returns. The
    // event arrives only while messages are pumped, unlike the one for the communication above,
    // which comes inside the call.
    EXPECT_EQ(0u, FrameCalls(L"IDtmEvents::OnPreparedToRelease"));
    EXPECT_TRUE(PumpUntilFrameCall(L"IDtmEvents::OnPreparedToRelease"));
}

TEST_F(FdtLifeCycle, RefusedDeviceTypeIsToldToTheFrameAndMayBeFollowedByAnother)
{
    Create();
    LogCapture log;
    VARIANT_BOOL result = VARIANT_TRUE;
    ASSERT_EQ(S_OK, As<IPersistStreamInit>()->InitNew());
    ASSERT_EQ(VARIANT_TRUE, Call(m_dtm->Environment(B(L"SYS"), m_frame.ContainerInterface(), &result), result));
    EXPECT_EQ(VARIANT_FALSE, Call(m_dtm->InitNew(B(DeviceTypeDocument(L"Other Device")), &result), result));
    // The refusal leaves the state and the data set untouched, and that is what lets the second
    // InitNew below succeed with the right device type.
    EXPECT_EQ(DtmState::NewEnabled, State());
    EXPECT_EQ(0u, m_device->CountOf(L"InitializeDataSet"));
    const auto errors = m_frame.Container().Log().CallsOf(L"IDtmEvents::OnErrorMessage");
    ASSERT_EQ(1u, errors.size());
    // The frame gets the short message for the user, while the log also names the device type that
    // was refused.
    EXPECT_EQ(L"Device type not supported", errors[0].args[1]);
    EXPECT_NE(std::string::npos, log.Text().find("Device type was not accepted!")) << log.Text();
    EXPECT_NE(std::string::npos, log.Text().find("Other Device"));

    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->InitNew(B(DeviceTypeDocument()), &result), result));
    EXPECT_EQ(DtmState::Running, State());
}

TEST_F(FdtLifeCycle, StoredDtmGoesFromLoadStraightToRunning)
{
    // The first DTM only serves to produce a stored data set, which a second one loads below.
    MakeConfigured();
    CComPtr<IStream> stream = MemoryStream();
    ASSERT_EQ(S_OK, As<IPersistStreamInit>()->Save(stream, TRUE));
    // Saving leaves the stream position behind the written data; without going back, Load would
    // start reading at the end.
    Rewind(stream);

    Create();
    ASSERT_EQ(S_OK, As<IPersistStreamInit>()->Load(stream));
    EXPECT_EQ(DtmState::ExistingCreated, State());
    VARIANT_BOOL result = VARIANT_FALSE;
    // The same call leads a new DTM to NewEnabled. Here the device type came with the stream, so
    // the DTM passes on to Running without a document.
    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->Environment(B(L"SYS"), m_frame.ContainerInterface(), &result), result));
    EXPECT_EQ(DtmState::Running, State());
    EXPECT_EQ(testdtm::kDeviceName, Text(m_device->GetDeviceType()->GetVerInfo_Name()));
    // A stored DTM brings its device type: InitNew is not for it.
    EXPECT_EQ(VARIANT_FALSE, Call(m_dtm->InitNew(B(DeviceTypeDocument()), &result), result));
    EXPECT_EQ(DtmState::Running, State());
}

// One document for Environment2 and what has to come of it. In the refused cases fdtVersion is 0
// and is not compared.
struct FrameVersionCase {
    const wchar_t* document;
    VARIANT_BOOL result;
    unsigned long fdtVersion;  // when accepted
    const char* logged;        // a part of the log, or null
};

class Environment2Versions : public FdtLifeCycle, public ::testing::WithParamInterface<FrameVersionCase> {};

TEST_P(Environment2Versions, SelectTheFdtVersionOrRefuse)
{
    const FrameVersionCase& c = GetParam();
    Create();
    ASSERT_EQ(S_OK, As<IPersistStreamInit>()->InitNew());
    LogCapture log;
    CComPtr<IDtm2> dtm2 = As<IDtm2>();
    ASSERT_TRUE(dtm2);
    VARIANT_BOOL result = VARIANT_FALSE;
    // A refused version is no COM error: the call returns S_OK, and only the result tells the
    // frame about the refusal.
    EXPECT_EQ(S_OK, dtm2->Environment2(B(L"SYS2"), m_frame.ContainerInterface(), B(c.document), &result));
    EXPECT_EQ(c.result, result);
    if (c.result == VARIANT_TRUE) {
        EXPECT_EQ(c.fdtVersion, m_device->GetFdtVersion());
        EXPECT_EQ(DtmState::NewEnabled, State());
        EXPECT_EQ(L"SYS2", Text(m_device->GetSystemTag()));
    } else {
        // Nothing is taken over from a frame the DTM cannot talk to.
        EXPECT_EQ(DtmState::NewCreated, State());
        EXPECT_EQ(L"", Text(m_device->GetSystemTag()));
    }
    // Null means that the case makes no claim about the log, not that the log has to be empty.
    if (c.logged) {
        EXPECT_NE(std::string::npos, log.Text().find(c.logged)) << log.Text();
    }
}

// Without a readable document the version is 1.2.1. The last cases show how the parts count one by
// one: a missing or unreadable release leaves it at 1, giving 1.2.1, while release 0 followed by a
// missing build has already been taken, giving 1.2. A version that can be read but is not
// supported, such as 2.2.1 or 1.2.2, is refused instead.
INSTANTIATE_TEST_SUITE_P(
    FrameVersions, Environment2Versions,
    ::testing::Values(
        FrameVersionCase{L"", VARIANT_TRUE, FdtVersion::Fdt_1_2_1, nullptr},
        FrameVersionCase{L"<FDT><FdtVersion major='1' minor='2' release='0' build='3'/></FDT>", VARIANT_TRUE,
                         FdtVersion::Fdt_1_2, nullptr},
        FrameVersionCase{L"<FDT><FdtVersion major='1' minor='2' release='1' build='0'/></FDT>", VARIANT_TRUE,
                         FdtVersion::Fdt_1_2_1, nullptr},
        FrameVersionCase{L"<FDT><FdtVersion major='2' minor='2' release='1' build='0'/></FDT>", VARIANT_FALSE, 0,
                         "Unsupported FDT version"},
        FrameVersionCase{L"<FDT><FdtVersion major='1' minor='2' release='2' build='0'/></FDT>", VARIANT_FALSE, 0,
                         "Unsupported FDT version"},
        // What cannot be read keeps the numbers read so far.
        FrameVersionCase{L"not a version", VARIANT_TRUE, FdtVersion::Fdt_1_2_1, "Level: 1"},
        FrameVersionCase{L"<FDT><FdtVersion major='1' minor='2' build='0'/></FDT>", VARIANT_TRUE,
                         FdtVersion::Fdt_1_2_1, "COM exception"},
        FrameVersionCase{L"<FDT><FdtVersion major='1' minor='2' release='x' build='0'/></FDT>", VARIANT_TRUE,
                         FdtVersion::Fdt_1_2_1, "COM exception"},
        FrameVersionCase{L"<FDT><FdtVersion major='1' minor='2' release='0'/></FDT>", VARIANT_TRUE,
                         FdtVersion::Fdt_1_2, "COM exception"}));

// Makes no Config call of its own: MakeConfigured has already brought the DTM to Configured, and
// the user level is read back through GetDTMInfo.
TEST_F(FdtLifeCycle, ConfigTakesTheUserInformation)
{
    MakeConfigured();
    EXPECT_EQ(DtmState::Configured, State());
    CComPtr<IDTMBaseServices> services = As<IDTMBaseServices>();
    OutText info;
    ASSERT_EQ(S_OK, services->GetDTMInfo(&info));
    EXPECT_NE(std::wstring::npos, info.Str().find(L"userLevel=\"planningEngineer\"")) << info.Str();
}

// A user information document whose root has an undeclared prefix has no namespace that a
// schema checks; a document type before it, with a quote in a comment, does not hide that.
TEST_F(FdtLifeCycle, ConfigRefusesAnUndeclaredPrefixBehindADocumentType)
{
    MakeConfigured();
    const wchar_t* const refused[] = {
        L"<!DOCTYPE FDT [<!-- ' --> <!ENTITY e 'v'>]><u:FDT xmlns='x-schema:FDTUserInformationSchema.xml'>"
        L"<UserInformation userName='Ann' userLevel='observer'/><UserInformation userName='Bo' "
        L"userLevel='observer'/></u:FDT>",
        L"<u:FDT xmlns='x-schema:FDTUserInformationSchema.xml'><UserInformation userName='Ann' "
        L"userLevel='observer'/><UserInformation userName='Bo' userLevel='observer'/></u:FDT>",
    };
    for (const wchar_t* document : refused) {
        // Preset to the opposite of what is expected, so VARIANT_FALSE has to be written by the
        // call itself.
        VARIANT_BOOL result = VARIANT_TRUE;
        EXPECT_EQ(VARIANT_FALSE, Call(m_dtm->Config(B(document), &result), result)) << testsupport::Narrow(document);
    }
    CComPtr<IDTMBaseServices> services = As<IDTMBaseServices>();
    OutText info;
    ASSERT_EQ(S_OK, services->GetDTMInfo(&info));
    // Both refused documents name the level observer. Finding planningEngineer shows that nothing
    // of them replaced the user information already there.
    EXPECT_NE(std::wstring::npos, info.Str().find(L"userLevel=\"planningEngineer\"")) << info.Str();
}

// The two ways a device can turn down the channel: refuse enters the step in the script's list of
// refusals, fail in its list of failures. Both have to end alike for the frame.
struct SetCommunicationCase {
    const char* name;
    bool refuse;
    bool fail;
};

TEST_F(FdtLifeCycle, SetCommunicationRefusedOrFailedByTheDeviceDropsTheChannel)
{
    const SetCommunicationCase cases[] = {{"refused", true, false}, {"failed", false, true}};
    for (const SetCommunicationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew in the loop, so the refusal of the first case does not carry over into the
        // second.
        Script script = FunctionScript();
        if (c.refuse)
            script.refuse.insert(L"OnSetCommunication");
        if (c.fail)
            script.fail.insert(L"OnSetCommunication");
        // Each case gets a configured DTM of its own, which is why the count of OnSetCommunication
        // below is 1 both times.
        MakeConfigured(script);
        VARIANT_BOOL result = VARIANT_TRUE;
        EXPECT_EQ(VARIANT_FALSE, Call(m_dtm->SetCommunication(FrameChannel::Create(), &result), result));
        EXPECT_EQ(DtmState::Configured, State());
        // The device was asked once and said no, so the base must not keep the channel. State and
        // channel go together: Configured means none is held.
        EXPECT_FALSE(m_device->GetFdtCommunication());
        EXPECT_EQ(1u, m_device->CountOf(L"OnSetCommunication"));
    }
}

TEST_F(FdtLifeCycle, PrepareToReleaseCommunicationLeavesTheSignalToADeviceThatSendsItItself)
{
    Script script = FunctionScript();
    // With this set, the device takes over telling the frame that the communication may be
    // released, and the base stays silent although the call succeeds.
    script.signalsItself = true;
    MakeConfigured(script);
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(VARIANT_TRUE, Call(m_dtm->SetCommunication(FrameChannel::Create(), &result), result));
    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->PrepareToReleaseCommunication(&result), result));
    EXPECT_EQ(0u, FrameCalls(L"IDtmEvents::OnPreparedToReleaseCommunication"));

    // The script is changed on the living device, so the same DTM accepts the first request and
    // refuses the second.
    m_device->GetScript().refuse.insert(L"OnPrepareToReleaseCommunication");
    EXPECT_EQ(VARIANT_FALSE, Call(m_dtm->PrepareToReleaseCommunication(&result), result));
    m_device->GetScript().refuse.insert(L"OnReleaseCommunication");
    EXPECT_EQ(VARIANT_FALSE, Call(m_dtm->ReleaseCommunication(&result), result));
    // After a refused release the communication still counts as set, so the frame may try again
    // later.
    EXPECT_EQ(DtmState::CommunicationSet, State());
}

TEST_F(FdtLifeCycle, BusyDtmRefusesToReleaseOrDelete)
{
    MakeConfigured();
    // The flag makes the DTM busy. Both requests are then refused before the device is asked,
    // which the two counts of 0 below show.
    m_device->SetFlag(true);
    LogCapture log;
    VARIANT_BOOL result = VARIANT_TRUE;
    EXPECT_EQ(VARIANT_FALSE, Call(m_dtm->PrepareToDelete(&result), result));
    EXPECT_EQ(VARIANT_FALSE, Call(m_dtm->PrepareToRelease(&result), result));
    EXPECT_EQ(2u, LogCapture::Count(log.Text(), "DTM is busy"));
    EXPECT_EQ(0u, m_device->CountOf(L"OnPrepareToDelete"));
    EXPECT_EQ(0u, m_device->CountOf(L"OnPrepareToRelease"));
    // Taken back so that the DTM is no longer busy when the fixture cleans up.
    m_device->SetFlag(false);
}

TEST_F(FdtLifeCycle, PrepareToDeleteWaitsUntilNoViewIsOpen)
{
    MakeConfigured();
    frame::CRecordingControl* control = nullptr;
    CComPtr<IDtmActiveXControl> view = frame::CRecordingControl::Create(testdtm::kViewProgId, false, &control);
    VARIANT_BOOL result = VARIANT_FALSE;
    // Init hands the DTM to the view, and from then on the view counts as open at the DTM.
    ASSERT_EQ(S_OK, view->Init(B(L"{view-1}"), B(FunctionCall(testdtm::kViewFunction)), m_dtm, &result));
    ASSERT_EQ(VARIANT_TRUE, result);

    LogCapture log;
    EXPECT_EQ(VARIANT_FALSE, Call(m_dtm->PrepareToDelete(&result), result));
    // A refused deletion leaves the state as it was, so the request can be repeated once the view
    // is gone.
    EXPECT_EQ(DtmState::Configured, State());
    EXPECT_NE(std::string::npos, log.Text().find("DTM has open view(s)")) << log.Text();

    // The view's own PrepareToRelease ends its hold on the DTM; the same request that failed above
    // now succeeds.
    ASSERT_EQ(S_OK, view->PrepareToRelease(&result));
    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->PrepareToDelete(&result), result));
    EXPECT_EQ(DtmState::Destroyed, State());
    // A deleted DTM's data set is not offered for saving, dirty as it is.
    EXPECT_EQ(S_OK, As<IPersistStreamInit>()->IsDirty());
    // Destroyed is not the end: the DTM still has to be released, and the frame is still told
    // about it by an event.
    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->PrepareToRelease(&result), result));
    EXPECT_EQ(0u, FrameCalls(L"IFdtContainer::SaveRequest"));
    EXPECT_TRUE(PumpUntilFrameCall(L"IDtmEvents::OnPreparedToRelease"));
}

TEST_F(FdtLifeCycle, PrepareToReleaseClosesTheControlsAndOffersADirtyConfiguredDataSet)
{
    MakeConfigured();
    // The view stays open on purpose. Where PrepareToDelete refuses because of an open view,
    // PrepareToRelease goes on and asks the frame to close it.
    CComPtr<IDtmActiveXControl> view = frame::CRecordingControl::Create(testdtm::kViewProgId, false);
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(S_OK, view->Init(B(L"{view-2}"), B(FunctionCall(testdtm::kViewFunction)), m_dtm, &result));
    // S_OK means dirty and S_FALSE unchanged, after the convention of IPersistStreamInit. The
    // request to save expected below depends on it.
    ASSERT_EQ(S_OK, As<IPersistStreamInit>()->IsDirty());

    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->PrepareToRelease(&result), result));
    EXPECT_EQ(DtmState::Zombie, State());
    // The control's own unlock on its way out may ask once more.
    EXPECT_LE(1u, FrameCalls(L"IFdtContainer::SaveRequest"));
    const auto closes = m_frame.Container().Log().CallsOf(L"IFdtActiveX::CloseActiveXControlRequest");
    ASSERT_EQ(1u, closes.size());
    // The frame is asked to close the control by the same identifier that the view got in Init.
    EXPECT_EQ(L"{view-2}", closes[0].args[0]);
    EXPECT_TRUE(PumpUntilFrameCall(L"IDtmEvents::OnPreparedToRelease"));
}

// The DTM has its frame but no device type yet, so it is released from NewEnabled. Unlike the
// configured one above, it does not ask the frame to save.
TEST_F(FdtLifeCycle, ANewDtmIsReleasedWithoutSaving)
{
    Create();
    ASSERT_EQ(S_OK, As<IPersistStreamInit>()->InitNew());
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(VARIANT_TRUE, Call(m_dtm->Environment(B(L"SYS"), m_frame.ContainerInterface(), &result), result));
    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->PrepareToRelease(&result), result));
    EXPECT_EQ(0u, FrameCalls(L"IFdtContainer::SaveRequest"));
    EXPECT_TRUE(PumpUntilFrameCall(L"IDtmEvents::OnPreparedToRelease"));
}

TEST_F(FdtLifeCycle, SetLanguageReloadsOnlyForAnotherLanguage)
{
    MakeConfigured();
    // Taken as a base line, because configuring the DTM may already have loaded a language.
    const size_t loaded = m_device->CountOf(L"OnLanguageChanged");
    VARIANT_BOOL result = VARIANT_FALSE;
    // 1033 is US English and already in use, so the call succeeds without loading anything or
    // telling the frame.
    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->SetLanguage(1033, &result), result));
    EXPECT_EQ(loaded, m_device->CountOf(L"OnLanguageChanged"));
    EXPECT_EQ(0u, FrameCalls(L"IDtmEvents::OnFunctionChanged"));

    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->SetLanguage(1031, &result), result));
    EXPECT_EQ(loaded + 1, m_device->CountOf(L"OnLanguageChanged"));
    EXPECT_EQ(L"1031", Text(m_device->GetLanguage()));
    // Another language, 1031 for German, changes the texts the frame has read, so it is told once
    // that the functions changed.
    EXPECT_EQ(1u, FrameCalls(L"IDtmEvents::OnFunctionChanged"));
}

TEST_F(FdtLifeCycle, GetFunctionsAnswersTheRegistrysDocument)
{
    MakeConfigured();
    OutText functions;
    ASSERT_EQ(S_OK, m_dtm->GetFunctions(B(OperationPhaseDocument()), &functions));
    EXPECT_NE(std::wstring::npos, functions.Str().find(L"OnlineParameterization")) << functions.Str();
    EXPECT_NE(std::wstring::npos, functions.Str().find(L"functionId=\"10\"")) << functions.Str();
    // A null pointer for the answer is reported as E_POINTER, as the other calls with an output
    // do.
    EXPECT_EQ(E_POINTER, m_dtm->GetFunctions(B(OperationPhaseDocument()), nullptr));
}

TEST_F(FdtLifeCycle, InvokeFunctionRequestRunsCommandsAndRefusesUserInterfaces)
{
    MakeConfigured();
    // A frame reads the functions before it invokes one; the registry offers what it announced.
    OutText functions;
    ASSERT_EQ(S_OK, m_dtm->GetFunctions(B(OperationPhaseDocument()), &functions));
    VARIANT_BOOL result = VARIANT_FALSE;
    EXPECT_EQ(VARIANT_TRUE,
              Call(m_dtm->InvokeFunctionRequest(B(L"{run-1}"), B(FunctionCall(testdtm::kCommandFunction)), &result),
                   result));
    EXPECT_EQ(1u, m_device->CountOf(L"OnExecuteFunction"));
    // Looked up without pumping messages: the command has run and its end has been reported by the
    // time InvokeFunctionRequest returns. The event carries the identifier given to the call, by
    // which a frame can match the two.
    const auto finished = m_frame.Container().Log().CallsOf(L"IDtmEvents::OnInvokedFunctionFinished");
    ASSERT_EQ(1u, finished.size());
    EXPECT_EQ(L"{run-1}", finished[0].args[0]);

    LogCapture log;
    // A user interface is opened through a control, as the view tests above do, and not by this
    // call, so it is refused and the reason logged.
    EXPECT_EQ(VARIANT_FALSE,
              Call(m_dtm->InvokeFunctionRequest(B(L"{run-2}"), B(FunctionCall(testdtm::kViewFunction)), &result),
                   result));
    EXPECT_NE(std::string::npos, log.Text().find("(is user interface!)")) << log.Text();
}

TEST_F(FdtLifeCycle, PrivateDialogEnabledAndSystemGuiLabelAreTakenOver)
{
    MakeConfigured();
    VARIANT_BOOL result = VARIANT_FALSE;
    EXPECT_EQ(VARIANT_TRUE, Call(m_dtm->PrivateDialogEnabled(VARIANT_TRUE, &result), result));
    EXPECT_TRUE(m_device->IsPrivateDialogEnabled());
    EXPECT_EQ(VARIANT_TRUE, Call(As<IDtm2>()->SetSystemGuiLabel(B(L"Valve 7"), &result), result));
    EXPECT_EQ(L"Valve 7", Text(m_device->GetSystemGuiLabel()));
}

TEST_F(FdtLifeCycle, SystemGuiLabelIsRefusedBeforeTheFrameIsKnown)
{
    // Neither InitNew nor Environment has been called, so the DTM is still in its first state,
    // which the log calls Up.
    Create();
    LogCapture log;
    VARIANT_BOOL result = VARIANT_TRUE;
    EXPECT_EQ(VARIANT_FALSE, Call(As<IDtm2>()->SetSystemGuiLabel(B(L"Valve 7"), &result), result));
    EXPECT_NE(std::string::npos, log.Text().find("IDtm2::SetSystemGuiLabel [State:Up]")) << log.Text();
}

TEST_F(FdtLifeCycle, AFrameWithoutSchemaFolderKeepsTheStateButTheSystemTag)
{
    // Set before the DTM exists, so Environment already meets a frame that answers with an empty
    // schema path.
    m_frame.Container().Answers().schemaPath = L"";
    Create();
    ASSERT_EQ(S_OK, As<IPersistStreamInit>()->InitNew());
    LogCapture log;
    VARIANT_BOOL result = VARIANT_TRUE;
    EXPECT_EQ(VARIANT_FALSE, Call(m_dtm->Environment(B(L"SYS-NOSCHEMA"), m_frame.ContainerInterface(), &result), result));
    EXPECT_EQ(DtmState::NewCreated, State());
    // The tag has been taken over although the call fails and the state stays NewCreated. A frame
    // refused for its version in Environment2 leaves no tag behind.
    EXPECT_EQ(L"SYS-NOSCHEMA", Text(m_device->GetSystemTag()));
    EXPECT_NE(std::string::npos, log.Text().find("Level: 1")) << log.Text();
}

TEST_F(FdtLifeCycle, CallsAfterTheReleaseAreRefusedWithTheirFailureValues)
{
    MakeConfigured();
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(VARIANT_TRUE, Call(m_dtm->PrepareToRelease(&result), result));
    // The checks below start only after the frame has been told, so they meet a DTM whose release
    // is complete.
    ASSERT_TRUE(PumpUntilFrameCall(L"IDtmEvents::OnPreparedToRelease"));

    CComPtr<IPersistStreamInit> persist = As<IPersistStreamInit>();
    EXPECT_EQ(E_FAIL, persist->InitNew());
    EXPECT_EQ(E_FAIL, persist->Save(MemoryStream(), TRUE));
    // S_FALSE reports an unchanged data set, so a late question does not lead a frame to save.
    EXPECT_EQ(S_FALSE, persist->IsDirty());
    ULARGE_INTEGER size = {};
    // Preset so that the 0 below shows the size being written even though the call fails.
    size.QuadPart = 99;
    EXPECT_EQ(E_FAIL, persist->GetSizeMax(&size));
    EXPECT_EQ(0u, size.QuadPart);
    OutText text;
    // The calls that answer with a document return S_OK and an empty text here, not an error; a
    // caller has to check the text.
    EXPECT_EQ(S_OK, As<IDtmParameter>()->GetParameters(B(L"/"), &text));
    EXPECT_EQ(L"", text.Str());
    EXPECT_EQ(S_OK, m_dtm->GetFunctions(B(OperationPhaseDocument()), &text));
    EXPECT_EQ(L"", text.Str());
    result = VARIANT_TRUE;
    EXPECT_EQ(VARIANT_FALSE, Call(m_dtm->SetLanguage(1031, &result), result));
    EXPECT_EQ(S_OK, As<IFdtEvents>()->OnLockDataSet(B(L"SYS"), B(L"Ann")));
    CComPtr<IDTMBaseServices> services = As<IDTMBaseServices>();
    // The one text answer here that comes with an error code, and it still fills in an empty
    // DTMInfo element, so the caller gets a document it can parse.
    EXPECT_EQ(static_cast<HRESULT>(0x80040210), services->GetDTMInfo(&text));
    EXPECT_EQ(L"<DTMInfo/>", text.Str());
    // Set to true again so that the false after LockDataSet has to come from that call.
    result = VARIANT_TRUE;
    EXPECT_EQ(S_OK, services->LockDataSet(&result));
    EXPECT_EQ(VARIANT_FALSE, result);
    EXPECT_EQ(S_OK, services->CloseRequest(B(L"{late}")));
}

TEST_F(FdtLifeCycle, NullResultPointersAreRefusedBeforeAnyWork)
{
    MakeConfigured();
    EXPECT_EQ(E_POINTER, m_dtm->Config(B(UserInformation(L"operator")), nullptr));
    EXPECT_EQ(E_POINTER, m_dtm->SetCommunication(FrameChannel::Create(), nullptr));
    EXPECT_EQ(E_POINTER, m_dtm->PrepareToDelete(nullptr));
    // Working calls would have led to CommunicationSet or Destroyed. The unchanged state shows
    // that the pointer is checked before anything else happens.
    EXPECT_EQ(DtmState::Configured, State());
}

} // namespace
