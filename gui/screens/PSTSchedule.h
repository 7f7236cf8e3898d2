#pragma once
// The PST schedule and settings routines that the pages planning the device's automatic PST
// share: each page hands in its own picker, next-PST edit and friction edits.
#include <windows.h>
#include <comutil.h>

#include <ctime>
#include <map>

class CApplicationViewCore;
class IFdtControl;
class IUIController;

// What the device is told for a PST planned at `planned`: the day offset within the interval and
// the minute of the day (16015, 16016), and where the device stands in its cycle now (16030 days,
// 16031 minutes), so that counting on it reaches the offset exactly at `planned`.
struct PSTScheduleOffsets {
    long long dayOffset = 0;
    long long minuteOfDay = 0;
    long long cycleDays = 0;
    long long cycleMinutes = 0;
};
// intervalDays must be 1 or more.
PSTScheduleOffsets ComputePSTSchedule(std::time_t planned, std::time_t now, long intervalDays);
// Local 2006-01-01 00:00:00: the day the device's schedule counts from.
std::time_t PSTScheduleEpoch();

// Short date, two blanks, time without seconds, in the user's locale.
_bstr_t FormatScheduleTime(std::time_t t);

// The items a page's schedule routines work on.
struct PSTScheduleItems {
    CApplicationViewCore* view = nullptr;
    IUIController* controller = nullptr;
    HWND picker = nullptr;
    HWND nextPstEdit = nullptr;
};

void InitScheduleDisplay(const PSTScheduleItems& items);
void ShowNextPSTTime(const PSTScheduleItems& items);
// The picker allows now up to the interval's days later.
void SetScheduleRange(const PSTScheduleItems& items);
void OnApplySchedule(const PSTScheduleItems& items, long intervalControlId);
void OnApplyPSTSettings(const PSTScheduleItems& items, const std::map<long, IFdtControl*>& invalidControls);
// EN_KILLFOCUS of the interval edit.
void OnIntervalKillFocus(const PSTScheduleItems& items, HWND intervalEdit);
// DTN_DATETIMECHANGE of the picker.
void OnScheduleDateChanged(const PSTScheduleItems& items, const NMHDR* header);
// EN_KILLFOCUS of the friction edits (controls 15 low and 16 high).
void CheckFrictionLimits(const PSTScheduleItems& items, const std::map<long, IFdtControl*>& invalidControls);
// The pressure fields (controls 11, 15 to 18) relabelled to the device's unit (item 4003); unit is
// the view's pressure-unit member.
void UpdatePSTPressureUnits(const PSTScheduleItems& items, const std::map<long, IFdtControl*>& invalidControls,
                            long& unit);
// The schedule is no longer edited-but-not-applied (item 16036).
void ClearScheduleChanged(IUIController* controller);
