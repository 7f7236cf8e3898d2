// Autotune, find stops, the procedure cancel and the control parameters.
#include "device/DTMCoreImpl.h"
#include "foundation/Conversions.h"

#include "device/DataSetItem.h"
#include "device/DeviceOperation.h"
#include "device/HartResponseCode.h"
#include "device/PressureUnit.h"
#include "dtmbase/UIManager.h"

using namespace DataSetItem;
using namespace DeviceResult;

namespace {

const DWORD kFindStopsIntervalMs = 2000;
const DWORD kAutotuneIntervalMs = 3000;
const int kProcedurePassLimit = 100;

// Any unit the device class does not know is sent the supply value of psi.
const float kDefaultAutotuneSupply = 30.0f;

float AutotuneSupply(uint32_t code)
{
    const PressureUnit* unit = FindPressureUnit(code);
    return unit ? unit->autotuneSupply : kDefaultAutotuneSupply;
}

} // namespace

long CDTMCoreImpl::WritePidParameters(long)
{
    return RunDeviceOperation([&]() -> long {
        TakeFields(173);
        Send(173);
        Send(216);
        StoreFields(216);
        return 0;
    });
}

long CDTMCoreImpl::ReadPidParameters(long)
{
    return RunDeviceOperation([&]() -> long {
        Send(216);
        StoreFields(216);
        return 0;
    });
}

long CDTMCoreImpl::CancelProcedure()
{
    m_cancel = 0;
    SendJudged(253);
    if (HartResponseCode::IsError(m_hart.lastResponseCode)) {
        GetUIManager()->NotifyAll(kFailed, _bstr_t(DeviceOperation::ItemKey(DeviceOperation::kCancel).c_str()));
        return kFailed;
    }
    GetUIManager()->NotifyAll(DeviceNotice::NoticeOf(DeviceOperation::kCancel), _bstr_t(L""));
    return 0;
}

long CDTMCoreImpl::EndProcedure(long waited, uint8_t failedBit, const wchar_t* failedText)
{
    if (m_cancel)
        return CancelProcedure() < 0 ? kFailed : kCancelled;
    if (waited == kTimeOut)
        return kTimeOut;
    Send(136);
    StoreCurrentFaults();
    // The device tells a failed procedure by a bit of current fault byte 1.
    if (m_hart.currentFaults[1] & failedBit) {
        SignalError(_bstr_t(failedText));
        return kProcessFailed;
    }
    return 0;
}

long CDTMCoreImpl::RunAutotune(long)
{
    // A cancel that came while nothing cancellable ran belongs to no operation.
    m_cancel = 0;
    return RunDeviceOperation([&]() -> long {
        if (const long gate = RequireMode(false))
            return gate;
        CUrxDevice& d = m_hart;
        d.autotune2 = 0;
        d.autotune3 = 0;
        d.autotune4 = 0;
        d.autotune5 = 1.0f;
        d.autotune6 = 1.0f;
        Send(3);
        SetValue(kReportedPressureUnit, FormatText(L"%u", d.pressureUnit));
        d.autotune1 = AutotuneSupply(d.pressureUnit);
        if (GetValue(kAutotuneAggressiveness).length() != 0)
            d.autotune2 = CConversions::leading_long(GetValue(kAutotuneAggressiveness));
        Send(189);
        const long waited = WaitWhileBusy(kAutotuneIntervalMs, kProcedurePassLimit, true);
        if (const long ended = EndProcedure(waited, 0x04, L"Autotune Failed!"))
            return ended;
        Send(216);
        StoreFields(216);
        return 0;
    });
}

long CDTMCoreImpl::RunFindStops(long)
{
    // A cancel that came while nothing cancellable ran belongs to no operation.
    m_cancel = 0;
    bool restore = false;
    const long result = RunDeviceOperation([&]() -> long {
        if (const long gate = RequireMode(false))
            return gate;
        CUrxDevice& d = m_hart;
        Send(210);
        if (d.configFlags[0] & 0x04) {
            d.configFlags[0] &= static_cast<uint8_t>(~0x04);
            Send(165);
            restore = true;
        } else {
            SetValue(kLatchTrip, _bstr_t(L"0"));
            GetUIManager()->NotifyAll(kLatchTrip, _bstr_t(L""));
        }
        Send(180);
        const long waited = WaitWhileBusy(kFindStopsIntervalMs, kProcedurePassLimit, true);
        if (restore) {
            restore = false;
            RewriteConfiguration([](uint8_t* flags) { flags[0] |= 0x04; });
        }
        return EndProcedure(waited, 0x02, L"Find Stops Failed!");
    });
    if (restore) {
        // The failure came after latch trips were switched off: switch them on again.
        RunDeviceOperation([&]() -> long {
            RewriteConfiguration([](uint8_t* flags) { flags[0] |= 0x04; });
            return 0;
        });
    }
    return result;
}
