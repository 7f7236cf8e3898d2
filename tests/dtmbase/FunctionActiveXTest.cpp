// The user-interface function over a real user-interface manager: its availability follows the
// controls registered under its ProgID.
#include "dtmbase/FunctionActiveX.h"

#include "dtmbase/DTMStateMachine.h"
#include "dtmbase/UIManager.h"
#include "foundation/NullNamespaceManager.h"
#include "foundation/XMLLoader.h"
#include "foundation/XMLUtilities.h"
#include "tests/dtmbase/UIStandIns.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace uistandins;

struct ControlFunction {
    long id;
    const wchar_t* progId;
};

const ControlFunction DeviceControls[] = {
    {1, L"Tav2UrxBasicDTMGUI.Tav2UrxDTMGUIView"},
    {2, L"Tav2UrxBasicDTMGUI.Offline"},
    {3, L"Tav2UrxBasicDTMGUI.TAdress"},
    {4, L"Tav2UrxBasicDTMGUI.Trend"},
};

const long OperationPhases[] = {0, 1, 2, 3, 4};

class FunctionActiveXTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_manager.Initialize(&m_services, &m_notification);
        for (const auto& control : DeviceControls)
            m_functions.emplace_back(new CFunctionActiveX(control.id, control.progId, &m_manager));
    }
    void TearDown() override { m_manager.Shutdown(); }

    void Register(const wchar_t* progId, const wchar_t* invokeId)
    {
        m_controls.push_back(JournalControl::Create(progId, m_journal));
        m_manager.RegisterControl(progId, invokeId, m_controls.back());
    }

    // Which of the four functions answer available, for every operation phase alike.
    std::vector<bool> Availability()
    {
        std::vector<bool> available;
        for (auto& function : m_functions) {
            const bool first = function->IsAvailable(OperationPhases[0]);
            for (long phase : OperationPhases)
                EXPECT_EQ(first, function->IsAvailable(phase)) << function->GetId() << " phase " << phase;
            available.push_back(first);
        }
        return available;
    }

    testsupport::ComApartment m_com;
    ContainerServices m_services;
    Notification m_notification;
    Journal m_journal;
    CUIManager m_manager;
    std::vector<CComPtr<IDtmActiveXControl>> m_controls;
    std::vector<std::unique_ptr<CFunctionActiveX>> m_functions;
};

TEST_F(FunctionActiveXTest, EachOpenControlMakesExactlyItsOwnFunctionUnavailable)
{
    EXPECT_EQ((std::vector<bool>{true, true, true, true}), Availability());
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(DeviceControls[i].id);
        Register(DeviceControls[i].progId, L"id-open");
        std::vector<bool> expected(4, true);
        expected[i] = false;
        EXPECT_EQ(expected, Availability());
        m_manager.UnregisterControl(L"id-open");
        EXPECT_EQ((std::vector<bool>{true, true, true, true}), Availability());
    }
}

TEST_F(FunctionActiveXTest, TheTrendViewOpenTwiceKeepsItsFunctionUnavailableUntilBothAreGone)
{
    Register(L"Tav2UrxBasicDTMGUI.Trend", L"id-trend-1");
    Register(L"Tav2UrxBasicDTMGUI.Trend", L"id-trend-2");
    m_manager.UnregisterControl(L"id-trend-1");
    EXPECT_EQ((std::vector<bool>{true, true, true, false}), Availability());
    m_manager.UnregisterControl(L"id-trend-2");
    EXPECT_EQ((std::vector<bool>{true, true, true, true}), Availability());
}

TEST_F(FunctionActiveXTest, TheProgIdIsComparedExactly)
{
    const wchar_t* const others[] = {L"tav2urxbasicdtmgui.trend", L"TAV2URXBASICDTMGUI.TREND",
                                     L"Tav2UrxBasicDTMGUI.Trend ", L"Tav2UrxBasicDTMGUI.Tren"};
    for (const wchar_t* progId : others) {
        SCOPED_TRACE(std::wstring(progId));
        Register(progId, L"id-other");
        EXPECT_EQ((std::vector<bool>{true, true, true, true}), Availability());
        m_manager.UnregisterControl(L"id-other");
    }
}

TEST_F(FunctionActiveXTest, TheProgIdIsAnsweredAsGiven)
{
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(std::wstring(DeviceControls[i].progId), Text(m_functions[i]->GetProgId()));
    CFunctionActiveX odd(9, L"  Some.Odd ProgId ", &m_manager);
    EXPECT_EQ(L"  Some.Odd ProgId ", Text(odd.GetProgId()));
    EXPECT_EQ(9, odd.GetId());
    EXPECT_FALSE(odd.HasLabel());
}

TEST_F(FunctionActiveXTest, TheBasesRuleStillHolds)
{
    Status status;
    status.state = DtmState::Configured;
    CFunctionActiveX function(1, L"Tav2UrxBasicDTMGUI.Tav2UrxDTMGUIView", &m_manager);
    function.SetStatusProvider(&status);
    function.SetOnlineRequirement(OnlineRequirement::OnlineOnly);
    EXPECT_FALSE(function.IsAvailable(0));
    status.state = DtmState::Online;
    EXPECT_TRUE(function.IsAvailable(0));
    Register(L"Tav2UrxBasicDTMGUI.Tav2UrxDTMGUIView", L"id-main");
    EXPECT_FALSE(function.IsAvailable(0));
}

TEST_F(FunctionActiveXTest, ExecuteAsksTheFrameToOpenTheControlAndReportsItsAnswer)
{
    CFunctionActiveX& trend = *m_functions[3];
    trend.Execute(L"invoke-1", &m_notification);
    m_services.openAnswer = false;
    trend.Execute(L"invoke-2", &m_notification);
    EXPECT_EQ((std::vector<std::pair<std::wstring, bool>>{{L"invoke-1", true}, {L"invoke-2", false}}),
              m_notification.Finished());

    const auto calls = m_services.OpenCalls();
    ASSERT_EQ(2u, calls.size());
    CComPtr<IXMLDOMDocument2> document;
    GetXMLLoader()->LoadFromString(document, calls[0].c_str(), false, GetNullNamespaceManager());
    EXPECT_EQ(L"4", Text(CXMLUtilities::GetAttributeValue(document, L"//FDTFunctionCall", L"func:functionId", true)));
}

TEST_F(FunctionActiveXTest, ExecuteWithoutANotificationOnlyAsksTheFrame)
{
    m_functions[0]->Execute(L"invoke-silent", nullptr);
    EXPECT_EQ(1u, m_services.OpenCalls().size());
    EXPECT_TRUE(m_notification.Finished().empty());
}

TEST(FunctionActiveX, DeletedThroughAnyOfItsBasesAndWithoutAManager)
{
    IFunction* function = new CFunctionActiveX(1, L"A.B", nullptr);
    EXPECT_TRUE(function->IsAvailable(0));
    delete function;
    IFunctionActiveXInfo* info = new CFunctionActiveX(2, L"A.B", nullptr);
    EXPECT_EQ(L"A.B", Text(info->GetProgId()));
    delete info;
    Notification notification;
    IFunctionCommand* command = new CFunctionActiveX(3, L"A.B", nullptr);
    command->Execute(L"invoke-none", &notification);
    EXPECT_EQ((std::vector<std::pair<std::wstring, bool>>{{L"invoke-none", false}}), notification.Finished());
    delete command;
}

} // namespace
