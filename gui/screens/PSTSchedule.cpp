#include "gui/screens/PSTSchedule.h"

#include <commctrl.h>

#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "gui/framework/CApplicationViewCore.h"
#include "gui/framework/CDtmControlBase.h"
#include "gui/framework/CDtmTextControl.h"
#include "gui/framework/CUIController.h"
#include "gui/framework/IUIController.h"
#include "gui/framework/UIHelpers.h"
#include "gui/screens/ItemReading.h"

namespace {

const wchar_t kCaption[] = L"Tav II URX HART";
constexpr long long kDay = 86400;

enum : long { kPressureMin = 11, kFrictionLow = 15, kFrictionHigh = 16, kBreakout = 17, kDroop = 18 };

_variant_t IntValue(long value)
{
    _variant_t v;
    v.vt = VT_INT;
    v.intVal = value;
    return v;
}

std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    return std::mktime(&fields);
}

const std::time_t g_epoch = LocalTime(2006, 1, 1, 0, 0, 0);

// Whole minutes of a span past its whole days.
long long MinutesPastDays(long long seconds) { return (seconds % kDay) / 3600 * 60 + (seconds % 3600) / 60; }

SYSTEMTIME ToSystemTime(std::time_t t, bool& ok)
{
    SYSTEMTIME st = {};
    const std::tm* local = std::localtime(&t);
    ok = local != nullptr;
    if (!ok)
        return st;
    st.wYear = static_cast<WORD>(local->tm_year + 1900);
    st.wMonth = static_cast<WORD>(local->tm_mon + 1);
    st.wDay = static_cast<WORD>(local->tm_mday);
    st.wDayOfWeek = static_cast<WORD>(local->tm_wday);
    st.wHour = static_cast<WORD>(local->tm_hour);
    st.wMinute = static_cast<WORD>(local->tm_min);
    st.wSecond = static_cast<WORD>(local->tm_sec);
    return st;
}

const wchar_t* Text(const _bstr_t& text) { return text.length() ? static_cast<const wchar_t*>(text) : L""; }

void DisableAfterSave(CApplicationViewCore& view)
{
    view.SaveOperationControlsState();
    if (view.GetSavedOperationMask() != 0)
        view.ApplyOperationControlsState(0, true);
}

void RestoreOperationControls(CApplicationViewCore& view)
{
    view.ApplyOperationControlsState(view.GetSavedOperationMask(), true);
}

bool IsInvalid(const std::map<long, IFdtControl*>& invalid, long id) { return invalid.count(id) != 0; }

} // namespace

std::time_t PSTScheduleEpoch() { return g_epoch; }

PSTScheduleOffsets ComputePSTSchedule(std::time_t planned, std::time_t now, long intervalDays)
{
    PSTScheduleOffsets result;
    const long long elapsed = static_cast<long long>(planned) - static_cast<long long>(g_epoch);
    result.dayOffset = (elapsed / kDay) % intervalDays;
    result.minuteOfDay = MinutesPastDays(elapsed) % 1440;
    const long long offset = result.dayOffset * kDay + (result.minuteOfDay / 60) * 3600 + (result.minuteOfDay % 60) * 60;
    const long long ahead = static_cast<long long>(planned) - static_cast<long long>(now);
    const long long rest = ahead <= offset ? offset - ahead : offset + intervalDays * kDay - ahead;
    result.cycleDays = rest / kDay;
    result.cycleMinutes = MinutesPastDays(rest);
    return result;
}

_bstr_t FormatScheduleTime(std::time_t t)
{
    bool ok = false;
    const SYSTEMTIME st = ToSystemTime(t, ok);
    if (!ok)
        return _bstr_t(L"");
    wchar_t date[128] = {};
    wchar_t time[64] = {};
    ::GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, 128);
    ::GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, time, 64);
    return _bstr_t(date) + L"  " + time;
}

void InitScheduleDisplay(const PSTScheduleItems& items)
{
    SetWindowTextFromBstr(items.nextPstEdit, FormatScheduleTime(std::time(nullptr)));
    ShowNextPSTTime(items);
    const _bstr_t format = GetLocaleDateTimeFormat();
    ::SendMessageW(items.picker, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(Text(format)));
}

