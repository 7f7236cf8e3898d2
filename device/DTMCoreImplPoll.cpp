// The live-value poll and the mode change.
#include "device/DTMCoreImpl.h"

#include "device/DataSetItem.h"
#include "device/DeviceOperation.h"
#include "device/HartResponseCode.h"
#include "device/PressureUnit.h"
#include "dtmbase/UserDialog.h"
#include "foundation/Conversions.h"

using namespace DataSetItem;
using namespace DeviceResult;

namespace {

// The values a poll writes; their modified marks are cleared afterwards.
const long kPolledIds[] = {
    kInputSignal, kValvePosition, kReportedPressureUnit, kActuatorPressure, kSupplyPressure, kPilotPressure,
    kActuatorPressure1, kActuatorPressure2, kRawSignal, kRawPosition, kRawPressure1, kIpOutput, kLowerStop,
    kUpperStop, kBoardTemperature, kMinimumTemperature, kMaximumTemperature, kIpCurrent, kRawPressure2,
    kRawSupplyPressure, kRawPilotPressure, kOperatingMode, kModeStatus, kCurrentFaults, kValveTripped,
    kHistoricalFaults,
};

const wchar_t kDeviceTypeTitle[] = L"Tav II URX HART";
const wchar_t kFailSafeText[] = L"Can not Change Mode.\nPlease Clear Faults first and then try again.";
const unsigned long kSubStateFailSafe = 2;

} // namespace

void CDTMCoreImpl::StoreDynamicValues()
{
    m_hart.SendCmd(3);
    SetValue(kInputSignal, FormatText(L"%.2f", m_hart.loopCurrent));
    SetValue(kValvePosition, FormatText(L"%.2f", m_hart.pvValue));
    SetValue(kReportedPressureUnit, FormatText(L"%u", m_hart.pressureUnit));
    if (const PressureUnit* unit = FindPressureUnit(GetValue(kReportedPressureUnit))) {
        SetValue(kActuatorPressure, FormatText(L"%.*f", unit->decimals, m_hart.svValue));
        m_pressureResolution = unit->resolution;
    }
}

long CDTMCoreImpl::ReadDynamicValues()
{
    SignalProgress(_bstr_t(L""), 0, false);
    StoreDynamicValues();
    SignalProgress(_bstr_t(L""), 100, false);
    return 0;
}

long CDTMCoreImpl::PollLiveValues()
{
    SignalProgress(_bstr_t(L""), 0, false);
    StoreDynamicValues();

    m_hart.SendCmd(201);
    if (const PressureUnit* unit = FindPressureUnit(GetValue(kReportedPressureUnit))) {
        SetValue(kSupplyPressure, FormatText(L"%.*f", unit->decimals, m_hart.analogValue3));
        SetValue(kPilotPressure, FormatText(L"%.*f", unit->decimals, m_hart.analogValue4));
        SetValue(kActuatorPressure1, FormatText(L"%.*f", unit->decimals, m_hart.analogValue1));
        SetValue(kActuatorPressure2, FormatText(L"%.*f", unit->decimals, m_hart.analogValue2));
    }

    m_hart.SendCmd(141);
    StoreFields(141);

    m_hart.SendCmd(131);
    SetValue(kRawPressure2, FormatText(L"%d", m_hart.live5));
    SetValue(kRawSupplyPressure, FormatText(L"%d", m_hart.live6));
    SetValue(kRawPilotPressure, FormatText(L"%d", m_hart.live7));
    SignalProgress(_bstr_t(L""), 50, false);

    // Only a mode the device sent is shown: an unanswered read would repeat an older one.
    if (m_hart.SendCmd(249) && !HartResponseCode::IsError(m_hart.lastResponseCode)) {
        SetValue(kOperatingMode, FormatText(L"%u", m_hart.deviceMode));
        SetValue(kModeStatus, FormatText(L"%u", m_hart.deviceModeAux));
    }

    m_hart.SendCmd(136);
    SetValue(kCurrentFaults, CConversions::byte_array_to_string(m_hart.currentFaults, sizeof m_hart.currentFaults));
    SetValue(kValveTripped, _bstr_t((m_hart.currentFaults[6] & 0x01) ? L"1" : L"0"));
    SetValue(kHistoricalFaults,
             CConversions::byte_array_to_string(m_hart.historicalFaults, sizeof m_hart.historicalFaults));

    // Live values are no change of the data set: polling never makes it dirty.
    for (long id : kPolledIds)
        m_values[GetParameterIndex(id)].ClearModified();
    SignalProgress(_bstr_t(L""), 100, false);
    return 0;
}

long CDTMCoreImpl::ChangeDeviceMode()
{
    CBaseException failure;
    long result = kFailed;
    const bool done = CatchAndStore(failure, CODE_SITE(L"CDTMCoreImpl::ChangeMode"), [&] {
        const unsigned long requested = static_cast<unsigned long>(CConversions::leading_long(GetValue(kModeToSet)));
        m_hart.deviceMode = requested;
        m_hart.deviceModeAux = ~requested & 0xFF;
        // A warning is an answer: the command was carried out.
        const bool accepted = m_hart.SendCmd(135) && !HartResponseCode::IsError(m_hart.lastResponseCode);
        const bool read = m_hart.SendCmd(249) && !HartResponseCode::IsError(m_hart.lastResponseCode);
        // Without the read the variables hold the mode asked for, not the device's.
        if (!read)
            return;
        SetValue(kOperatingMode, FormatText(L"%u", m_hart.deviceMode));
        SetValue(kModeStatus, FormatText(L"%u", m_hart.deviceModeAux));
        if (m_hart.deviceModeAux == kSubStateFailSafe && IsPrivateDialogEnabled())
            CUserDialog(this).ShowDialog(0, _bstr_t(kDeviceTypeTitle), _bstr_t(kFailSafeText));
        // The mode read back is the mode in force: a device that kept its old one refused.
        result = accepted && read && m_hart.deviceMode == requested ? kDone : kFailed;
    });
    if (done)
        return result;
    SignalError(FailureText(failure));
    return kFailed;
}
