#pragma once
// The "HART" page: the link-layer data, read-only, and the burst mode.
#define IDD_HARTDLG 253
#define IDR_HARTDLG 228

#define IDC_HART_GROUP 331
#define IDC_HART_PREAMBLES 208
#define IDC_HART_PHYSICAL_SIGNALING 209
#define IDC_HART_DEVICE_FLAGS 210
#define IDC_HART_BURST_MODE 213
#define IDC_HART_BURST_COMMAND 214
