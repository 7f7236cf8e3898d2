#pragma once
// The page "Manual Setpoint": its template, its view setting and its dialog items.
#define IDD_SETPOINT 259
#define IDR_SETPOINT_SETTING 234

#define IDC_SETPOINT_GROUP 333
#define IDC_SETPOINT_POSITION_BAR 243
#define IDC_SETPOINT_POSITION_VALUE 218
#define IDC_SETPOINT_FULL_OPEN 213
#define IDC_SETPOINT_FULL_CLOSE 214
#define IDC_SETPOINT_AS_POSITION 215
#define IDC_SETPOINT_VALUE 210
#define IDC_SETPOINT_VALUE_ICON 280
