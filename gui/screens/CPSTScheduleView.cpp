/*
 * Plans the next PST from a picked date and time, and checks the PST settings before they are
 * sent. OnApplySchedule disables the buttons and calls SendSchedule, which has PlanSchedule turn
 * the time into a place in a repeating cycle, writes four numbers and then starts the device
 * operation. OnApplyPSTSettings sends nothing while an entry is invalid or the friction limits are
 * crossed. InitScheduleDisplay has to run before the range or the schedule is used, since it
 * stores the picker's window.
 */
#include "gui/screens/CPSTScheduleView.h"

#include <commctrl.h>

#include "device/DataSetItem.h"
#include "device/DeviceOperation.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "gui/framework/controls/CDtmControlBase.h"
#include "gui/framework/controls/CDtmTextControl.h"
#include "gui/framework/CUIController.h"
#include "gui/framework/IUIController.h"
#include "gui/framework/UIHelpers.h"
#include "gui/screens/ItemReading.h"

using DataSetItem::ItemKey;

namespace {

const wchar_t kCaption[] = L"Tav II URX HART";
constexpr long long kDay = 86400;

enum : long {
    kMinimumPressure = 11,
    kFrictionLow = 15,
    kFrictionHigh = 16,
    kBreakout = 17,
    kDroop = 18,
    kInterval = 22,
};

// Midnight local time on 1 January 2006; tm_mon stays 0, which is January. The -1 lets mktime work
// out daylight saving itself.
std::time_t MakeEpoch()
{
    std::tm start = {};
    start.tm_year = 2006 - 1900;
    start.tm_mday = 1;
    start.tm_isdst = -1;
    return std::mktime(&start);
}

// Once, when the library is loaded.
const std::time_t g_scheduleEpoch = MakeEpoch();

const wchar_t* Text(const _bstr_t& text) { return text.length() ? static_cast<const wchar_t*>(text) : L""; }

void WriteInt(IUIController* controller, const wchar_t* tag, long long number)
{
    _variant_t value;
    value.vt = VT_INT;
    value.intVal = static_cast<int>(number);
    controller->SetValue(tag, value);
}

// Whole hours and minutes of seconds past their whole days, as minutes.
long long MinutesOfDay(long long seconds) { return (seconds % kDay) / 3600 * 60 + (seconds % 3600) / 60; }

// Copies the fields at once, because localtime returns a shared buffer that a later call may
// overwrite. False when the time has no local representation.
bool ToSystemTime(std::time_t time, SYSTEMTIME& result)
{
    const std::tm* local = std::localtime(&time);
    if (!local)
        return false;
    result = SYSTEMTIME{};
    result.wYear = static_cast<WORD>(local->tm_year + 1900);
    result.wMonth = static_cast<WORD>(local->tm_mon + 1);
    result.wDay = static_cast<WORD>(local->tm_mday);
    result.wDayOfWeek = static_cast<WORD>(local->tm_wday);
    result.wHour = static_cast<WORD>(local->tm_hour);
    result.wMinute = static_cast<WORD>(local->tm_min);
    result.wSecond = static_cast<WORD>(local->tm_sec);
    return true;
}

} // namespace

// Places the planned time in a cycle of intervalDays counted from the epoch, then works back to
// where now lies in that cycle. With an interval of 7 and a time 10 days 9:30 after the epoch,
// dayOffset is 10 % 7 = 3 and minuteOfDay is 570. One day before that time the cycle stands at 2
// days and 570 minutes.
bool CPSTScheduleView::PlanSchedule(std::time_t planned, std::time_t now, long long intervalDays, Plan& plan)
{
    // The interval divides: a device item of zero days or less plans nothing.
    if (intervalDays < 1)
        return false;
    const long long elapsed = static_cast<long long>(planned) - static_cast<long long>(g_scheduleEpoch);
    plan.dayOffset = (elapsed / kDay) % intervalDays;
    plan.minuteOfDay = MinutesOfDay(elapsed) % 1440;
    // Rebuilt from days and minutes, so the seconds of the planned time are dropped.
    const long long offset = plan.dayOffset * kDay + plan.minuteOfDay / 60 * 3600 + plan.minuteOfDay % 60 * 60;
    const long long ahead = static_cast<long long>(planned) - static_cast<long long>(now);
    // When the planned time is further ahead than its offset, now belongs to the previous cycle
    // and one interval is added. With the offset 3 days 9:30, an interval of 7 and 5 days to go,
    // this gives 5 days 9:30. A planned time just past makes ahead negative, which moves the place
    // beyond the offset.
    const long long remaining = ahead <= offset ? offset - ahead : offset + intervalDays * kDay - ahead;
    plan.cycleDays = remaining / kDay;
    plan.cycleMinutes = MinutesOfDay(remaining);
    return true;
}

