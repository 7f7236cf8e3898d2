#pragma once
// The "Configuration" page of the commissioning branch: tag and air action.
#define IDD_COMMCONFIGDLG 267
#define IDR_COMMCONFIGDLG 268

#define IDC_COMMCONFIG_GROUP 325
#define IDC_COMMCONFIG_TAG 311
#define IDC_COMMCONFIG_AIR_ACTION 312
