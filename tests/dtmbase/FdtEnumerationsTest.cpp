// Every converter's table and its default, both ways where both ways exist.
#include "dtmbase/FdtEnumerations.h"
#include "tests/support/Texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Pair {
    long value;
    std::wstring text;
};

using testsupport::Text;

void ExpectToString(const std::function<_bstr_t(long)>& convert, const std::vector<Pair>& table,
                    const std::vector<long>& others, const std::wstring& fallback)
{
    for (const Pair& pair : table)
        EXPECT_EQ(pair.text, Text(convert(pair.value))) << pair.value;
    for (long value : others)
        EXPECT_EQ(fallback, Text(convert(value))) << value;
}

void ExpectFromString(const std::function<long(const _bstr_t&)>& convert, const std::vector<Pair>& table,
                      const std::vector<std::wstring>& others, long fallback)
{
    for (const Pair& pair : table)
        EXPECT_EQ(pair.value, convert(_bstr_t(pair.text.c_str()))) << std::string(pair.text.begin(), pair.text.end());
    for (const std::wstring& text : others)
        EXPECT_EQ(fallback, convert(_bstr_t(text.c_str()))) << std::string(text.begin(), text.end());
    EXPECT_EQ(fallback, convert(_bstr_t())); // a null text
}

TEST(FdtEnumerations, CommunicationError)
{
    ExpectToString(CommunicationErrorToString,
                   {{1, L"abort"},
                    {2, L"noConnection"},
                    {3, L"invalidCommunicationReference"},
                    {4, L"notSupportedFeature"},
                    {5, L"busy"},
                    {6, L"noParallelServices"},
                    {7, L"timeout"},
                    {8, L"noPendingRequest"},
                    {9, L"dtmSpecific"},
                    {10, L"unknownError"},
                    {11, L"sequenceTimeExpired"}},
                   {0, 12, -1, 1000}, L"");
}

TEST(FdtEnumerations, MessageType)
{
    ExpectToString(MessageTypeToString,
                   {{0, L"messageExclamation"}, {1, L"messageInformation"}, {2, L"messageQuestion"},
                    {3, L"messageStop"}},
                   {4, 7, -1}, L"messageInformation");
}

TEST(FdtEnumerations, OperationPhase)
{
    ExpectToString(OperationPhaseToString,
                   {{0, L"notSupported"}, {1, L"engineering"}, {2, L"commissioning"}, {3, L"runtime"},
                    {4, L"service"}},
                   {5, -1, 100}, L"notSupported");
    ExpectFromString(OperationPhaseFromString,
                     {{1, L"engineering"}, {2, L"commissioning"}, {3, L"runtime"}, {4, L"service"}},
                     {L"notSupported", L"", L"Engineering", L"runtime ", L"1"}, 0);
}

TEST(FdtEnumerations, UserLevel)
{
    const std::vector<Pair> levels = {
        {0, L"observer"}, {1, L"operator"}, {2, L"maintenance"}, {3, L"planningEngineer"}};
    ExpectToString(UserLevelToString, levels, {4, -1, 99}, L"observer");
    ExpectFromString(UserLevelFromString, levels, {L"Operator", L"OBSERVER", L"", L"planningengineer", L"2"}, 0);
}

TEST(FdtEnumerations, DataSetState)
{
    const std::vector<Pair> states = {
        {0, L"default"}, {1, L"validModified"}, {2, L"invalidModified"}, {3, L"allDataLoaded"}};
    ExpectToString(DataSetStateToString, states, {4, -1}, L"default");
    ExpectFromString(DataSetStateFromString, states, {L"ValidModified", L"", L"3"}, 0);
}

TEST(FdtEnumerations, FdtVersion)
{
    ExpectToString(FdtVersionToString, {{0, L"Fdt 1.2"}, {1, L"Fdt 1.2.1"}}, {2, -1}, L"Fdt 1.2");
}

TEST(FdtEnumerations, DeviceGraphicState)
{
    ExpectToString([](long v) { return DeviceGraphicStateToString(static_cast<DeviceGraphicState>(v)); },
                   {{0, L"device"}, {1, L"diagnosis"}, {2, L"oem"}}, {3, -1}, L"");
    EXPECT_EQ(L"oem", Text(DeviceGraphicStateToString(GraphicStateOem)));
}

TEST(FdtEnumerations, DocumentClassification)
{
    ExpectToString([](long v) { return DocumentClassificationToString(static_cast<DocumentClassification>(v)); },
                   {{0, L"help"}, {1, L"technicalDocumentation"}, {2, L"orderingInformation"}, {3, L"miscellaneous"}},
                   {4, -1}, L"");
}

TEST(FdtEnumerations, CommunicationType)
{
    ExpectToString([](long v) { return CommunicationTypeToString(static_cast<CommunicationType>(v)); },
                   {{0, L"supported"}, {1, L"required"}}, {2, -1}, L"");
}

TEST(FdtEnumerations, LevelOfSupport)
{
    ExpectToString([](long v) { return LevelOfSupportToString(static_cast<LevelOfSupport>(v)); },
                   {{0, L"full"}, {1, L"partial"}}, {2, -1}, L"");
}

TEST(FdtEnumerations, ApplicationId)
{
    ExpectToString(ApplicationIdToString,
                   {{1, L"fdtAdjustSetValue"},
                    {2, L"fdtAssetManagement"},
                    {3, L"fdtAuditTrail"},
                    {4, L"fdtConfiguration"},
                    {5, L"fdtDiagnosis"},
                    {6, L"fdtForce"},
                    {7, L"fdtManagement"},
                    {8, L"fdtObserve"},
                    {9, L"fdtOfflineCompare"},
                    {10, L"fdtOfflineParameterize"},
                    {11, L"fdtOnlineCompare"},
                    {12, L"fdtOnlineParameterize"},
                    {13, L"fdtIdentify"},
                    {14, L"fdtCalibration"},
                    {15, L"fdtMainOperation"},
                    {16, L"fdtNetworkManagement"}},
                   {0, 17, -1}, L"");
}

TEST(FdtEnumerations, LogLevel)
{
    ExpectFromString([](const _bstr_t& t) { return static_cast<long>(LogLevelFromString(t)); },
                     {{5, L"LOG_LEVEL_LIBRARY_TRACE"},
                      {4, L"LOG_LEVEL_TRACE"},
                      {3, L"LOG_LEVEL_INFO"},
                      {2, L"LOG_LEVEL_WARNING"},
                      {1, L"LOG_LEVEL_ERROR"}},
                     {L"log_level_trace", L"", L"4", L"LOG_LEVEL_TRACE "}, 1);
}

} // namespace
