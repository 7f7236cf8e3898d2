// The partial stroke test and the trip test, and the test's settings and schedule.
#include "device/DTMCoreImpl.h"
#include "foundation/Conversions.h"

#include "device/DataSetItem.h"
#include "device/DeviceOperation.h"

using namespace DataSetItem;
using namespace DeviceResult;


namespace {

const long kPartialStrokeTest = 5;
const DWORD kTestStartMs = 3000;
const DWORD kTestPassMs = 100;
// Bounds the loop by passes, not by time: 3000 passes of 100 ms sleep for at least 300 seconds,
// and the two exchanges with the device in each pass come on top.
const int kTestPassLimit = 3000;
const long kPollOperation = 24;

// The trip test's failures, in the order they are looked for: current fault byte, bit, text.
struct TripFailure {
    int byte;
    uint8_t bit;
    const wchar_t* text;
};
// Only the first row that matches is reported, so a timeout hides an air supply fault set at the
// same time; reordering the rows changes the text the user sees.
const TripFailure kTripFailures[] = {
    {8, 0x80, L"TBT Fail -- Timeout"},
    {0, 0x04, L"TBT Fail -- Actuator Error"},
    {0, 0x08, L"TBT Fail -- Air Supply Low"},
    {6, 0x40, L"TBT Fail -- Pneum Train Integrity"},
};

} // namespace

// Formats what the last command 146 left in the device variables, so that command must be sent
// first. The two times are scaled by ten before storing: 1.25 is stored as 12.500.
void CDTMCoreImpl::StorePstResults()
{
    CUrxDevice& d = m_hart;
    SetValue(kPstPassed, FormatText(L"%u", d.pstResult1));
    SetValue(kPstFriction, FormatText(L"%.3f", d.pstResult2));
    SetValue(kPstLowerSpringRange, FormatText(L"%.3f", d.pstResult3));
    SetValue(kPstUpperSpringRange, FormatText(L"%.3f", d.pstResult4));
    SetValue(kPstBreakAwayPressure, FormatText(L"%.3f", d.pstResult5));
    SetValue(kPstDroop, FormatText(L"%.3f", d.pstResult6));
    SetValue(kPstExhaustTime, FormatText(L"%.3f", d.pstResult7 * 10.0));
    SetValue(kPstFillTime, FormatText(L"%.3f", d.pstResult8 * 10.0));
}

// Any kind other than 5 takes the trip test path, and the number itself goes to the device with
// command 190. Send and PollBusy throw on failure, which RunDeviceOperation turns into kFailed.
long CDTMCoreImpl::RunValveTest(long kind)
{
    return RunDeviceOperation([&]() -> long {
        CUrxDevice& d = m_hart;
        Send(136);
        StoreCurrentFaults();
        if (d.currentFaults[6] & 0x01) {
            SignalError(_bstr_t(L"URX Tripped.Could not run PST or TBT!"));
            return kProcessFailed;
        }
        const bool pst = kind == kPartialStrokeTest;
        if (pst) {
            Send(200);
            Send(210);
            // Refused only when both hold: flag 0x02 clear and info bit 0x80 set. With
            // configFlags[0] at 0x02 the test goes on whatever deviceInfo[1] says.
            if (!(d.configFlags[0] & 0x02) && (d.deviceInfo[1] & 0x80)) {
                SignalError(_bstr_t(L"PST is disabled on ATC valve by factory setting"));
                return kProcessFailed;
            }
            if (!(d.configFlags[2] & 0x80)) {
                SignalError(_bstr_t(L"Please enable PST by Hart!"));
                return kProcessFailed;
            }
        }
        d.valveTest1 = static_cast<uint32_t>(kind);
        Send(190);
        // The loop ends at the first idle answer, so a poll made before the device has begun would
        // pass for a finished test.
        Sleep(kTestStartMs);
        bool busy = true;
        for (int count = 0; count < kTestPassLimit && busy;) {
            // Keeps the shown values moving during the test.
            ReportResult(ReadDynamicValues(), kPollOperation);
            Sleep(kTestPassMs);
            ++count;
            busy = PollBusy();
        }
        if (busy)
            return kTimeOut;
        // The faults read before the start say nothing of this run, so they are fetched again
        // before being judged.
        Send(136);
        StoreCurrentFaults();
        if (!pst) {
            for (const TripFailure& failure : kTripFailures) {
                if (d.currentFaults[failure.byte] & failure.bit) {
                    SignalError(_bstr_t(failure.text));
                    return kProcessFailed;
                }
            }
            return 0;
        }
        if (d.currentFaults[7] & 0x40) {
            SignalError(_bstr_t(L"PST canceled by device!"));
            return kProcessFailed;
        }
        // A failed test still brings its results and curves; it is reported as failed after them.
        const bool failed = (d.currentFaults[6] & 0x08) != 0;
        if (failed)
            SignalError(_bstr_t(L"PST Failed!"));
        Send(146);
        StorePstResults();
        bool loaded = false;
        // Caught here, a load failure still reaches the check below, and exceptions that
        // RunDeviceOperation has no handler for do not escape it.
        try {
            loaded = LoadPstCurves();
        } catch (const CBaseException& failure) {
            // Whatever stopped the load, the test itself has run: it is reported as not loaded,
            // and the frame hears why, as of any other failed operation.
            SignalError(FailureText(failure));
        } catch (...) {
            ShowLoadError();
        }
        // A failed load outranks the verdict: a failed test without curves returns kFailed, not
        // kProcessFailed.
        if (!loaded)
            return kFailed;
        return failed ? kProcessFailed : kDone;
    });
}

long CDTMCoreImpl::WritePstSettings(long)
{
    if (!m_hart.IsConnected())
        return kFailed;
    if (m_invalidInputCount != 0)
        return kInvalidInput;
    // The mode is read but none is demanded; only a failed read stops the write.
    if (ReadDeviceMode() < 0)
        return kFailed;
    TakeFields(195);
    return m_hart.SendCmd(195) && !TellIfRefused(195) ? kDone : kFailed;
}

long CDTMCoreImpl::WritePstSchedule(long)
{
    return RunDeviceOperation([&]() -> long {
        CUrxDevice& d = m_hart;
        d.pstInterval = static_cast<uint32_t>(CConversions::leading_long(GetValue(kPstInterval)));
        d.schedule2 = static_cast<uint32_t>(CConversions::leading_long(GetValue(kPstDayOffset)));
        d.schedule3 = static_cast<uint32_t>(CConversions::leading_long(GetValue(kPstMinuteOfDay)));
        // With day offset and minute both 0, command 194 is skipped, while the cycle still goes
        // out with 196.
        if (d.schedule2 != 0 || d.schedule3 != 0)
            Send(194);
        d.schedule7 = static_cast<uint32_t>(CConversions::leading_long(GetValue(kPstCycleDays)));
        d.schedule8 = static_cast<uint32_t>(CConversions::leading_long(GetValue(kPstCycleMinutes)));
        Send(196);
        // Read after both writes, so the next run stored below is the device's own answer to the
        // new schedule.
        Send(218);
        SetValue(kPstNextDays, FormatText(L"%d", d.schedule4));
        SetValue(kPstNextMinutes, FormatText(L"%d", d.schedule5));
        return 0;
    });
}