void ShowNextPSTTime(const PSTScheduleItems& items)
{
    if (!items.controller)
        return;
    CatchAndLog(_bstr_t(L""), SOURCE_LOCATION(L"ShowNextPSTTime"), [&] {
        const long long days = ReadItemInteger(items.controller, L"16013");
        const long long minutes = ReadItemInteger(items.controller, L"16014");
        const std::time_t t = std::time(nullptr) + static_cast<std::time_t>(days * kDay + minutes * 60);
        const _bstr_t text = FormatScheduleTime(t);
        if (text.length())
            SetWindowTextFromBstr(items.nextPstEdit, text);
    });
}

void SetScheduleRange(const PSTScheduleItems& items)
{
    if (!items.controller)
        return;
    CatchAndLog(_bstr_t(L""), SOURCE_LOCATION(L"SetScheduleRange"), [&] {
        const long days = ReadItemInteger(items.controller, L"16012");
        const std::time_t now = std::time(nullptr);
        std::tm later = *std::localtime(&now);
        later.tm_mday += days;
        later.tm_isdst = -1;
        bool ok = false;
        SYSTEMTIME range[2] = {ToSystemTime(now, ok), {}};
        if (!ok)
            return;
        range[1] = ToSystemTime(std::mktime(&later), ok);
        if (ok)
            ::SendMessageW(items.picker, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range));
    });
}

void OnApplySchedule(const PSTScheduleItems& items, long intervalControlId)
{
    CApplicationViewCore& view = *items.view;
    if (!view.ValidateControls(intervalControlId) || !items.controller)
        return;
    DisableAfterSave(view);
    bool sent = false;
    CatchAndLog(_bstr_t(L""), SOURCE_LOCATION(L"OnApplySchedule"), [&] {
        const long interval = ReadItemInteger(items.controller, L"16012");
        if (interval < 1) {
            // The schedule divides by the interval: nothing is planned without one.
            if (items.controller->IsPrivateDialogEnabled())
                ::MessageBoxW(view.GetHwnd(), L"The PST interval must be at least 1 day.", kCaption, MB_ICONERROR | MB_OK);
            return;
        }
        SYSTEMTIME st = {};
        ::SendMessageW(items.picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
        std::time_t planned = LocalTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
        if (planned < std::time(nullptr)) {
            if (items.controller->IsPrivateDialogEnabled() &&
                ::MessageBoxW(view.GetHwnd(),
                              L"The selected next PST time has been past. \r\nDo you want set the Next PST to CURRENT?",
                              kCaption, MB_YESNO) != IDYES)
                return;
            planned = std::time(nullptr) + 1;
            bool ok = false;
            SYSTEMTIME now = ToSystemTime(planned, ok);
            if (ok)
                ::SendMessageW(items.picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&now));
        }
        const PSTScheduleOffsets offsets = ComputePSTSchedule(planned, std::time(nullptr), interval);
        items.controller->SetValue(L"16015", IntValue(static_cast<long>(offsets.dayOffset)));
        items.controller->SetValue(L"16016", IntValue(static_cast<long>(offsets.minuteOfDay)));
        items.controller->SetValue(L"16030", IntValue(static_cast<long>(offsets.cycleDays)));
        items.controller->SetValue(L"16031", IntValue(static_cast<long>(offsets.cycleMinutes)));
        items.controller->SetValue(L"19", _variant_t());
        items.controller->SetPendingOperation(true, static_cast<int>(view.GetViewId()), 519);
        sent = true;
    });
    // Until 519 arrives the buttons stay off; a refused Apply gives them back at once.
    if (!sent)
        RestoreOperationControls(view);
}

void OnApplyPSTSettings(const PSTScheduleItems& items, const std::map<long, IFdtControl*>& invalidControls)
{
    CApplicationViewCore& view = *items.view;
    if (!items.controller)
        return;
    if (!invalidControls.empty()) {
        view.ShowValidationErrors(10, 18);
        return;
    }
    if (!AreFrictionLimitsValid()) {
        if (items.controller->IsPrivateDialogEnabled())
            ::MessageBoxW(view.GetHwnd(), L"Friction Low Limit must be less than Friction High Limit.", kCaption,
                          MB_ICONERROR | MB_OK);
        return;
    }
    CatchAndLog(_bstr_t(L""), SOURCE_LOCATION(L"OnApplyPSTSettings"), [&] {
        items.controller->SetValue(L"30", _variant_t());
        items.controller->SetPendingOperation(true, static_cast<int>(view.GetViewId()), 530);
    });
    DisableAfterSave(view);
}

