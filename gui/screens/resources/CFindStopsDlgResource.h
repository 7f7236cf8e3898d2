#pragma once
// The page "Find Stops": its template, its view setting and its dialog items.
#define IDD_FINDSTOPS 255
#define IDR_FINDSTOPS_SETTING 230

#define IDC_FINDSTOPS_GROUP 330
#define IDC_FINDSTOPS_STATUS 275
#define IDC_FINDSTOPS_START 213
#define IDC_FINDSTOPS_CONTINUE 214
#define IDC_FINDSTOPS_CANCEL 215
#define IDC_FINDSTOPS_MANUAL 310
