// The busy wait that ends in a time out: the device stays busy for every one of the wait's
// 100 polls, a second apart, so this test takes its 100 seconds and is a program of its own,
// run beside the others.
#include "DeviceOperationTestSupport.h"

namespace {

using namespace devicetest;
using Commands = std::vector<uint8_t>;

class DeviceTimeOut : public DeviceOperationFixture {};

TEST_F(DeviceTimeOut, ManualSetpointThatNeverSettlesTimesOut)
{
    m_device->Edit([](sim::DeviceImage& d) { d.mode = sim::kModeManual; });
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    m_device->SetBusyPolls(155, 100);
    ASSERT_EQ(VARIANT_TRUE, SetItem(9000, _variant_t(L"42.5")));
    EXPECT_EQ(-5, Run(16, 300000));
    Commands expected = {249, 155};
    expected.insert(expected.end(), 100, uint8_t(251));
    // The setpoint is not read back.
    EXPECT_EQ(expected, SentCommands(expected.size()));
    EXPECT_EQ(std::vector<std::wstring>({L"Time out!"}), ErrorMessages());
    EXPECT_TRUE(m_device->IsBusy());
}

} // namespace
