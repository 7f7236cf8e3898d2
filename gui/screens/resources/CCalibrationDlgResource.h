#pragma once
// The page "Calibration": its template and its view setting.
#define IDD_CALIBRATION 254
#define IDR_CALIBRATION_SETTING 229
