#pragma once
// The "Device Setup" page: the common header only.
#define IDD_DEVICESETUPDLG 266
#define IDR_DEVICESETUPDLG 245
