// Identity texts and factory defaults.
#include "device/DTMCoreImpl.h"

#include <cstring>

#include "device/DataSetItem.h"
#include "device/DeviceOperation.h"

using namespace DataSetItem;
using namespace DeviceResult;

namespace {

// Fault limits the factory defaults write (the byte setting goes out as read).
const float kErrorBand = 10.0f, kErrorTime = 60.0f, kSupplyLow = 30.0f, kSupplyHigh = 120.0f;
const float kNearClosed = 2.0f, kValveStuck = 3.0f, kLinkage = 2.0f;
const uint32_t kPsi = 6;

} // namespace

// Writes the edited texts and the air action in three steps, looking at m_cancel before each one.
// A cancel stops only what has not been sent: one that comes during command 18 leaves the new tag
// and descriptor in the device, with the message and the configuration as they were.
long CDTMCoreImpl::WriteIdentityTexts(long)
{
    // A cancel that came while nothing cancellable ran belongs to no operation.
    m_cancel = 0;
    return RunDeviceOperation([&]() -> long {
        // A nonzero gate is itself the result code and ends the operation before any text is sent.
        if (const long gate = RequireMode(false))
            return gate;
        if (m_cancel)
            return kCancelled;
        CUrxDevice& d = m_hart;
        // Command 18 carries the date too. It is not taken from the data set here, so it goes out
        // as m_hart holds it.
        CopyTextPadded(sizeof d.tag, d.tag, GetValue(kEditedTag));
        CopyTextPadded(sizeof d.descriptor, d.descriptor, GetValue(kEditedDescriptor));
        Send(18);
        SetValue(kTag, GetValue(kEditedTag));
        SetValue(kDescriptor, GetValue(kEditedDescriptor));
        if (m_cancel)
            return kCancelled;
        CopyTextPadded(sizeof d.message, d.message, GetValue(kMessage));
        Send(17);
        if (m_cancel)
            return kCancelled;
        // Only the text "1" is air to open.
        const _bstr_t airAction = GetValue(kAirToOpen);
        // The length is tested first because an empty _bstr_t can convert to a null pointer, which
        // wcscmp must not get. "01" or an empty text clears the bit.
        const bool airToOpen = airAction.length() == 1 && wcscmp(airAction, L"1") == 0;
        RewriteConfiguration([&](uint8_t* flags) {
            flags[0] = static_cast<uint8_t>(airToOpen ? (flags[0] | 0x02) : (flags[0] & ~0x02));
        });
        return 0;
    });
}

long CDTMCoreImpl::RestoreDefaults(long)
{
    const int decimals = PressureDecimals(GetValue(kReportedPressureUnit));
    return RunDeviceOperation([&]() -> long {
        if (const long gate = RequireMode(false))
            return gate;
        CUrxDevice& d = m_hart;
        RewriteConfiguration([&](uint8_t* flags) {
            // Sets 0x02, which StrokeValve reads as air to open, and 0x04, the latch trips.
            flags[0] |= 0x06;
            // Clears the two button lock bits, as lock number 0 does in the download, and sets the
            // top three; the bits between stay. For example, 0x13 becomes 0xF0.
            flags[2] = static_cast<uint8_t>((flags[2] & ~0x03) | 0xE0);
            d.configValue2 = 0.0f;
            d.configValue3 = 100.0f;
            d.pressureUnit = kPsi;
            d.configByte2 = 0;
        });
        // Reads the configuration back, so that the data set is filled from the device's answer.
        Send(210);
        StoreConfiguration();

        Send(3);
        SetValue(kReportedPressureUnit, FormatText(L"%u", d.pressureUnit));
        SetValue(kPressureUnit, FormatText(L"%u", d.pressureUnit));

        // Command 212 reads the limits that 175 writes, so a field not assigned below keeps the
        // device's value; the second 212 fetches the result for storing.
        Send(212);
        d.positionErrorBand = kErrorBand;
        d.positionErrorFlag = 1;
        d.positionErrorTime = kErrorTime;
        d.supplyLimitLow = kSupplyLow;
        d.supplyLimitHigh = kSupplyHigh;
        d.nearClosed = kNearClosed;
        d.valveStuckLimit = kValveStuck;
        d.linkageLimit = kLinkage;
        Send(175);
        Send(212);
        StoreFaultLimits(decimals);

        d.pidP = 100;
        d.pidI = 160;
        d.pidD = 20;
        d.pAdj = 30;
        d.beta = -2;
        d.pidWord6 = 0;
        d.positionCompensation = 13;
        d.deadZone = 0;
        d.boost = 4;
        // The tuning values go out with 173 and are read back with 216 before they are stored.
        Send(173);
        Send(216);
        StoreFields(216);
        return 0;
    });
}
