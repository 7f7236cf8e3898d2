// Manual positioning, stroking, the fixed analog output and fault clearing.
#include "device/DTMCoreImpl.h"

#include "device/DataSetItem.h"
#include "device/DeviceOperation.h"
#include "dtmbase/UIManager.h"
#include "foundation/Conversions.h"

using namespace DataSetItem;
using namespace DeviceResult;

namespace {

const DWORD kSettleIntervalMs = 1000;
const int kSettlePassLimit = 100;
const uint8_t kResponseRefused = 36;
// Manual setpoint kinds of command 155.
const uint32_t kKindValue = 1, kKindClosed = 2, kKindOpen = 3;
const uint32_t kStrokeEnd = 2;

} // namespace

long CDTMCoreImpl::SetManualSetpoint(long kind)
{
    return RunDeviceOperation([&]() -> long {
        if (const long gate = RequireMode(true))
            return gate;
        CUrxDevice& d = m_hart;
        d.manualKind = static_cast<uint32_t>(kind);
        d.manualSetpoint = kind == kKindValue ? static_cast<float>(ReadNumber(GetValue(kManualSetpoint)))
                                              : (kind == kKindOpen ? 100.0f : 0.0f);
        Send(155);
        if (WaitWhileBusy(kSettleIntervalMs, kSettlePassLimit, false) == kTimeOut)
            return kTimeOut;
        Send(154);
        SetValue(kManualSetpoint, FormatText(L"%.2f", d.manualSetpoint));
        return 0;
    });
}

long CDTMCoreImpl::StrokeValve(long direction)
{
    bool switchedOff = false;
    const long result = RunDeviceOperation([&]() -> long {
        if (const long gate = RequireMode(true))
            return gate;
        CUrxDevice& d = m_hart;
        Send(210);
        if (direction == 0) {
            // A restore still owed by an earlier stroke of this sequence is kept: this stroke
            // finds latch trips off because of it, and the end of the sequence must switch them on.
            if (d.configFlags[0] & 0x04) {
                d.configFlags[0] &= static_cast<uint8_t>(~0x04);
                Send(165);
                m_latchRestore = true;
                switchedOff = true;
            } else {
                SetValue(kLatchTrip, _bstr_t(L"0"));
                GetUIManager()->NotifyAll(kLatchTrip, _bstr_t(L""));
            }
        }
        // Air to open (bit set) with direction 1, or air to close with direction 0, closes.
        const bool airToOpen = (d.configFlags[0] & 0x02) != 0;
        d.manualKind = airToOpen != (direction != 0) ? kKindClosed : kKindOpen;
        d.manualSetpoint = d.manualKind == kKindOpen ? 100.0f : 0.0f;
        SendJudged(155);
        if (d.lastResponseCode == kResponseRefused)
            return kProcessFailed;
        ThrowIfRefused(155);
        d.strokeState = static_cast<uint32_t>(direction);
        return 0;
    });
    // A stroke that failed after it switched latch trips off must not leave them off.
    if (result != 0 && switchedOff)
        RestoreLatchTrips();
    return result;
}

long CDTMCoreImpl::SendStrokeState(long state)
{
    const long result = RunDeviceOperation([&]() -> long {
        CUrxDevice& d = m_hart;
        SendJudged(179);
        if (d.lastResponseCode == kResponseRefused)
            return kProcessFailed;
        ThrowIfRefused(179);
        if (state == static_cast<long>(kStrokeEnd)) {
            d.strokeState = kStrokeEnd;
            Send(179);
            RestoreLatchTrips();
        }
        return 0;
    });
    if (result != 0)
        RestoreLatchTrips();
    return result;
}

void CDTMCoreImpl::RestoreLatchTrips()
{
    if (!m_latchRestore)
        return;
    // A failure here must not hide the operation's own result; the flag then stays for the
    // next try.
    const long restored = RunDeviceOperation([&]() -> long {
        RewriteConfiguration([](uint8_t* flags) { flags[0] |= 0x04; });
        SetValue(kLatchTrip, _bstr_t(L"1"));
        GetUIManager()->NotifyAll(kLatchTrip, _bstr_t(L""));
        return 0;
    });
    if (restored == 0)
        m_latchRestore = false;
}

long CDTMCoreImpl::SetAnalogOutput(long fixed)
{
    return RunDeviceOperation([&]() -> long {
        CUrxDevice& d = m_hart;
        if (fixed) {
            const _bstr_t current = GetValue(kAnalogOutput);
            if (current.length() == 0)
                return kProcessFailed;
            d.analogOutputValue = static_cast<float>(ReadNumber(current));
        } else {
            d.analogOutputValue = 0.0f;
        }
        Send(243);
        return 0;
    });
}

long CDTMCoreImpl::ClearFaults(long historical)
{
    return RunDeviceOperation([&]() -> long {
        CUrxDevice& d = m_hart;
        d.clearFaultsArgument = static_cast<uint32_t>(historical);
        Send(138);
        Send(136);
        StoreCurrentFaults();
        SetValue(kValveTripped, _bstr_t((d.currentFaults[6] & 0x01) ? L"1" : L"0"));
        SetValue(kHistoricalFaults,
                 CConversions::byte_array_to_string(d.historicalFaults, sizeof d.historicalFaults));
        return 0;
    });
}
