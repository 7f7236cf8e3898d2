// The function registry and its functions document: the built-in template, "Functions.xml",
// the status written for each request, registration and the operation phase.
#include "dtmbase/FunctionManagerImpl.h"
#include "dtmbase/DTMStateMachine.h"
#include "dtmbase/IFunctionActiveXInfo.h"
#include "foundation/BaseException.h"
#include "foundation/FoundationServices.h"
#include "foundation/LanguageSupportImpl.h"
#include "foundation/NullNamespaceManager.h"
#include "foundation/XMLUtilities.h"
#include "tests/dtmbase/DocumentStandIns.h"
#include "tests/dtmbase/DocumentTestSupport.h"
#include "tests/dtmbase/FunctionTestSupport.h"
#include "tests/support/CaughtException.h"

#include <gtest/gtest.h>

using documenttest::Count;
using documenttest::Parse;
using documenttest::Text;
using documenttest::Value;
using functiontest::Phase;
using functiontest::UserInterfaceFunction;

namespace {

using testsupport::ErrorCodeOf;

class FunctionManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        documenttest::LoadTestSchemas();
        m_manager.Initialize(&m_status, &m_notification, nullptr, &m_callback);
        m_status.state = DtmState::Configured;
    }

    // The four user-interface functions of the device, as its data-set set-up registers them.
    void RegisterDeviceFunctions()
    {
        const wchar_t* progIds[] = {L"Tav2UrxBasicDTMGUI.Tav2UrxDTMGUIView", L"Tav2UrxBasicDTMGUI.Offline",
                                    L"Tav2UrxBasicDTMGUI.TAdress", L"Tav2UrxBasicDTMGUI.Trend"};
        for (long id = 1; id <= 4; ++id) {
            m_functions[id] = new UserInterfaceFunction(id, progIds[id - 1]);
            m_manager.RegisterFunction(m_functions[id]);
        }
    }

    std::wstring Xml(const wchar_t* phase = L"runtime") { return Text(m_manager.GetXML(Phase(phase))); }

    testsupport::ComApartment m_com;
    standins::DTMStatus m_status;
    standins::DTMNotification m_notification;
    standins::DTMBaseCallback m_callback;
    CFunctionManagerImpl m_manager;
    UserInterfaceFunction* m_functions[5] = {};
};

TEST_F(FunctionManager, BuiltInTemplateRightAfterInitialize)
{
    const std::wstring xml = Xml();
    EXPECT_EQ(1, Count(Parse(xml), L"/FDT/Functions"));
    EXPECT_EQ(L"---", Value(xml, L"/FDT/Functions/@label"));
    EXPECT_EQ(0, Count(Parse(xml), L"/FDT/Functions/*"));
}

TEST(FunctionManagerWithoutInitialize, GetXMLFailsNotInitialized)
{
    testsupport::ComApartment com;
    CFunctionManagerImpl manager;
    EXPECT_EQ(528, ErrorCodeOf([&] { manager.GetXML(Phase(L"runtime")); }));
}

TEST_F(FunctionManager, FunctionsFileIsAValidFunctionsDocument)
{
    CComPtr<IXMLDOMDocument2> document;
    ASSERT_NO_THROW(GetXMLLoader()->LoadFromFile(document, _bstr_t(functiontest::FunctionsFile().c_str()), true,
                                                 GetNullNamespaceManager()));
    EXPECT_NO_THROW(GetXMLLoader()->CheckNamespace(document, _bstr_t(L"x-schema:DTMFunctionsSchema.xml")));
    EXPECT_EQ(1, Count(document, L"/FDT/Functions"));
    for (const wchar_t* id : {L"1", L"2", L"3", L"4"}) {
        const std::wstring function = std::wstring(L"//Function[@functionId='") + id + L"']";
        EXPECT_EQ(L"1", Value(document, (function + L"/@hasGUI").c_str())) << id;
        EXPECT_NE(L"<none>", Value(document, (function + L"/Status/@enabled").c_str())) << id;
    }
    EXPECT_EQ(4, Count(document, L"//*[@functionId]"));
}

TEST_F(FunctionManager, FunctionsFileWithTheDeviceFunctionsStaysValidInEveryState)
{
    RegisterDeviceFunctions();
    m_manager.LoadTemplateFromFile(_bstr_t(functiontest::FunctionsFile().c_str()));
    for (unsigned long state : {DtmState::Configured, DtmState::Online}) {
        m_status.state = state;
        const std::wstring xml = Xml();
        EXPECT_NO_THROW(GetXMLLoader()->Validate(_bstr_t(L"functions"), _bstr_t(xml.c_str()), true)) << xml;
        for (const wchar_t* id : {L"1", L"2", L"3", L"4"})
            EXPECT_EQ(L"1", Value(xml, (std::wstring(L"//*[@functionId='") + id + L"']/Status/@enabled").c_str()));
    }
}

