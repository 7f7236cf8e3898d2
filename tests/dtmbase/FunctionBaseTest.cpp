// DTM functions: availability by online requirement and state, visibility, labels.
#include "dtmbase/FunctionBase.h"
#include "foundation/FoundationServices.h"
#include "foundation/LanguageSupportImpl.h"
#include "tests/dtmbase/DocumentStandIns.h"

#include <gtest/gtest.h>

namespace {

// Which DTM states offer a function of each online requirement: the four states of a DTM that
// has its communication (GoingOffline 6, Online 7, GoingOnline 8, CommunicationSet 10) and the rest.
struct RequirementCase {
    long requirement;
    const char* offeredIn; // one character per state 0..11: 'x' offered
};

const RequirementCase Requirements[] = {
    {OnlineRequirement::OnlineOnly, "......xxx.x."},
    {OnlineRequirement::OfflineOnly, "xxxxxx...x.x"},
    {OnlineRequirement::Always, "xxxxxxxxxxxx"},
    {7, "xxxxxxxxxxxx"}, // an unknown requirement behaves like "always"
};

class Availability : public ::testing::TestWithParam<RequirementCase> {};

TEST_P(Availability, FollowsTheDTMStateOnEveryCall)
{
    standins::DTMStatus status;
    CFunctionBase function(3);
    function.SetStatusProvider(&status);
    function.SetOnlineRequirement(GetParam().requirement);
    for (unsigned long state = 0; state < 12; ++state) {
        status.state = state;
        for (long phase = 0; phase <= 4; ++phase)
            EXPECT_EQ(GetParam().offeredIn[state] == 'x', function.IsAvailable(phase))
                << "state " << state << " phase " << phase;
    }
}

INSTANTIATE_TEST_SUITE_P(Requirements, Availability, ::testing::ValuesIn(Requirements));

TEST(FunctionBase, NewFunctionIsOfferedVisibleUncheckedWithoutLabel)
{
    standins::DTMStatus status;
    CFunctionBase function(12);
    function.SetStatusProvider(&status);
    EXPECT_EQ(12, function.GetId());
    for (unsigned long state = 0; state < 12; ++state) {
        status.state = state;
        EXPECT_TRUE(function.IsAvailable(0));
        EXPECT_TRUE(function.IsAvailable(3));
    }
    EXPECT_TRUE(function.IsVisible(1));
    EXPECT_FALSE(function.IsChecked(1));
    EXPECT_FALSE(function.HasLabel());
}

TEST(FunctionBase, EmptyLabelStillCountsAsLabel)
{
    CFunctionBase function(1);
    function.SetLabel(_bstr_t(L""));
    EXPECT_TRUE(function.HasLabel());
    EXPECT_STREQ(L"", static_cast<const wchar_t*>(function.GetLabel()));
}

TEST(FunctionBase, LabelIsALanguageKeyOnlyWhenTheLanguageHoldsIt)
{
    CFunctionBase function(1);
    function.SetLabel(_bstr_t(L"FUNCTION_LABEL_TEST_ONLY"));
    // No text for it: the label itself, never the missing-text form.
    EXPECT_STREQ(L"FUNCTION_LABEL_TEST_ONLY", static_cast<const wchar_t*>(function.GetLabel()));
    GetLanguageSupport()->SetText(_bstr_t(L"FUNCTION_LABEL_TEST_ONLY"), _bstr_t(L"Trend view"));
    EXPECT_STREQ(L"Trend view", static_cast<const wchar_t*>(function.GetLabel()));
    GetLanguageSupport()->Clear();
}

} // namespace
