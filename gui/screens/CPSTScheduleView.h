#pragma once
// What the "URX and PST" and "URX Setup" pages share: the automatic PST schedule (its Apply, the
// range of its date picker, the next-PST display), the Apply of the PST settings, the ordering of
// the friction limits and the pressure unit of the settings. Each page names its own items.
#include <windows.h>

#include <ctime>

#include "gui/framework/CApplicationViewCore.h"

class CPSTScheduleView : public CApplicationViewCore {
public:
    // Where the device is to stand in its schedule cycle so that it runs the PST at the planned time.
    struct Plan {
        long long dayOffset = 0; // the day within the interval
        long long minuteOfDay = 0;
        long long cycleDays = 0; // the device's position in its cycle now
        long long cycleMinutes = 0;
    };
    // planned and now are local calendar times in seconds; false for an interval below one day.
    static bool PlanSchedule(std::time_t planned, std::time_t now, long long intervalDays, Plan& plan);
    // Local midnight at the start of 2006, the day the device counts its schedule from.
    static std::time_t ScheduleEpoch();
    // The user's short date, two blanks and the time without seconds.
    static _bstr_t FormatDateTime(std::time_t time);
    // A date picker's local date and time in seconds, daylight saving as the C library finds it.
    static std::time_t FromSystemTime(const SYSTEMTIME& time);

    void ResetValidation() override;

protected:
    // The page's own dialog items, set before the schedule display starts.
    struct Items {
        int picker;
        int nextPst;
        int frictionLow;
        int frictionHigh;
    };
    explicit CPSTScheduleView(const Items& items) : m_items(items) {}

    void InitScheduleDisplay();
    void ShowNextPSTTime();
    // The picker offers now to the interval's days later.
    void UpdateScheduleRange();
    void UpdatePressureUnits();
    void OnApplySchedule();
    void OnApplyPSTSettings();
    // The two Apply buttons' command handlers.
    LRESULT OnApplyScheduleCommand(WORD, WORD, HWND, BOOL&)
    {
        OnApplySchedule();
        return 0;
    }
    LRESULT OnApplySettingsCommand(WORD, WORD, HWND, BOOL&)
    {
        OnApplyPSTSettings();
        return 0;
    }
    LRESULT OnIntervalKillFocus(WORD, WORD, HWND edit, BOOL& handled);
    LRESULT OnFrictionKillFocus(WORD, WORD, HWND, BOOL& handled)
    {
        CheckFrictionLimits();
        handled = FALSE;
        return 0;
    }
    LRESULT OnScheduleDateChanged(int, LPNMHDR header, BOOL&);
    void CheckFrictionLimits();
    // The view's end: crossed friction limits counted in the DTM are taken back.
    LRESULT OnDestroyMessage(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        TakeBackCrossedFrictionLimits();
        handled = FALSE;
        return 0;
    }
    // The schedule-changed item: the schedule edited but not applied (1) or not (0); a failed write is logged.
    void WriteScheduleChanged(int changed);

    HWND m_schedulePicker = nullptr;

private:
    // The schedule's items and operation 19; false when nothing was sent.
    bool SendSchedule();
    void TakeBackCrossedFrictionLimits();
    bool IsInvalid(long controlId) const { return m_invalidControls.count(controlId) != 0; }
    Items m_items;
};
