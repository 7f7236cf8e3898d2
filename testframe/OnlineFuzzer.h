#pragma once
// Feeds the real DTM online what a device and a channel hand it, mutated: the device's answers to
// the commands of an upload, a poll, a partial stroke test (with its data blocks) and the going
// online ("device"), and the channel's connect and transaction responses ("channel"). An input is
// a few bytes that name what runs and the seed of its mutations; each runs under the watchdog's
// budget. The documented answers: the operation ends with its report (success or failure) or the
// DTM goes offline, and afterwards it polls again or can be taken offline and released.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzReport.h"
#include "FuzzWatchdog.h"
#include "OnlineDtm.h"

namespace frame {

class COnlineFuzzer {
public:
    explicit COnlineFuzzer(CFuzzWatchdog& watchdog) : m_watchdog(watchdog) {}
    ~COnlineFuzzer();
    COnlineFuzzer(const COnlineFuzzer&) = delete;
    COnlineFuzzer& operator=(const COnlineFuzzer&) = delete;

    static const std::vector<std::wstring>& Targets();
    static bool Handles(const std::wstring& target);
    // The inputs of a run from seed, in order.
    static std::vector<std::vector<uint8_t>> Inputs(const std::wstring& target, uint32_t seed, unsigned count);

    FuzzReport Run(const std::wstring& target, uint32_t seed, unsigned count);
    // One input; answers the finding, empty when the answer was documented; accepted: the
    // operation succeeded or the DTM came online.
    std::wstring Apply(const std::wstring& target, const std::vector<uint8_t>& input, bool* accepted = nullptr);

private:
    std::wstring ApplyDevice(const std::vector<uint8_t>& input, bool& accepted);
    std::wstring ApplyChannel(const std::vector<uint8_t>& input, bool& accepted);
    std::wstring Drop();

    CFuzzWatchdog& m_watchdog;
    std::unique_ptr<COnlineDtm> m_dtm;
};

} // namespace frame
