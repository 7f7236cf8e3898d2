// The persisted data set, the parameter and information documents, the ActiveX information and
// the frame's events, as the frame reaches them on the DTM object.
#include "DTMBaseTestSupport.h"
#include "tests/support/StreamTestSupport.h"

#include "dtmbase/DeviceType.h"
#include "foundation/XMLLoader.h"

#include <fstream>
#include <sstream>

namespace {

using namespace dtmbasetest;
using testdtm::Script;

using streamtest::AppendDword;
using streamtest::AppendString;
using streamtest::Bytes;

// A data set as older releases of the DTM wrote it (version 0: before the tagged header).
CComPtr<IStream> OlderStream(int version, const std::wstring& deviceName)
{
    // The device type text comes from CDeviceType's own WriteToXML, so the stream holds the text
    // in the form that class writes and not the raw test document.
    CDeviceType deviceType(B(DeviceTypeDocument()), nullptr);
    Bytes bytes;
    // Version 0 starts directly with the device type text. Versions 1 to 3 put an identifying GUID
    // text, the version number and a DWORD of 1 in front of it.
    if (version > 0) {
        AppendString(bytes, L"786733B6-1A38-4008-8279-35199C31106C");
        AppendDword(bytes, static_cast<DWORD>(version));
        AppendDword(bytes, 1);
    }
    AppendString(bytes, Text(deviceType.WriteToXML()));
    // The later fields go between the device type and the name, and the name is last in each
    // version. Version 1 adds nothing here, version 2 adds the DWORD 1, and version 3 adds 1 and
    // then 0. The conditions are >= because each layout keeps the fields of the one before it.
    if (version >= 2)
        AppendDword(bytes, 1);
    if (version >= 3)
        AppendDword(bytes, 0);
    AppendString(bytes, deviceName);
    CComPtr<IStream> stream = MemoryStream();
    ULONG written = 0;
    stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    // Writing leaves the position behind the last byte. Without the rewind a Load would start at
    // the end and find nothing to read.
    Rewind(stream);
    return stream;
}

// Both helpers reach the DTM through As, so a test has to create one first. They check with
// EXPECT, so a failed call is recorded and the test still goes on with whatever text or answer it
// got.
class DtmPersistence : public DtmFixture {
public:
    // The DTM's own parameter document with a part inserted into its DtmDevice element.
    std::wstring ParametersWith(const std::wstring& insideDtmDevice)
    {
        OutText own;
        EXPECT_EQ(S_OK, As<IDtmParameter>()->GetParameters(B(L"/"), &own));
        std::wstring text = own.Str();
        // The part goes in front of the first closing tag, so it becomes the last content of the
        // element and what the DTM wrote there stays before it.
        const size_t end = text.find(L"</DtmDevice>");
        if (end != std::wstring::npos) {
            text.insert(end, insideDtmDevice);
            return text;
        }
        // An empty DtmDevice is written as one tag.
        const size_t start = text.find(L"<DtmDevice");
        // A missing start tag is passed on as npos, so the one check below reports both cases and
        // the text comes back unchanged. Otherwise the two characters "/>" are replaced:
        // <DtmDevice a="1"/> with the part X becomes <DtmDevice a="1">X</DtmDevice>.
        const size_t close = start == std::wstring::npos ? start : text.find(L"/>", start);
        EXPECT_NE(std::wstring::npos, close) << text;
        if (close != std::wstring::npos)
            text.replace(close, 2, L">" + insideDtmDevice + L"</DtmDevice>");
        return text;
    }
    VARIANT_BOOL SetParameters(const std::wstring& document)
    {
        // Starts as VARIANT_TRUE, so a test that expects VARIANT_FALSE passes only if the call
        // really writes its answer.
        VARIANT_BOOL accepted = VARIANT_TRUE;
        EXPECT_EQ(S_OK, As<IDtmParameter>()->SetParameters(B(L"/"), B(document), &accepted));
        return accepted;
    }
};

// --- IPersistStreamInit ---

TEST_F(DtmPersistence, SaveAndLoadCarryTheDataSetAcrossInstances)
{
    // A freshly configured DTM already counts as changed. IsDirty answers S_OK for changed and
    // S_FALSE for unchanged, and both are success codes, so the tests compare with the exact
    // value.
    MakeConfigured();
    CComPtr<IPersistStreamInit> persist = As<IPersistStreamInit>();
    EXPECT_EQ(S_OK, persist->IsDirty());
    ULARGE_INTEGER size = {};
    // The 7 is a marker: GetSizeMax has to write the whole 64-bit value, and an untouched high
    // half would show up in the check below.
    size.HighPart = 7;
    ASSERT_EQ(S_OK, persist->GetSizeMax(&size));
    EXPECT_EQ(0u, size.HighPart);

    CComPtr<IStream> stream = MemoryStream();
    ASSERT_EQ(S_OK, persist->Save(stream, TRUE));
    EXPECT_EQ(S_FALSE, persist->IsDirty());
    STATSTG stat = {};
    ASSERT_EQ(S_OK, stream->Stat(&stat, STATFLAG_NONAME));
    // The size asked for before the save has to equal the bytes the stream holds afterwards, so
    // GetSizeMax is held to the exact size here and not merely to an upper limit.
    EXPECT_EQ(size.LowPart, stat.cbSize.LowPart);

    Rewind(stream);
    // A second DTM takes the place of the one that saved. It is never configured, and the state
    // ExistingCreated shows that it was filled by Load.
    Create();
    ASSERT_EQ(S_OK, As<IPersistStreamInit>()->Load(stream));
    EXPECT_EQ(DtmState::ExistingCreated, State());
    EXPECT_EQ(testdtm::kDeviceName, Text(m_device->DeviceName().GetValue()));
    EXPECT_EQ(testdtm::kDeviceName, Text(m_device->GetDeviceType()->GetVerInfo_Name()));
}

TEST_F(DtmPersistence, SaveWithoutClearingKeepsTheDataSetDirty)
{
    MakeConfigured();
    // With FALSE the save is only a copy: the bytes are written, but the data set still counts as
    // changed, so a later real save is not left out.
    ASSERT_EQ(S_OK, As<IPersistStreamInit>()->Save(MemoryStream(), FALSE));
    EXPECT_EQ(S_OK, As<IPersistStreamInit>()->IsDirty());
}

TEST_F(DtmPersistence, OlderDataSetsAreStillRead)
{
    // Runs through the four layouts that OlderStream can write. A DTM is created in each round, so
    // a name read from the previous version cannot satisfy the checks. The stored name differs
    // from the device type's name, which shows that the two fields are not mixed up.
    for (int version = 0; version <= 3; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        Create();
        ASSERT_EQ(S_OK, As<IPersistStreamInit>()->Load(OlderStream(version, L"stored name")));
        EXPECT_EQ(DtmState::ExistingCreated, State());
        EXPECT_EQ(L"stored name", Text(m_device->DeviceName().GetValue()));
        EXPECT_EQ(testdtm::kDeviceName, Text(m_device->GetDeviceType()->GetVerInfo_Name()));
    }
}

TEST_F(DtmPersistence, UnreadableStreamsAndRefusedStatesFailTheLoad)
{
    Create();
    CComPtr<IStream> garbage = MemoryStream();
    // Three bytes are too few even for one DWORD, so no layout can be read from them. The failed
    // load has to leave the DTM in the state Up and must not move it on to ExistingCreated.
    const BYTE junk[] = {1, 2, 3};
    garbage->Write(junk, sizeof junk, nullptr);
    Rewind(garbage);
    EXPECT_EQ(E_FAIL, As<IPersistStreamInit>()->Load(garbage));
    EXPECT_EQ(DtmState::Up, State());

    // A zombie without a device type may not be filled again.
    m_device->SetState(DtmState::Zombie, true, _bstr_t(L""));
    LogCapture log;
    // OlderDataSetsAreStillRead loads a stream of this layout with success, so the failure here
    // comes from the state and not from the data. The log text confirms that reason.
    EXPECT_EQ(E_FAIL, As<IPersistStreamInit>()->Load(OlderStream(3, L"n")));
    EXPECT_NE(std::string::npos, log.Text().find("Reload in state Zombie not allowed!")) << log.Text();
}

TEST_F(DtmPersistence, ClassIdComesFromTheDevice)
{
    Create();
    // Starts as GUID_NULL, so a call that answers S_OK without writing the id would fail the
    // comparison.
    CLSID id = GUID_NULL;
    EXPECT_EQ(S_OK, As<IPersistStreamInit>()->GetClassID(&id));
    EXPECT_TRUE(IsEqualGUID(IID_IDtm, id));
    EXPECT_EQ(E_POINTER, As<IPersistStreamInit>()->GetClassID(nullptr));
    EXPECT_EQ(E_POINTER, As<IPersistStreamInit>()->GetSizeMax(nullptr));
}

// --- IDtmParameter ---

TEST_F(DtmPersistence, GetParametersAnswersTheWholeDocumentForAnyPath)
{
    MakeConfigured();
    OutText all, part;
    ASSERT_EQ(S_OK, As<IDtmParameter>()->GetParameters(B(L"/"), &all));
    ASSERT_EQ(S_OK, As<IDtmParameter>()->GetParameters(B(L"//BusInformation"), &part));
    // Finding the schema name first keeps the comparison below from passing on two empty texts.
    EXPECT_NE(std::wstring::npos, all.Str().find(L"x-schema:DTMParameterSchema.xml")) << all.Str();
    EXPECT_EQ(all.Str(), part.Str());
    EXPECT_EQ(E_POINTER, As<IDtmParameter>()->GetParameters(B(L"/"), nullptr));
}

// One round of SetParametersTakesOnlyWhatTheDeviceAccepts. refuseHook names the hook to script,
// and hookFails decides whether it fails or only refuses; with a null refuseHook nothing is
// scripted. A null frameError demands that no error message reaches the frame, while a null logged
// merely leaves the log unchecked.
struct SetParametersCase {
    const char* name;
    const wchar_t* userLevel;
    const wchar_t* refuseHook;  // or failHook
    bool hookFails;
    const wchar_t* exported;    // inserted into DtmDevice
    bool otherNamespace;
    bool heldByFrame;
    VARIANT_BOOL accepted;
    bool hookCalled;
    const wchar_t* frameError;  // a part of the frame's error message, or null
    const char* logged;         // a part of the log, or null
};

// Only the first row is accepted. The second and third get as far as SetBusInformation and are
// turned down there, while the last three have to be stopped before the device is asked.
const SetParametersCase SetParametersCases[] = {
    {"accepted", L"planningEngineer", nullptr, false, L"", false, false, VARIANT_TRUE, true, nullptr, nullptr},
    // A refusal of the device is no acceptance.
    {"refused by the device", L"planningEngineer", L"SetBusInformation", false, L"", false, false, VARIANT_FALSE, true,
     nullptr, nullptr},
    {"failed in the device", L"planningEngineer", L"SetBusInformation", true, L"", false, false, VARIANT_FALSE, true,
     L"New parameter document is not accepted by user: \r\n", "scripted"},
    {"observer", L"observer", nullptr, false, L"", false, false, VARIANT_FALSE, false, nullptr,
     "SetParameters not accepted. (User level = observer)"},
    {"other namespace", L"maintenance", nullptr, false, L"", true, false, VARIANT_FALSE, false,
     L"New parameter document is not valid: \r\nInvalid XML format", "Invalid XML format"},
    {"held by the frame", L"maintenance", nullptr, false, L"", false, true, VARIANT_FALSE, false, nullptr, nullptr},
};

TEST_F(DtmPersistence, SetParametersTakesOnlyWhatTheDeviceAccepts)
{
    for (const SetParametersCase& c : SetParametersCases) {
        SCOPED_TRACE(c.name);
        Script script = FunctionScript();
        // A failing hook and a refusing hook both end in VARIANT_FALSE, but only the failure is
        // reported to the frame and logged. They are therefore scripted through separate sets.
        if (c.refuseHook && c.hookFails)
            script.fail.insert(c.refuseHook);
        else if (c.refuseHook)
            script.refuse.insert(c.refuseHook);
        MakeConfigured(script);
        // The user as the frame configures it.
        m_device->SetState(DtmState::Running, true, _bstr_t(L""));
        VARIANT_BOOL result = VARIANT_FALSE;
        // The answer is asserted because the observer row rests on it: if the user information
        // were not taken, a refusal would not prove that the user level was the reason.
        ASSERT_EQ(S_OK, m_dtm->Config(B(UserInformation(c.userLevel)), &result));
        ASSERT_EQ(VARIANT_TRUE, result);
        // Configuring leaves the data set changed. Saving with clearing makes it unchanged, so
        // that IsDirty at the end of the round speaks for SetParameters alone.
        ASSERT_EQ(S_OK, As<IPersistStreamInit>()->Save(MemoryStream(), TRUE));
        std::wstring document = ParametersWith(c.exported);
        if (c.otherNamespace) {
            const size_t at = document.find(L"x-schema:DTMParameterSchema.xml");
            ASSERT_NE(std::wstring::npos, at);
            // 31 is the length of "x-schema:DTMParameterSchema.xml": 9 characters for the prefix,
            // 18 for the name and 4 for the extension. The two lengths have to stay equal if the
            // searched text changes.
            document.replace(at, 31, L"urn:example:other-parameters");
        }
        if (c.heldByFrame) {
            ASSERT_EQ(S_OK, As<IFdtEvents>()->OnLockDataSet(B(L"SYS"), B(L"Ann")));
        }
        // Clearing comes after the set-up, so calls and messages caused by it do not enter the
        // counts below. The log capture starts here for the same reason.
        m_frame.Container().Log().Clear();
        LogCapture log;

        EXPECT_EQ(c.accepted, SetParameters(document));

        // The device's own count is not cleared above. The expected 1 or 0 therefore also requires
        // that the set-up does not call SetBusInformation and that each round starts with a fresh
        // count.
        EXPECT_EQ(c.hookCalled ? 1u : 0u, m_device->CountOf(L"SetBusInformation"));
        // A lock taken is always given back.
        EXPECT_EQ(FrameCalls(L"IFdtContainer::LockDataSet"), FrameCalls(L"IFdtContainer::UnlockDataSet"));
        // An accepted document moves the data set state to 1 and marks the data set changed. After
        // a refusal of any kind it has to stay at 0 and unchanged, as the save above left it.
        EXPECT_EQ(c.accepted == VARIANT_TRUE ? 1u : 0u, m_device->GetDataSetState());
        EXPECT_EQ(c.accepted == VARIANT_TRUE ? S_OK : S_FALSE, As<IPersistStreamInit>()->IsDirty());
        const auto errors = m_frame.Container().Log().CallsOf(L"IDtmEvents::OnErrorMessage");
        if (c.frameError) {
            ASSERT_EQ(1u, errors.size());
            // A find result of 0 means that the message begins with the expected text; what
            // follows is left open. An npos or any later position fails.
            EXPECT_EQ(0u, errors[0].args[1].find(c.frameError)) << errors[0].args[1];
        } else {
            EXPECT_EQ(0u, errors.size());
        }
        if (c.logged) {
            EXPECT_NE(std::string::npos, log.Text().find(c.logged)) << log.Text();
        }
    }
}

// The frame's schema folder with the exported variables of the FDT data types, which the
// schemas of the test data leave out.
std::wstring SchemasWithExportedVariables()
{
    // The copy goes to a temporary folder and changes a single file there, so the built schemas
    // that other tests use stay as they are.
    const std::wstring source = testsupport::BuildPath(L"schemas");
    const std::wstring target = testsupport::MakeTempFolder(L"schemas-exported");
    WIN32_FIND_DATAW found = {};
    HANDLE search = FindFirstFileW((source + L"\\*.xml").c_str(), &found);
    // With no schema to copy, the empty folder is returned and no error is raised here.
    if (search == INVALID_HANDLE_VALUE)
        return target;
    do {
        const std::wstring name = found.cFileName;
        // Reading and writing are both binary, so the line ends of the files are copied unchanged
        // and not translated.
        std::ifstream in((source + L"\\" + name).c_str(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        std::string text = content.str();
        if (name == L"FDTDataTypesSchema.xml") {
            // The last closing tag is searched, so the new types land inside the Schema element as
            // its last children. DtmVariables takes any number of DtmVariable elements, each with
            // an optional name, which is the shape the test document below uses. A file without
            // the closing tag would make insert throw out_of_range.
            text.insert(text.rfind("</Schema>"),
                        "<ElementType name=\"DtmVariable\" content=\"empty\" model=\"open\">"
                        "<attribute type=\"name\" required=\"no\"/></ElementType>"
                        "<ElementType name=\"DtmVariables\" content=\"eltOnly\" model=\"open\">"
                        "<element type=\"DtmVariable\" minOccurs=\"0\" maxOccurs=\"*\"/></ElementType>\n");
        }
        std::ofstream out((target + L"\\" + name).c_str(), std::ios::binary);
        out << text;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return target;
}

TEST_F(DtmPersistence, AnExportedVariableTheDtmDoesNotHaveRejectsTheWholeDocument)
{
    // The first schema of a name stays in the process's cache: start a new one with these.
    GetXMLLoader()->SetSchemaCache(nullptr);
    // The folder has to be set before MakeConfigured. If the set-up loaded the plain schemas
    // first, they would stay in the cache under the same names, and the document could fail on its
    // form before the variable's name is looked up.
    m_frame.Container().Answers().schemaPath = SchemasWithExportedVariables();
    MakeConfigured();
    const std::wstring document = ParametersWith(
        L"<ExportedVariables><fdt:DtmVariables><fdt:DtmVariable name='NotHere'/></fdt:DtmVariables></ExportedVariables>");
    m_frame.Container().Log().Clear();
    LogCapture log;
    EXPECT_EQ(VARIANT_FALSE, SetParameters(document));
    // Everything else in the document is the DTM's own, but the one unknown name has to stop it
    // before the device takes over any part.
    EXPECT_EQ(0u, m_device->CountOf(L"SetBusInformation"));
    // The two counts are compared with each other and not with a fixed number: what matters is
    // that no lock stays open, whether or not one was taken before the rejection.
    EXPECT_EQ(FrameCalls(L"IFdtContainer::LockDataSet"), FrameCalls(L"IFdtContainer::UnlockDataSet"));
    const auto errors = m_frame.Container().Log().CallsOf(L"IDtmEvents::OnErrorMessage");
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(L"Error: Unknown exported variable detected in parameters document. Reject!", errors[0].args[1]);
    EXPECT_NE(std::string::npos, log.Text().find("Unknown exported parameter detected in Parameter Document."))
        << log.Text();
    EXPECT_NE(std::string::npos, log.Text().find("Unknown Parameter")) << log.Text();
}

TEST_F(DtmPersistence, AcceptedParametersAreDirtyUntilSavedWithClearing)
{
    MakeConfigured();
    ASSERT_EQ(S_OK, As<IPersistStreamInit>()->Save(MemoryStream(), TRUE));
    ASSERT_EQ(VARIANT_TRUE, SetParameters(ParametersWith(L"")));
    // The tag was part of the document the DTM itself had written, so this shows it travelling out
    // through GetParameters and back into the device's hook.
    EXPECT_EQ(L"TEST_TAG", m_device->LastBusTag());
    EXPECT_EQ(S_OK, As<IPersistStreamInit>()->IsDirty());
    ASSERT_EQ(S_OK, As<IPersistStreamInit>()->Save(MemoryStream(), TRUE));
    EXPECT_EQ(S_FALSE, As<IPersistStreamInit>()->IsDirty());
}

TEST_F(DtmPersistence, ObserverIsRefusedAlsoInAStateThatRefusesParameters)
{
    MakeConfigured();
    m_device->SetState(DtmState::Running, true, _bstr_t(L""));
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(S_OK, m_dtm->Config(B(UserInformation(L"observer")), &result));
    ASSERT_EQ(VARIANT_TRUE, result);
    // From here on two reasons for a refusal hold at once, the observer and the state Up. Running
    // was needed only while the user was configured. The log may name the user level but not the
    // state machine, which fixes the order of the two checks.
    m_device->SetState(DtmState::Up, true, _bstr_t(L""));
    LogCapture log;
    EXPECT_EQ(VARIANT_FALSE, SetParameters(L"<FDT/>"));
    EXPECT_NE(std::string::npos, log.Text().find("SetParameters not accepted. (User level = observer)"));
    EXPECT_EQ(std::string::npos, log.Text().find("Operation rejected by the state machine"));
    EXPECT_EQ(E_POINTER, As<IDtmParameter>()->SetParameters(B(L"/"), B(L"<FDT/>"), nullptr));
}

// --- IDtmInformation, IDtmInformation2 ---

TEST_F(DtmPersistence, InformationIsBuiltOnceAndKept)
{
    MakeConfigured();
    OutText first, second;
    LogCapture log;
    ASSERT_EQ(S_OK, As<IDtmInformation>()->GetInformation(&first));
    // The device's template is no valid information document: filtered, failed again, sent all the same.
    EXPECT_NE(std::wstring::npos, first.Str().find(L"DTMInformationSchema")) << first.Str();
    EXPECT_NE(std::string::npos, log.Text().find("XML validation at -->CDTMBase::_GetInformation")) << log.Text();
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(S_OK, m_dtm->SetLanguage(1031, &result));
    // The language and the template both change between the two calls, and a rebuilt document
    // would carry the new attribute. The equal texts and the single call of the template hook show
    // that the first answer was kept.
    m_device->GetScript().informationTemplate = L"<FDT xmlns='x-schema:DTMInformationSchema.xml' changed='1'/>";
    ASSERT_EQ(S_OK, As<IDtmInformation>()->GetInformation(&second));
    EXPECT_EQ(first.Str(), second.Str());
    EXPECT_EQ(1u, m_device->CountOf(L"GetInformationTemplate"));
    EXPECT_EQ(E_POINTER, As<IDtmInformation>()->GetInformation(nullptr));
}

TEST_F(DtmPersistence, InformationIsEmptyWhereTheStateRefusesIt)
{
    Create();
    OutText information;
    // The refusal is not a failure code: the call answers S_OK with an empty text, so a frame has
    // to look at the text itself.
    ASSERT_EQ(S_OK, As<IDtmInformation>()->GetInformation(&information));
    EXPECT_EQ(L"", information.Str());
}

// One query for a device type and a protocol. Rows that are answered carry a frameError too,
// because a missing protocol schema is reported to the frame without holding back the
// identification.
struct IdentificationCase {
    const char* name;
    std::wstring deviceType;
    const wchar_t* protocol;
    bool answered;
    const wchar_t* frameError;
};

TEST_F(DtmPersistence, DeviceIdentificationForSupportedTypesAndProtocols)
{
    const IdentificationCase cases[] = {
        {"supported", DeviceTypeDocument(), kHartProtocol, true, L"Protocol specific schema not found"},
        {"protocol in other letter case", DeviceTypeDocument(), L"036d1498-387b-11d4-86e1-00e0987270b9", true,
         L"Protocol specific schema not found"},
        {"protocol not carried", DeviceTypeDocument(), L"11111111-2222-3333-4444-555555555555", false,
         L"Protocol is not supported"},
        {"device type refused", DeviceTypeDocument(L"Other Device"), kHartProtocol, false,
         L"Device type not supported"},
    };
    // One DTM serves all rows, so the frame's log is cleared in each round; otherwise the error
    // messages would add up and the check for exactly one would fail from the second row on.
    MakeConfigured();
    for (const IdentificationCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_frame.Container().Log().Clear();
        OutText identification;
        ASSERT_EQ(S_OK, As<IDtmInformation2>()->GetDeviceIdentificationInformation(B(c.deviceType), B(c.protocol),
                                                                                   &identification));
        EXPECT_EQ(c.answered ? m_device->GetScript().identification : L"", identification.Str());
        const auto errors = m_frame.Container().Log().CallsOf(L"IDtmEvents::OnErrorMessage");
        ASSERT_EQ(1u, errors.size());
        EXPECT_EQ(c.frameError, errors[0].args[1]);
    }
}

// --- IDtmActiveXInformation ---

TEST_F(DtmPersistence, ActiveXInformationOfAUserInterfaceFunction)
{
    MakeConfigured();
    CComPtr<IDtmActiveXInformation> activeX = As<IDtmActiveXInformation>();
    OutText classId, progId;
    ASSERT_EQ(S_OK, activeX->GetActiveXGuid(B(FunctionCall(testdtm::kViewFunction)), &classId));
    ASSERT_EQ(S_OK, activeX->GetActiveXProgId(B(FunctionCall(testdtm::kViewFunction)), &progId));
    EXPECT_EQ(testdtm::kViewProgId, progId.Str());
    // A GUID text without braces has 36 characters: 32 hexadecimal digits and 4 hyphens. With
    // braces it would have 38.
    ASSERT_EQ(36u, classId.Str().size()) << classId.Str();
    EXPECT_EQ(std::wstring::npos, classId.Str().find_first_of(L"{}"));
    CLSID expected = GUID_NULL, answered = GUID_NULL;
    ASSERT_EQ(S_OK, CLSIDFromProgID(testdtm::kViewProgId, &expected));
    // CLSIDFromString accepts a class id only with its braces, so they are put back around the
    // answer. Comparing the binary ids makes letter case irrelevant.
    ASSERT_EQ(S_OK, CLSIDFromString(B(L"{" + classId.Str() + L"}"), &answered));
    EXPECT_TRUE(IsEqualGUID(expected, answered));

    // A function without a control, or none at all: an empty answer.
    OutText none;
    EXPECT_EQ(S_OK, activeX->GetActiveXGuid(B(FunctionCall(testdtm::kCommandFunction)), &none));
    EXPECT_EQ(L"", none.Str());
    EXPECT_EQ(S_OK, activeX->GetActiveXProgId(B(FunctionCall(77)), &none));
    EXPECT_EQ(L"", none.Str());
    EXPECT_EQ(E_POINTER, activeX->GetActiveXGuid(B(FunctionCall(testdtm::kViewFunction)), nullptr));
}

// --- IFdtEvents ---

TEST_F(DtmPersistence, FrameEventsReachTheDeviceAndTheDataSetHold)
{
    MakeConfigured();
    CComPtr<IFdtEvents> events = As<IFdtEvents>();
    EXPECT_EQ(S_OK, events->OnChildParameterChanged(B(L"CHILD")));
    EXPECT_EQ(1u, m_device->CountOf(L"OnChildParameterChanged"));
    EXPECT_EQ(S_OK, events->OnParameterChanged(B(L"SYS"), B(L"<FDT/>")));

    // While the frame holds the data set, the DTM's own locks are refused.
    CComPtr<IDTMBaseServices> services = As<IDTMBaseServices>();
    EXPECT_EQ(S_OK, events->OnLockDataSet(B(L"SYS"), B(L"Ann")));
    VARIANT_BOOL done = VARIANT_TRUE;
    ASSERT_EQ(S_OK, services->LockDataSet(&done));
    EXPECT_EQ(VARIANT_FALSE, done);
    VARIANT_BOOL result = VARIANT_TRUE;
    // result starts as VARIANT_TRUE and stays so in the expectation, so the stronger proof that
    // the hold has ended is the lock below, which was refused before and now succeeds.
    EXPECT_EQ(S_OK, events->OnUnlockDataSet(B(L"SYS"), B(L"Ann"), &result));
    EXPECT_EQ(VARIANT_TRUE, result) << "the hold is cleared";
    ASSERT_EQ(S_OK, services->LockDataSet(&done));
    EXPECT_EQ(VARIANT_TRUE, done);
    ASSERT_EQ(S_OK, services->UnlockDataSet(&done));
    EXPECT_EQ(E_POINTER, events->OnUnlockDataSet(B(L"SYS"), B(L"Ann"), nullptr));

    // The hook is made to fail only now, after its normal call was counted. The failure has to
    // stay inside the DTM: the frame still gets S_OK for its event.
    m_device->GetScript().fail.insert(L"OnChildParameterChanged");
    EXPECT_EQ(S_OK, events->OnChildParameterChanged(B(L"CHILD")));
}

} // namespace
