#pragma once
// The "Configuration" page: the reset of the basic configuration and calibration.
#define IDD_CONFIGURATIONDLG 248
#define IDR_CONFIGURATIONDLG 223

#define IDC_CONFIGURATION_RESET 213
#define IDC_CONFIGURATION_GROUP 327
