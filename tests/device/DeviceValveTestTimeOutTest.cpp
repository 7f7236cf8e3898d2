// The valve test's own monitored wait ending in a time out: the device stays busy for all 3000
// passes of 100 ms, each with a live-value refresh, so this takes well over 300 seconds and is a
// program of its own that ctest starts first. The trip test reaches the limit with the fewest
// commands before it.
#include "DeviceOperationTestSupport.h"

namespace {

using namespace devicetest;
using Commands = std::vector<uint8_t>;

const int kPassLimit = 3000;
const DWORD kTimeOutRunMs = 800000;

class DeviceValveTestTimeOut : public DeviceOperationFixture {};

TEST_F(DeviceValveTestTimeOut, TripTestThatStaysBusyTimesOutWithoutReadingTheFaults)
{
    m_device->Edit([](sim::DeviceImage& d) { d.mode = sim::kModeSetup; });
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    m_device->SetBusyPolls(190, kPassLimit);
    EXPECT_EQ(-5, Run(3, kTimeOutRunMs));
    Commands expected = {136, 190};
    for (int pass = 0; pass < kPassLimit; ++pass)
        expected.insert(expected.end(), {3, 251});
    // No fault read after the wait: the test's outcome is unknown.
    EXPECT_EQ(expected, SentCommands(expected.size()));
    EXPECT_EQ(8, m_device->Image().valveTestKind);
    EXPECT_EQ(std::vector<std::wstring>({L"Time out!"}), ErrorMessages());
    EXPECT_TRUE(m_device->IsBusy());

    // Every pass told the user interfaces to refresh their live values.
    const std::vector<frame::ControlUpdate> updates = m_recording->Updates();
    size_t refreshes = 0;
    for (size_t i = m_updatesBefore; i < updates.size() && updates[i].code != -5; ++i)
        refreshes += updates[i].code == 524 ? 1 : 0;
    EXPECT_GE(refreshes, size_t(kPassLimit));
}

} // namespace