std::time_t CPSTScheduleView::FromSystemTime(const SYSTEMTIME& time)
{
    std::tm local = {};
    local.tm_year = time.wYear - 1900;
    local.tm_mon = time.wMonth - 1;
    local.tm_mday = time.wDay;
    local.tm_hour = time.wHour;
    local.tm_min = time.wMinute;
    local.tm_sec = time.wSecond;
    // Lets mktime decide whether daylight saving applies on the picked date.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

std::time_t CPSTScheduleView::ScheduleEpoch() { return g_scheduleEpoch; }

// Uses the user's own date and time formats and leaves out the seconds. A time without a local
// representation gives an empty text.
_bstr_t CPSTScheduleView::FormatDateTime(std::time_t time)
{
    SYSTEMTIME local = {};
    if (!ToSystemTime(time, local))
        return _bstr_t(L"");
    wchar_t date[128] = {};
    wchar_t clock[64] = {};
    ::GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr, date, 128);
    ::GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &local, nullptr, clock, 64);
    return _bstr_t(date) + L"  " + clock;
}

void CPSTScheduleView::InitScheduleDisplay()
{
    // Shown first as a fallback: ShowNextPSTTime leaves the text alone when there is no controller
    // or a read fails.
    SetWindowTextFromBstr(::GetDlgItem(m_hWnd, m_items.nextPst), FormatDateTime(std::time(nullptr)));
    ShowNextPSTTime();
    m_schedulePicker = ::GetDlgItem(m_hWnd, m_items.picker);
    // Held in a local so that the text stays valid while the picker handles the message.
    const _bstr_t format = GetLocaleDateTimeFormat();
    ::SendMessageW(m_schedulePicker, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(Text(format)));
}

void CPSTScheduleView::ShowNextPSTTime()
{
    if (!m_pController)
        return;
    CatchAndLog(CODE_SITE(L"CPSTScheduleView::ShowNextPSTTime"), [&] {
        const long long days = ReadItemInteger(m_pController, ItemKey<DataSetItem::kPstNextDays>);
        const long long minutes = ReadItemInteger(m_pController, ItemKey<DataSetItem::kPstNextMinutes>);
        // The stored values are a distance from now: 2 days and 90 minutes are 178200 seconds.
        const std::time_t next = std::time(nullptr) + static_cast<std::time_t>(days * kDay + minutes * 60);
        // A sum that cannot be shown as local time leaves the earlier text in place.
        if (std::localtime(&next))
            SetWindowTextFromBstr(::GetDlgItem(m_hWnd, m_items.nextPst), FormatDateTime(next));
    });
}

void CPSTScheduleView::UpdateScheduleRange()
{
    if (!m_pController)
        return;
    CatchAndLog(CODE_SITE(L"CPSTScheduleView::UpdateScheduleRange"), [&] {
        const long interval = ReadItemInteger(m_pController, ItemKey<DataSetItem::kPstInterval>);
        const std::time_t now = std::time(nullptr);
        std::tm later = *std::localtime(&now);
        // The day may run past the end of the month, since mktime normalises it: 30 January plus 5
        // becomes day 35, which is 4 February. Unlike adding seconds, this keeps the clock time
        // across a daylight saving change.
        later.tm_mday += interval;
        later.tm_isdst = -1;
        SYSTEMTIME range[2] = {};
        // The range is replaced only when both ends convert; otherwise the picker keeps the one it
        // has.
        if (!ToSystemTime(now, range[0]) || !ToSystemTime(std::mktime(&later), range[1]))
            return;
        ::SendMessageW(m_schedulePicker, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range));
    });
}