TEST_F(FunctionManager, OpenControlShowsItsFunctionDisabledUntilItCloses)
{
    RegisterDeviceFunctions();
    m_manager.LoadTemplateFromFile(_bstr_t(functiontest::FunctionsFile().c_str()));
    m_functions[4]->controlOpen = true;
    std::wstring xml = Xml();
    EXPECT_EQ(L"0", Value(xml, L"//*[@functionId='4']/Status/@enabled"));
    EXPECT_EQ(L"1", Value(xml, L"//*[@functionId='3']/Status/@enabled"));
    m_functions[4]->controlOpen = false;
    xml = Xml();
    EXPECT_EQ(L"1", Value(xml, L"//*[@functionId='4']/Status/@enabled"));
}

TEST_F(FunctionManager, AvailabilityByOnlineRequirement)
{
    RegisterDeviceFunctions();
    m_manager.LoadTemplateFromFile(_bstr_t(functiontest::FunctionsFile().c_str()));
    m_functions[1]->SetOnlineRequirement(OnlineRequirement::OnlineOnly);
    m_functions[2]->SetOnlineRequirement(OnlineRequirement::OfflineOnly);
    struct {
        unsigned long state;
        const wchar_t* online;
        const wchar_t* offline;
    } cases[] = {{DtmState::Configured, L"0", L"1"}, {DtmState::Online, L"1", L"0"}, {10, L"1", L"0"}, {4, L"0", L"1"}};
    for (const auto& c : cases) {
        m_status.state = c.state;
        const std::wstring xml = Xml();
        EXPECT_EQ(c.online, Value(xml, L"//*[@functionId='1']/Status/@enabled")) << c.state;
        EXPECT_EQ(c.offline, Value(xml, L"//*[@functionId='2']/Status/@enabled")) << c.state;
        EXPECT_EQ(L"1", Value(xml, L"//*[@functionId='3']/Status/@enabled")) << c.state;
    }
}

TEST_F(FunctionManager, DuplicateIdIsRefusedAndTheRegistryUnchanged)
{
    RegisterDeviceFunctions();
    UserInterfaceFunction* second = new UserInterfaceFunction(2, L"Other.Progid");
    EXPECT_EQ(523, ErrorCodeOf([&] { m_manager.RegisterFunction(second); }));
    EXPECT_EQ(m_functions[2], m_manager.FindFunction(2));
    for (long id = 1; id <= 4; ++id)
        EXPECT_NE(nullptr, m_manager.FindFunction(id));
    EXPECT_EQ(nullptr, m_manager.FindFunction(5));
    delete second; // refused: still the caller's
}

TEST_F(FunctionManager, RegisteredFunctionGetsTheStatusProvider)
{
    CFunctionBase* function = new CFunctionBase(9);
    function->SetOnlineRequirement(OnlineRequirement::OnlineOnly);
    m_manager.RegisterFunction(function);
    m_status.state = DtmState::Online;
    EXPECT_TRUE(function->IsAvailable(0));
    m_status.state = DtmState::Configured;
    EXPECT_FALSE(function->IsAvailable(0));
}

