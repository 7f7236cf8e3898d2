#pragma once
// The "Status/Diagnostic" page: the common header only.
#define IDD_STATUSDIAGDLG 262
#define IDR_STATUSDIAGDLG 237
