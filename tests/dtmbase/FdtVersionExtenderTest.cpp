// The FDT-version extenders: version index, tag filter, frame-capability table, condition names.
#include "dtmbase/FdtVersionExtender_1_2.h"
#include "dtmbase/FdtVersionExtender_1_2_1.h"
#include "dtmbase/XMLTagFilter_1_2.h"
#include "dtmbase/XMLTagFilter_1_2_1.h"
#include "tests/dtmbase/DocumentStandIns.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// The frame-capability table of FDT 1.2.1, transcribed on its own: for each frame operation the
// DTM states (0 Up ... 11 Zombie) in which the DTM may call it.
struct Row {
    const wchar_t* name;
    std::set<unsigned long> allowed;
};

const std::set<unsigned long> Active = {4, 5, 6, 7, 8, 10};       // Running .. CommunicationSet
const std::set<unsigned long> Configured = {5, 6, 7, 8, 10};      // from Configured on
const std::set<unsigned long> Connected = {6, 7, 8, 10};
const std::set<unsigned long> Enabled = {2, 3, 4, 5, 6, 7, 8, 10}; // from NewEnabled on
const std::set<unsigned long> OnlineOnly = {7};

const Row Expected[30] = {
    {L"IFdtContainer::GetXMLSchemaPath", Enabled},
    {L"IFdtContainer::LockDataSet", Active},
    {L"IFdtContainer::SaveRequest", Active},
    {L"IFdtContainer::UnlockDataSet", Active},
    {L"IDtmEvents::OnApplicationClosed", Active},
    {L"IDtmEvents::OnDownloadFinished", OnlineOnly},
    {L"IDtmEvents::OnErrorMessage", Enabled},
    {L"IDtmEvents::OnFunctionChanged", Active},
    {L"IDtmEvents::OnChannelFunctionChanged", Active},
    {L"IDtmEvents::OnInvokedFunctionFinished", Active},
    {L"IDtmEvents::OnNavigation", Configured},
    {L"IDtmEvents::OnOnlineStateChanged", Connected},
    {L"IDtmEvents::OnParameterChanged", Active},
    {L"IDtmEvents::OnPreparedToRelease", {11}},
    {L"IDtmEvents::OnPreparedToReleaseCommunication", Connected},
    {L"IDtmEvents::OnPrint", Active},
    {L"IDtmEvents::OnProgress", Configured},
    {L"IDtmEvents::OnScanResponse", OnlineOnly},
    {L"IDtmEvents::OnUploadFinished", OnlineOnly},
    {L"IDtmAuditTrailEvents", Configured},
    {L"IFdtActiveX", Active},
    {L"IFdtActiveX2", Active},
    {L"IFdtBulkData", {2, 4, 5, 6, 7, 8, 10}},
    {L"IFdtDialog", Active},
    {L"IFdtTopology", Configured},
    {L"IDtmSingleDeviceDataAccessEvents::OnItemListResponse", Configured},
    {L"IDtmSingleDeviceDataAccessEvents::OnDeviceItemListChanged", Configured},
    {L"IDtmSingleDeviceDataAccessEvents::OnReadResponse", {7, 8, 10}},
    {L"IDtmSingleDeviceDataAccessEvents::OnWriteResponse", {7, 8, 10}},
    {L"IDtmSingleInstanceDataAccessEvents", Configured},
};

TEST(FdtVersionExtender_1_2_1, FrameCapabilityTableCellByCell)
{
    standins::DTMStatus status;
    CFdtVersionExtender_1_2_1 extender(&status);
    for (unsigned long row = 0; row < 30; ++row) {
        for (unsigned long state = 0; state < 12; ++state) {
            status.state = state;
            EXPECT_EQ(Expected[row].allowed.count(state) == 1, extender.VerifyCondition(row))
                << "row " << row << " state " << state;
        }
    }
}

TEST(FdtVersionExtender_1_2_1, ReadsTheStateAnewOnEveryCall)
{
    standins::DTMStatus status;
    CFdtVersionExtender_1_2_1 extender(&status);
    status.state = 2; // NewEnabled
    EXPECT_FALSE(extender.VerifyCondition(1));
    status.state = 4; // Running
    EXPECT_TRUE(extender.VerifyCondition(1));
    EXPECT_FALSE(extender.VerifyCondition(24));
}

TEST(FdtVersionExtender, ConditionNamesOfEveryRowAndOutside)
{
    standins::DTMStatus status;
    CFdtVersionExtender_1_2 v12(&status);
    CFdtVersionExtender_1_2_1 v121(&status);
    for (unsigned long row = 0; row < 30; ++row) {
        EXPECT_STREQ(Expected[row].name, static_cast<const wchar_t*>(v12.GetConditionName(row))) << row;
        EXPECT_STREQ(Expected[row].name, static_cast<const wchar_t*>(v121.GetConditionName(row))) << row;
    }
    EXPECT_STREQ(L"? Unknown Condition ?", static_cast<const wchar_t*>(v121.GetConditionName(30)));
    EXPECT_STREQ(L"? Unknown Condition ?", static_cast<const wchar_t*>(v12.GetConditionName(0xFFFFFFFF)));
}

TEST(FdtVersionExtender_1_2, AllowsEveryConditionInEveryState)
{
    standins::DTMStatus status;
    CFdtVersionExtender_1_2 extender(&status);
    for (unsigned long state = 0; state < 12; ++state) {
        status.state = state;
        for (unsigned long row = 0; row < 30; ++row)
            EXPECT_TRUE(extender.VerifyCondition(row)) << "row " << row << " state " << state;
    }
}

TEST(FdtVersionExtender, VersionIndexAndFilterOfEachVersion)
{
    standins::DTMStatus status;
    std::unique_ptr<CFdtVersionExtenderBase> v12(new CFdtVersionExtender_1_2(&status));
    std::unique_ptr<CFdtVersionExtenderBase> v121(new CFdtVersionExtender_1_2_1(&status));
    EXPECT_EQ(0u, v12->GetFdtVersion());
    EXPECT_EQ(1u, v121->GetFdtVersion());
    EXPECT_NE(nullptr, dynamic_cast<CXMLTagFilter_1_2*>(v12->GetTagFilter()));
    EXPECT_NE(nullptr, dynamic_cast<CXMLTagFilter_1_2_1*>(v121->GetTagFilter()));
}

} // namespace
