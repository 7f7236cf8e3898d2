// The download: the data set's device settings written into the device.
#include "device/DTMCoreImpl.h"
#include "foundation/Conversions.h"

#include <cstdio>
#include <cstring>

#include "device/DataSetItem.h"
#include "device/DeviceOperation.h"
#include "device/TransferField.h"

using namespace DataSetItem;
using namespace DeviceResult;

namespace {

const wchar_t kScheduleIgnoredText[] =
    L"Changes of PST schedule will be ignored.\nTo set PST schedule, please press Apply button.";
const wchar_t kInvalidDateText[] = L"Invalid date: tag, descriptor and date were not written.";
const uint32_t kRetransmitterSelector = 57;

// The device date's text as year (since 1900), month and day; false unless all three are there
// and in range, so that no undefined or impossible date goes to the device.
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

void CDTMCoreImpl::TakeFields(int command)
{
    CUrxDevice& d = m_hart;
    for (size_t index = 0; index < TransferField::kCount; ++index) {
        const TransferField& field = TransferField::kTable[index];
        if (field.writtenBy != command)
            continue;
        const _bstr_t text = GetValue(field.item);
        switch (field.format) {
        case TransferField::Format::Unsigned:
            d.*field.unsignedField = static_cast<uint32_t>(CConversions::leading_long(text));
            break;
        case TransferField::Format::Signed:
            d.*field.signedField = CConversions::leading_long(text);
            break;
        case TransferField::Format::Fixed2:
        case TransferField::Format::Pressure:
            d.*field.realField = static_cast<float>(ReadNumber(text));
            break;
        case TransferField::Format::Scaled:
            // Only unsigned fields are scaled on their way to the device.
            d.*field.unsignedField =
                static_cast<uint32_t>(static_cast<float>(ReadNumber(text)) * static_cast<float>(field.divisor));
            break;
        case TransferField::Format::ConfigFlag:
            SetBit(d.configFlags[field.flagByte], field.flagBit, CConversions::leading_long(text) == 1);
            break;
        }
    }
}

// The download writes its commands in this order, each command's plain fields taken by the walk
// of the transfer table; the texts, the date, the lock bits, the conditional fields and the
// selectors are taken beside it.
long CDTMCoreImpl::DownloadAll()
{
    if (!m_hart.IsConnected())
        return kFailed;
    if (m_invalidInputCount != 0)
        return kInvalidInput;
    const long mode = ReadDeviceMode();
    if (mode < 0)
        return kFailed;
    if (mode != 0) {
        SignalError(_bstr_t(L"Please Set to Setup Mode."));
        return kWrongMode;
    }
    if (m_pstScheduleChanged)
        SignalError(_bstr_t(kScheduleIgnoredText));
    return RunDeviceOperation([&]() -> long {
        CUrxDevice& d = m_hart;
        auto number = [&](long id) { return CConversions::leading_long(GetValue(id)); };
        auto write = [&](int command) {
            TakeFields(command);
            Send(command);
        };
        SignalProgress(_bstr_t(L""), 0, false);

        // The configuration is read first: what the data set does not hold goes back as read.
        Send(210);
        // The lock is one number over two bits; a number outside 0 to 3 sets both.
        const long lock = number(kButtonLock);
        SetBit(d.configFlags[2], 0x01, lock != 0 && lock != 2);
        SetBit(d.configFlags[2], 0x02, lock != 0 && lock != 1);
        write(165);
        SetValue(kReportedPressureUnit, GetValue(kPressureUnit));
        SignalProgress(_bstr_t(L""), 30, false);

        CopyTextPadded(sizeof d.tag, d.tag, GetValue(kEditedTag));
        memset(d.descriptor, 0, sizeof d.descriptor);
        CopyTextPadded(sizeof d.descriptor, d.descriptor, GetValue(kEditedDescriptor));
        if (ParseDate(GetValue(kDeviceDate), d.date.bytes)) {
            Send(18);
            SetValue(kTag, GetValue(kEditedTag));
            SetValue(kDescriptor, GetValue(kEditedDescriptor));
        } else {
            SignalError(_bstr_t(kInvalidDateText));
        }

        memset(d.message, 0, sizeof d.message);
        CopyTextPadded(sizeof d.message, d.message, GetValue(kMessage));
        Send(17);

        // No number is no final assembly number: the download ends here.
        if (GetValue(kEditedFinalAssemblyNumber).length() == 0)
            return kInvalidInput;
        write(19);
        SetValue(kFinalAssemblyNumber, GetValue(kEditedFinalAssemblyNumber));

        write(195);
        SignalProgress(_bstr_t(L""), 50, false);

        write(173);

        // The time of the position error check goes only with the check.
        if (number(kPositionErrorEnable) == 1)
            d.positionErrorTime = static_cast<float>(ReadNumber(GetValue(kPositionErrorTime)));
        write(175);
        SignalProgress(_bstr_t(L""), 70, false);

        d.retransmitterSelector = kRetransmitterSelector;
        write(242);

        if (GetValue(kBurstMode).length() == 0)
            SetValue(kBurstMode, _bstr_t(L"0"));
        d.burstModeControl = static_cast<uint32_t>(number(kBurstMode));
        Send(109);
        // The burst command matters only in burst mode.
        if (d.burstModeControl == 1) {
            d.burstCommand = static_cast<uint32_t>(number(kBurstCommand));
            Send(108);
        }

        write(134);

        for (const FaultActionSetting& setting : kFaultActionSettings) {
            d.settingSelector = setting.selector;
            d.settingValue = static_cast<uint32_t>(number(setting.item));
            Send(247);
        }
        SignalProgress(_bstr_t(L""), 100, false);
        return 0;
    });
}
