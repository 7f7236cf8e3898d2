// The download: the data set's device settings written into the device.
#include "device/DTMCoreImpl.h"

#include <cstdio>
#include <cstring>

namespace {

const wchar_t kScheduleIgnoredText[] =
    L"Changes of PST schedule will be ignored.\nTo set PST schedule, please press Apply button.";
const wchar_t kInvalidDateText[] = L"Invalid date: tag, descriptor and date were not written.";
const uint32_t kRetransmitterSelector = 57;

// The date of id 4000 as year (since 1900), month and day; false unless all three are there and
// in range, so that no undefined or impossible date goes to the device.
bool ParseDate(const _bstr_t& text, uint8_t (&bytes)[3])
{
    const char* chars = text;
    unsigned year = 0, month = 0, day = 0;
    if (!chars || sscanf(chars, "%u-%u-%u", &year, &month, &day) != 3)
        return false;
    if (year > 255 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    bytes[0] = static_cast<uint8_t>(day);
    bytes[1] = static_cast<uint8_t>(month);
    bytes[2] = static_cast<uint8_t>(year);
    return true;
}

void SetBit(uint8_t& flags, uint8_t bit, bool set)
{
    flags = static_cast<uint8_t>(set ? (flags | bit) : (flags & ~bit));
}

} // namespace

void CDTMCoreImpl::CopyTextPadded(size_t width, char* field, const _bstr_t& text)
{
    memset(field, ' ', width);
    const char* chars = text.length() ? static_cast<const char*>(text) : nullptr;
    if (chars)
        memcpy(field, chars, std::min(strlen(chars), width));
}

long CDTMCoreImpl::DownloadAll()
{
    if (!m_hart.IsConnected())
        return -1;
    if (m_invalidInputCount != 0)
        return -7;
    const long mode = ReadDeviceMode();
    if (mode < 0)
        return -1;
    if (mode != 0) {
        SignalError(_bstr_t(L"Please Set to Setup Mode."));
        return -3;
    }
    if (m_pstScheduleChanged)
        SignalError(_bstr_t(kScheduleIgnoredText));
    return RunDeviceOperation([&]() -> long {
        CUrxDevice& d = m_hart;
        auto number = [&](long id) { return ReadDecimal(GetValue(id)); };
        auto real = [&](long id) { return static_cast<float>(ReadNumber(GetValue(id))); };
        SignalProgress(_bstr_t(L""), 0, false);

        Send(210);
        const long lock = number(4006);
        SetBit(d.configFlags[0], 0x02, number(3000) == 1);
        SetBit(d.configFlags[0], 0x04, number(4005) == 1);
        SetBit(d.configFlags[2], 0x01, lock != 0 && lock != 2);
        SetBit(d.configFlags[2], 0x02, lock != 0 && lock != 1);
        SetBit(d.configFlags[2], 0x10, number(16019) == 1);
        SetBit(d.configFlags[2], 0x20, number(16018) == 1);
        SetBit(d.configFlags[2], 0x40, number(16020) == 1);
        SetBit(d.configFlags[2], 0x80, number(16021) == 1);
        d.configByte2 = static_cast<uint32_t>(number(4001));
        d.pressureUnit = static_cast<uint32_t>(number(4003));
        Send(165);
        SetValue(4007, GetValue(4003));
        SignalProgress(_bstr_t(L""), 30, false);

        CopyTextPadded(sizeof d.tag, d.tag, GetValue(1006));
        memset(d.descriptor, 0, sizeof d.descriptor);
        CopyTextPadded(sizeof d.descriptor, d.descriptor, GetValue(1007));
        if (ParseDate(GetValue(4000), d.date.bytes)) {
            Send(18);
            SetValue(1001, GetValue(1006));
            SetValue(1002, GetValue(1007));
        } else {
            SignalError(_bstr_t(kInvalidDateText));
        }

        memset(d.message, 0, sizeof d.message);
        CopyTextPadded(sizeof d.message, d.message, GetValue(3001));
        Send(17);

        if (GetValue(1008).length() == 0)
            return -7;
        d.finalAssemblyNumber = static_cast<uint32_t>(number(1008));
        Send(19);
        SetValue(1004, GetValue(1008));

        TakePstSettings();
        Send(195);
        SignalProgress(_bstr_t(L""), 50, false);

        d.pidP = static_cast<uint32_t>(number(8000));
        d.pidI = static_cast<uint32_t>(number(8001));
        d.pidD = static_cast<uint32_t>(number(8002));
        d.pAdj = number(8003);
        d.beta = number(8005);
        d.deadZone = static_cast<uint32_t>(real(8004) * 163.84f);
        d.boost = static_cast<uint32_t>(number(8007));
        d.positionCompensation = static_cast<uint32_t>(number(8006));
        Send(173);

        d.positionErrorBand = real(5000);
        d.positionErrorFlag = static_cast<uint32_t>(number(5001));
        if (number(5001) == 1)
            d.positionErrorTime = real(5002);
        d.valveStuckLimit = real(5003);
        d.nearClosed = real(5004);
        d.supplyLimitLow = real(5005);
        d.supplyLimitHigh = real(5006);
        d.linkageLimit = real(5007);
        Send(175);
        SignalProgress(_bstr_t(L""), 70, false);

        d.retransmitterRangeLow = real(10001);
        d.retransmitterRangeHigh = real(10000);
        d.retransmitterSelector = kRetransmitterSelector;
        Send(242);

        if (GetValue(7004).length() == 0)
            SetValue(7004, _bstr_t(L"0"));
        d.burstModeControl = static_cast<uint32_t>(number(7004));
        Send(109);
        if (d.burstModeControl == 1) {
            d.burstCommand = static_cast<uint32_t>(number(7005));
            Send(108);
        }

        d.switchConfig5 = static_cast<uint32_t>(number(6000));
        d.switchConfig6 = real(6002);
        d.switchConfig4 = static_cast<uint32_t>(number(6001));
        Send(134);

        d.settingSelector = 6;
        d.settingValue = static_cast<uint32_t>(number(12002));
        Send(247);
        d.settingSelector = 7;
        d.settingValue = static_cast<uint32_t>(number(12003));
        Send(247);
        SignalProgress(_bstr_t(L""), 100, false);
        return 0;
    });
}
