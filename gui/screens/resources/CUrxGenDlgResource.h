#pragma once
// The dialog "Manual Find Stops" and its items.
#define IDD_URXGEN 274
#define IDI_URXGEN 202

#define IDC_URXGEN_TEXT 353
#define IDC_URXGEN_LOW 213
#define IDC_URXGEN_HIGH 214
#define IDC_URXGEN_OK 215