void OnIntervalKillFocus(const PSTScheduleItems& items, HWND intervalEdit)
{
    SetScheduleRange(items);
    if (items.controller && ::SendMessageW(intervalEdit, EM_GETMODIFY, 0, 0))
        CatchAndLog(_bstr_t(L""), SOURCE_LOCATION(L"OnIntervalKillFocus"),
                    [&] { items.controller->SetValue(L"16036", IntValue(1)); });
}

void OnScheduleDateChanged(const PSTScheduleItems& items, const NMHDR* header)
{
    const auto* change = reinterpret_cast<const NMDATETIMECHANGE*>(header);
    if (items.controller && change->dwFlags == GDT_VALID)
        CatchAndLog(_bstr_t(L""), SOURCE_LOCATION(L"OnScheduleDateChanged"),
                    [&] { items.controller->SetValue(L"16036", IntValue(1)); });
}

void ClearScheduleChanged(IUIController* controller)
{
    if (controller)
        CatchAndLog(_bstr_t(L""), SOURCE_LOCATION(L"ClearScheduleChanged"),
                    [&] { controller->SetValue(L"16036", IntValue(0)); });
}

void CheckFrictionLimits(const PSTScheduleItems& items, const std::map<long, IFdtControl*>& invalidControls)
{
    // An invalid limit is reported by its own control.
    if (!items.controller || IsInvalid(invalidControls, kFrictionLow) || IsInvalid(invalidControls, kFrictionHigh))
        return;
    CatchAndLog(_bstr_t(L""), SOURCE_LOCATION(L"CheckFrictionLimits"), [&] {
        double low = 0.0;
        double high = 30.0;
        if (IFdtControl* control = items.view->GetControl(kFrictionLow))
            low = CConversions::string_to_double(Text(GetWindowTextAsBstr(control->GetWindowHandle())));
        if (IFdtControl* control = items.view->GetControl(kFrictionHigh))
            high = CConversions::string_to_double(Text(GetWindowTextAsBstr(control->GetWindowHandle())));
        if (!(high <= low)) {
            if (!AreFrictionLimitsValid()) {
                items.controller->SetValue(L"15001", IntValue(-1));
                SetFrictionLimitsValid(true);
            }
        } else if (AreFrictionLimitsValid()) {
            items.controller->SetValue(L"15001", IntValue(1));
            SetFrictionLimitsValid(false);
        }
    });
}

void UpdatePSTPressureUnits(const PSTScheduleItems& items, const std::map<long, IFdtControl*>& invalidControls,
                            long& unit)
{
    if (!items.controller)
        return;
    long code = 0;
    if (!CatchAndLog(_bstr_t(L""), SOURCE_LOCATION(L"UpdatePSTPressureUnits"),
                     [&] { code = ReadItemInteger(items.controller, L"4003"); }))
        return;
    if (code == unit)
        return;
    const _bstr_t name = GetPressureUnitName(code);
    const int decimals = code == kUnitPsi ? 1 : code == kUnitBar ? 3 : 0;
    for (long id : {kPressureMin, kFrictionLow, kFrictionHigh, kBreakout, kDroop}) {
        auto* text = dynamic_cast<CDtmTextControl*>(items.view->GetControl(id));
        if (!text)
            continue;
        // A failure on one field leaves the others to be done.
        CatchAndLog(_bstr_t(L""), SOURCE_LOCATION(L"UpdatePSTPressureUnits"), [&] {
            if (IsInvalid(invalidControls, id)) {
                // The refused text is still the user's: it follows the unit.
                HWND edit = text->GetWindowHandle();
                const double typed = CConversions::string_to_double(Text(GetWindowTextAsBstr(edit)));
                SetWindowTextFromBstr(edit, FormatDouble(ConvertPressure(static_cast<float>(typed), unit, code), decimals));
            }
            text->SetUnit(name);
            text->SetPressureUnit(code);
        });
    }
    unit = code;
}