void CPSTScheduleView::UpdatePressureUnits()
{
    if (!m_pController)
        return;
    long unit = 0;
    if (!CatchAndLog(CODE_SITE(L"CPSTScheduleView::UpdatePressureUnits"),
                     [&] { unit = ReadItemInteger(m_pController, ItemKey<DataSetItem::kPressureUnit>); }))
        return;
    // Also keeps a refused text from being converted twice for the same change.
    if (unit == m_pressureUnit)
        return;
    const _bstr_t name = GetPressureUnitName(unit);
    // One decimal for psi, three for bar and none for other units: 100 psi, about 6.89476 bar, is
    // shown as 6.895.
    const int decimals = unit == kUnitPsi ? 1 : unit == kUnitBar ? 3 : 0;
    for (long id : {kMinimumPressure, kFrictionLow, kFrictionHigh, kBreakout, kDroop}) {
        auto* text = dynamic_cast<CDtmTextControl*>(GetControl(id));
        if (!text)
            continue;
        // A failure on one field leaves the others to be done.
        CatchAndLog(CODE_SITE(L"CPSTScheduleView::UpdatePressureUnits"), [&] {
            if (IsInvalid(id)) {
                // The refused text is still the user's: it follows the unit.
                HWND edit = text->GetWindowHandle();
                const double typed = CConversions::string_to_double(Text(GetWindowTextAsBstr(edit)));
                const float converted = ConvertPressure(static_cast<float>(typed), m_pressureUnit, unit);
                SetWindowTextFromBstr(edit, FormatDouble(converted, decimals));
            }
            text->SetUnit(name);
            text->SetPressureUnit(unit);
        });
    }
    // Updated after the loop, which converts from the old unit.
    m_pressureUnit = unit;
}

void CPSTScheduleView::OnApplySchedule()
{
    if (!ValidateControls(kInterval) || !m_pController)
        return;
    // Must come before the buttons are disabled, or the restore below would bring back the
    // disabled state.
    SaveOperationControlsState();
    DisableOperationControls();
    // Stays false when SendSchedule throws, so an exception gives the buttons back just as a
    // refusal does.
    bool sent = false;
    CatchAndLog(CODE_SITE(L"CPSTScheduleView::OnApplySchedule"), [&] { sent = SendSchedule(); });
    // Nothing sent: the buttons are the user's again.
    if (!sent)
        ApplyOperationControlsState(m_savedOperationMask, true);
}

// Returns false only before anything is written: on too short an interval, or when the user
// declines to move a past time to the present.
bool CPSTScheduleView::SendSchedule()
{
    const long interval = ReadItemInteger(m_pController, ItemKey<DataSetItem::kPstInterval>);
    const bool dialogs = m_pController->IsPrivateDialogEnabled();
    if (interval < 1) {
        if (dialogs)
            ::MessageBoxW(m_hWnd, L"The PST interval must be at least 1 day.", kCaption, MB_ICONERROR | MB_OK);
        return false;
    }
    SYSTEMTIME picked = {};
    ::SendMessageW(m_schedulePicker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&picked));
    std::time_t planned = FromSystemTime(picked);
    // With dialogs off no question is asked, and a past time is replaced straight away.
    if (planned < std::time(nullptr)) {
        if (dialogs && ::MessageBoxW(m_hWnd,
                                     L"The selected next PST time has been past. \r\nDo you want set the Next PST "
                                     L"to CURRENT?",
                                     kCaption, MB_YESNO) != IDYES)
            return false;
        planned = std::time(nullptr) + 1;
        // The picker is moved as well, so that it shows the time actually sent.
        SYSTEMTIME shown = {};
        if (ToSystemTime(planned, shown))
            ::SendMessageW(m_schedulePicker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&shown));
    }
    Plan plan;
    // Only the offset and the minute are used from this call, and neither depends on now, so
    // planned serves for both times. The interval was checked above, so the call cannot refuse.
    PlanSchedule(planned, planned, interval, plan);
    WriteInt(m_pController, ItemKey<DataSetItem::kPstDayOffset>, plan.dayOffset);
    WriteInt(m_pController, ItemKey<DataSetItem::kPstMinuteOfDay>, plan.minuteOfDay);
    // The device's place in its cycle from the time read after those writes.
    PlanSchedule(planned, std::time(nullptr), interval, plan);
    WriteInt(m_pController, ItemKey<DataSetItem::kPstCycleDays>, plan.cycleDays);
    WriteInt(m_pController, ItemKey<DataSetItem::kPstCycleMinutes>, plan.cycleMinutes);
    // Written after the four values, because this empty write is what starts the operation that
    // uses them.
    m_pController->SetValue(DeviceOperation::ItemKey(DeviceOperation::kWritePstSchedule).c_str(), _variant_t());
    m_pController->SetPendingOperation(true, static_cast<int>(m_nViewId),
                                       DeviceNotice::NoticeOf(DeviceOperation::kWritePstSchedule));
    return true;
}