TEST_F(FunctionManager, OperationPhaseOfTheFramesDocument)
{
    struct {
        const wchar_t* phase;
        long expected;
    } cases[] = {{L"engineering", 1}, {L"commissioning", 2}, {L"runtime", 3}, {L"service", 4},
                 {L"Runtime", 0},     {L"notSupported", 0},  {L"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, m_manager.GetOperationPhase(Phase(c.phase))) << c.phase;
    EXPECT_EQ(0, m_manager.GetOperationPhase(_bstr_t(L"<FDT xmlns='x-schema:FDTOperationPhaseSchema.xml'/>")));
}

TEST_F(FunctionManager, BadOperationPhaseDocumentFailsAndKeepsTheLastStatus)
{
    RegisterDeviceFunctions();
    m_manager.LoadTemplateFromFile(_bstr_t(functiontest::FunctionsFile().c_str()));
    m_functions[1]->controlOpen = true;
    const std::wstring before = Xml();
    m_functions[1]->controlOpen = false;
    for (const wchar_t* bad : {L"", L"<FDT operationPhase='runtime'", L"<FDT xmlns='x-schema:Other.xml' operationPhase='runtime'/>"}) {
        EXPECT_EQ(526, ErrorCodeOf([&] { m_manager.GetXML(_bstr_t(bad)); })) << bad;
        EXPECT_EQ(before, documenttest::XmlOf(m_manager.GetDocument())) << bad;
    }
}

TEST_F(FunctionManager, EveryElementOfAnIdGetsItsStatusAndMissingAttributesStayMissing)
{
    m_manager.LoadTemplate(_bstr_t(
        L"<FDT xmlns='x-schema:DTMFunctionsSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><Functions>"
        L"<Function fdt:name='a' functionId='1' label='A'><Status enabled='0' checked='1'/></Function>"
        L"<Function fdt:name='b' functionId='1'><Status enabled='0' visible='0'/></Function>"
        L"<Function fdt:name='c' functionId='2' label='C'><Status enabled='0'/></Function>"
        L"</Functions></FDT>"));
    CFunctionBase* one = new CFunctionBase(1);
    one->SetLabel(_bstr_t(L"First"));
    m_manager.RegisterFunction(one);
    const std::wstring xml = Xml();
    EXPECT_EQ(L"1", Value(xml, L"//Function[@fdt:name='a']/Status/@enabled"));
    EXPECT_EQ(L"0", Value(xml, L"//Function[@fdt:name='a']/Status/@checked"));
    EXPECT_EQ(L"<none>", Value(xml, L"//Function[@fdt:name='a']/Status/@visible"));
    EXPECT_EQ(L"First", Value(xml, L"//Function[@fdt:name='a']/@label"));
    EXPECT_EQ(L"1", Value(xml, L"//Function[@fdt:name='b']/Status/@enabled"));
    EXPECT_EQ(L"1", Value(xml, L"//Function[@fdt:name='b']/Status/@visible"));
    EXPECT_EQ(L"<none>", Value(xml, L"//Function[@fdt:name='b']/@label"));
    // Nobody registered 2: left as the document has it.
    EXPECT_EQ(L"0", Value(xml, L"//Function[@fdt:name='c']/Status/@enabled"));
    EXPECT_EQ(L"C", Value(xml, L"//Function[@fdt:name='c']/@label"));
}

TEST_F(FunctionManager, TemplateThatDoesNotLoadLeavesThePreviousDocument)
{
    const std::wstring before = documenttest::XmlOf(m_manager.GetDocument());
    EXPECT_EQ(526, ErrorCodeOf([&] { m_manager.LoadTemplate(_bstr_t(L"<FDT><Functions></FDT>")); }));
    EXPECT_EQ(before, documenttest::XmlOf(m_manager.GetDocument()));
    EXPECT_EQ(526, ErrorCodeOf([&] {
        m_manager.LoadTemplateFromFile(_bstr_t(testsupport::TestDataPath(L"schemas\\NoSuchFunctions.xml").c_str()));
    }));
    EXPECT_EQ(before, documenttest::XmlOf(m_manager.GetDocument()));
}

TEST_F(FunctionManager, AttributeKeysInBracesBecomeLanguageTexts)
{
    GetLanguageSupport()->SetText(_bstr_t(L"FUNCTIONS_TEST_TREND"), _bstr_t(L"Trend"));
    m_manager.LoadTemplate(_bstr_t(
        L"<FDT xmlns='x-schema:DTMFunctionsSchema.xml'><Functions label='{FUNCTIONS_TEST_TREND}'>"
        L"<Function functionId='4' label='{FUNCTIONS_TEST_MISSING}'><Status enabled='1'/></Function>"
        L"</Functions></FDT>"));
    GetLanguageSupport()->Clear();
    const std::wstring xml = documenttest::XmlOf(m_manager.GetDocument());
    EXPECT_EQ(L"Trend", Value(xml, L"/FDT/Functions/@label"));
    EXPECT_EQ(L"##FUNCTIONS_TEST_MISSING", Value(xml, L"//Function/@label"));
}

TEST_F(FunctionManager, AddedFunctionIsWrittenAndRegistered)
{
    IFunction* added = m_manager.AddFunction(5, _bstr_t(L"L"), OnlineRequirement::OnlineOnly, false);
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(added, m_manager.FindFunction(5));
    // Read back from its text, as the frame reads it.
    CComPtr<IXMLDOMDocument2> document = Parse(documenttest::XmlOf(m_manager.GetDocument()));
    const wchar_t* function = L"/FDT/Functions/Function";
    EXPECT_EQ(L"5", Value(document, L"/FDT/Functions/Function/@fdt:name"));
    EXPECT_EQ(L"5", Value(document, L"/FDT/Functions/Function/@functionId"));
    EXPECT_EQ(L"0", Value(document, L"/FDT/Functions/Function/@printable"));
    EXPECT_EQ(L"", Value(document, L"/FDT/Functions/Function/@label"));
    EXPECT_EQ(L"0", Value(document, L"/FDT/Functions/Function/@hasGUI"));
    EXPECT_EQ(L"", Value(document, L"/FDT/Functions/Function/@help"));
    for (const wchar_t* flag : {L"toggle", L"checked", L"hidden", L"enabled", L"separator"})
        EXPECT_EQ(L"0", Value(document, (std::wstring(function) + L"/Status/@" + flag).c_str())) << flag;

    m_status.state = DtmState::Configured;
    std::wstring xml = Xml();
    EXPECT_EQ(L"L", Value(xml, L"//Function/@label"));
    EXPECT_EQ(L"0", Value(xml, L"//Function/Status/@enabled"));
    m_status.state = DtmState::Online;
    xml = Xml();
    EXPECT_EQ(L"1", Value(xml, L"//Function/Status/@enabled"));
    EXPECT_NO_THROW(GetXMLLoader()->Validate(_bstr_t(L"functions"), _bstr_t(xml.c_str()), true)) << xml;
    EXPECT_EQ(523, ErrorCodeOf([&] { m_manager.AddFunction(5, _bstr_t(L"again"), OnlineRequirement::Always, true); }));
}

TEST_F(FunctionManager, AddedUserInterfaceAndStandardFunctions)
{
    IFunction* view = m_manager.AddActiveXFunction(1, _bstr_t(L"View"), _bstr_t(L"Tav2UrxBasicDTMGUI.Trend"),
                                                   OnlineRequirement::Always, true);
    IFunction* standard = m_manager.AddStandardFunction(2, 4, _bstr_t(L"Tav2UrxBasicDTMGUI.Offline"),
                                                        OnlineRequirement::OfflineOnly, false);
    ASSERT_NE(nullptr, dynamic_cast<IFunctionActiveXInfo*>(view));
    EXPECT_STREQ(L"Tav2UrxBasicDTMGUI.Trend", static_cast<const wchar_t*>(dynamic_cast<IFunctionActiveXInfo*>(view)->GetProgId()));
    EXPECT_EQ(standard, m_manager.FindFunction(2));

    CComPtr<IXMLDOMDocument2> document = Parse(documenttest::XmlOf(m_manager.GetDocument()));
    EXPECT_EQ(L"Function StandardFunction", documenttest::ChildNames(documenttest::Select(document, L"/FDT/Functions")));
    EXPECT_EQ(L"1", Value(document, L"//Function/@hasGUI"));
    EXPECT_EQ(L"1", Value(document, L"//Function/@resizable"));
    EXPECT_EQ(L"1", Value(document, L"//Function/@printable"));
    EXPECT_EQ(L"0", Value(document, L"//StandardFunction/@printableStandardFunction"));
    EXPECT_EQ(L"2", Value(document, L"//StandardFunction/@fdt:name"));
    EXPECT_EQ(L"Status appId:ApplicationId", documenttest::ChildNames(documenttest::Select(document, L"//StandardFunction")));
    EXPECT_EQ(L"fdtConfiguration", Value(document, L"//StandardFunction/appId:ApplicationId/@applicationId"));

    m_status.state = DtmState::Configured;
    const std::wstring xml = Xml();
    EXPECT_EQ(L"View", Value(xml, L"//Function/@label"));
    EXPECT_EQ(L"1", Value(xml, L"//Function/Status/@enabled"));
    EXPECT_EQ(L"1", Value(xml, L"//StandardFunction/Status/@enabled"));
    EXPECT_NO_THROW(GetXMLLoader()->Validate(_bstr_t(L"functions"), _bstr_t(xml.c_str()), true)) << xml;
    m_status.state = DtmState::Online;
    EXPECT_EQ(L"0", Value(Xml(), L"//StandardFunction/Status/@enabled"));
}

TEST_F(FunctionManager, DeviceHookMayChangeTheDocumentLast)
{
    long seenPhase = -1;
    m_callback.modifyFunctions = [&](CComPtr<IXMLDOMDocument2> document, long phase) {
        seenPhase = phase;
        CXMLUtilities::SetAttributeValue(document, _bstr_t(L"//Functions"), _bstr_t(L"help"), _bstr_t(L"by hook"));
    };
    const std::wstring xml = Xml(L"service");
    EXPECT_EQ(4, seenPhase);
    EXPECT_EQ(L"by hook", Value(xml, L"//Functions/@help"));
}

} // namespace
