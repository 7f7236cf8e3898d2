#pragma once
// The page "Autotune": its template, its view setting and its dialog items.
#define IDD_AUTOTUNE 256
#define IDR_AUTOTUNE_SETTING 231

#define IDC_AUTOTUNE_GROUP 322
#define IDC_AUTOTUNE_AGGRESSIVENESS 287
#define IDC_AUTOTUNE_AGGRESSIVENESS_ICON 288
#define IDC_AUTOTUNE_START 213
#define IDC_AUTOTUNE_CONTINUE 214
#define IDC_AUTOTUNE_CANCEL 215
#define IDC_AUTOTUNE_STATUS 276