void CPSTScheduleView::OnApplyPSTSettings()
{
    if (!m_pController)
        return;
    // Entry errors come first, since comparing the friction limits means little while one of them
    // is invalid.
    if (!m_invalidControls.empty()) {
        ShowValidationErrors(10, 18);
        return;
    }
    if (!AreFrictionLimitsValid()) {
        if (m_pController->IsPrivateDialogEnabled())
            ::MessageBoxW(m_hWnd, L"Friction Low Limit must be less than Friction High Limit.", kCaption,
                          MB_ICONERROR | MB_OK);
        return;
    }
    m_pController->SetValue(DeviceOperation::ItemKey(DeviceOperation::kWritePstSettings).c_str(), _variant_t());
    StartPendingOperation(DeviceNotice::NoticeOf(DeviceOperation::kWritePstSettings));
}

LRESULT CPSTScheduleView::OnIntervalKillFocus(WORD, WORD, HWND edit, BOOL&)
{
    UpdateScheduleRange();
    // Only an edit by the user marks the schedule as changed; merely passing the focus through the
    // field does not.
    if (::SendMessageW(edit, EM_GETMODIFY, 0, 0))
        WriteScheduleChanged(1);
    return 0;
}

LRESULT CPSTScheduleView::OnScheduleDateChanged(int, LPNMHDR header, BOOL& handled)
{
    // Notifications from other controls are left to the remaining handlers.
    if (!header || header->hwndFrom != m_schedulePicker) {
        handled = FALSE;
        return 0;
    }
    const auto* change = reinterpret_cast<const NMDATETIMECHANGE*>(header);
    if (change->dwFlags == GDT_VALID)
        WriteScheduleChanged(1);
    return 0;
}

// Keeps the crossed pair as one entry in the count of invalid inputs, whatever the number of
// checks. With low 12 and high 10 the first check adds 1 and clears the flag, and a repeat changes
// nothing; raising high to 20 takes the 1 back.
void CPSTScheduleView::CheckFrictionLimits()
{
    // An invalid limit is reported by its own control.
    if (IsInvalid(kFrictionLow) || IsInvalid(kFrictionHigh) || !m_pController)
        return;
    CatchAndLog(CODE_SITE(L"CPSTScheduleView::CheckFrictionLimits"), [&] {
        // These limits stand in for a control that the page does not have.
        double low = 0.0;
        double high = 30.0;
        if (IFdtControl* control = GetControl(kFrictionLow))
            low = CConversions::string_to_double(Text(GetWindowTextAsBstr(control->GetWindowHandle())));
        if (IFdtControl* control = GetControl(kFrictionHigh))
            high = CConversions::string_to_double(Text(GetWindowTextAsBstr(control->GetWindowHandle())));
        // Equal limits count as crossed, because low must be strictly less than high.
        if (!(high <= low)) {
            if (!AreFrictionLimitsValid()) {
                CountInvalidInput(-1);
                SetFrictionLimitsValid(true);
            }
        } else if (AreFrictionLimitsValid()) {
            CountInvalidInput(1);
            SetFrictionLimitsValid(false);
        }
    });
}

void CPSTScheduleView::WriteScheduleChanged(int changed)
{
    if (m_pController)
        CatchAndLog(CODE_SITE(L"CPSTScheduleView::WriteScheduleChanged"),
                    [&] { WriteInt(m_pController, ItemKey<DataSetItem::kPstScheduleChanged>, changed); });
}

void CPSTScheduleView::TakeBackCrossedFrictionLimits()
{
    // The pair counts once for both pages that show it; whichever takes the flag back gives the count back.
    if (!AreFrictionLimitsValid())
        CatchAndLog(CODE_SITE(L"CPSTScheduleView::TakeBackCrossedFrictionLimits"), [&] {
            // The count goes before the flag: if it throws, the flag still marks the pair as
            // counted and a later call can try again.
            CountInvalidInput(-1);
            SetFrictionLimitsValid(true);
        });
}

void CPSTScheduleView::ResetValidation()
{
    CApplicationViewCore::ResetValidation();
    // The crossed pair is tracked by its own flag rather than as an invalid control, so its count
    // is given back separately.
    TakeBackCrossedFrictionLimits();
    // The entries start afresh, so an earlier change of the schedule no longer counts.
    WriteScheduleChanged(0);
}
