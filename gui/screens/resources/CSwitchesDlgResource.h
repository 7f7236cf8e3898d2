#pragma once
// The page "Switches": its template, its view setting and its dialog items.
#define IDD_SWITCHES 252
#define IDR_SWITCHES_SETTING 227

#define IDC_SWITCHES_GROUP 321
#define IDC_SWITCHES_ACTION 215
#define IDC_SWITCHES_NORMALLY 216
#define IDC_SWITCHES_VALUE 274
#define IDC_SWITCHES_VALUE_ICON 290
