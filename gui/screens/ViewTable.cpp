// HOW TO ADD A VIEW
// 1. The class CFooDlg in gui/screens/CFooDlg.h/.cpp, derived from
//    CApplicationViewBase<CFooDlg, IDD_FOODLG>; its template in resources/CFooDlg.rc with its ids
//    in resources/CFooDlgResource.h (the dialog and XML ids are those of the view's row below); its
//    ViewSetting in resources/CFooDlg.xml, named in the .rc relative to gui/
//    ("screens/resources/CFooDlg.xml"); one line for the .rc in resources/Screens.rc.
// 2. Here: include its header and put CFooDlg in place of CPlaceholderView on its row.
// 3. Its test opens it by view id through tests/screens/ScreenFixture.h.
#include "gui/screens/ViewTable.h"

#include "gui/screens/CAlarmSetupDlg.h"
#include "gui/screens/CAutotuneDlg.h"
#include "gui/screens/CCalibrationDlg.h"
#include "gui/screens/CClearFaultsDlg.h"
#include "gui/screens/CCommConfigDlg.h"
#include "gui/screens/CCommissionDiagDlg.h"
#include "gui/screens/CCommissionDlg.h"
#include "gui/screens/CConfigGeneralDlg.h"
#include "gui/screens/CConfigurationDlg.h"
#include "gui/screens/CDeviceInfoDlg.h"
#include "gui/screens/CDeviceSetupDlg.h"
#include "gui/screens/CFindStopsDlg.h"
#include "gui/screens/CHARTDlg.h"
#include "gui/screens/CPlaceholderView.h"
#include "gui/screens/CRetransmitDlg.h"
#include "gui/screens/CSensorDlg.h"
#include "gui/screens/CSetpointDlg.h"
#include "gui/screens/CSetupWizardDlg.h"
#include "gui/screens/CStatusDiagDlg.h"
#include "gui/screens/CSwitchesDlg.h"
#include "gui/screens/CTavIIUrxHARTDlg.h"
#include "gui/screens/CTuningDataDlg.h"
#include "gui/screens/CUrxSetupDlg.h"
#include "gui/screens/CUrxPSTDlg.h"

namespace {

// One row per view (view id, factory), under a line with its label, class, dialog and XML ids.
const ViewTableEntry kViewTable[] = {
    // 0 "Tav II URX HART": CTavIIUrxHARTDlg, dialog 201, XML 220
    {0, &CreateView<CTavIIUrxHARTDlg>},
    // 1 "URX and PST": CUrxPSTDlg, dialog 246, XML 221
    {1, &CreateView<CUrxPSTDlg>},
    // 2 "Device Setup": CDeviceSetupDlg, dialog 266, XML 245
    {2, &CreateView<CDeviceSetupDlg>},
    // 3 "Setup Wizard": CSetupWizardDlg, dialog 247, XML 222
    {3, &CreateView<CSetupWizardDlg>},
    // 4 "Configuration": CConfigurationDlg, dialog 248, XML 223
    {4, &CreateView<CConfigurationDlg>},
    // 5 "General": CConfigGeneralDlg, dialog 249, XML 224
    {5, &CreateView<CConfigGeneralDlg>},
    // 6 "URX Setup": CUrxSetupDlg, dialog 250, XML 225
    {6, &CreateView<CUrxSetupDlg>},
    // 7 "Alarm Setup": CAlarmSetupDlg, dialog 251, XML 226
    {7, &CreateView<CAlarmSetupDlg>},
    // 8 "Switches": CSwitchesDlg, dialog 252, XML 227
    {8, &CreateView<CSwitchesDlg>},
    // 9 "HART": CHARTDlg, dialog 253, XML 228
    {9, &CreateView<CHARTDlg>},
    // 10 "Calibration": CCalibrationDlg, dialog 254, XML 229
    {10, &CreateView<CCalibrationDlg>},
    // 11 "Find Stops": CFindStopsDlg, dialog 255, XML 230
    {11, &CreateView<CFindStopsDlg>},
    // 12 "Autotune": CAutotuneDlg, dialog 256, XML 231
    {12, &CreateView<CAutotuneDlg>},
    // 13 "Tuning Data": CTuningDataDlg, dialog 257, XML 232
    {13, &CreateView<CTuningDataDlg>},
    // 14 "Commission Service": CCommissionDlg, dialog 258, XML 233
    {14, &CreateView<CCommissionDlg>},
    // 15 "Configuration": CCommConfigDlg, dialog 267, XML 268
    {15, &CreateView<CCommConfigDlg>},
    // 16 "Manual Setpoint": CSetpointDlg, dialog 259, XML 234
    {16, &CreateView<CSetpointDlg>},
    // 17 "Position Retransmit": CRetransmitDlg, dialog 260, XML 235
    {17, &CreateView<CRetransmitDlg>},
    // 18 "Diagnostics": CCommissionDiagDlg, dialog 261, XML 236
    {18, &CreateView<CCommissionDiagDlg>},
    // 19 "Switches": CSwitchesDlg, dialog 252, XML 227 (a second view)
    {19, &CreateView<CSwitchesDlg>},
    // 20 "Status/Diagnostic": CStatusDiagDlg, dialog 262, XML 237
    {20, &CreateView<CStatusDiagDlg>},
    // 21 "View/Clear Faults": CClearFaultsDlg, dialog 263, XML 238
    {21, &CreateView<CClearFaultsDlg>},
    // 22 "Sensor Measurement": CSensorDlg, dialog 264, XML 241
    {22, &CreateView<CSensorDlg>},
    // 23 "Device Info": CDeviceInfoDlg, dialog 265, XML 242
    {23, &CreateView<CDeviceInfoDlg>},
};
static_assert(sizeof(kViewTable) / sizeof(kViewTable[0]) == kViewCount, "one row per view id");

} // namespace

ViewFactory FindViewFactory(long viewId)
{
    for (const ViewTableEntry& entry : kViewTable)
        if (entry.viewId == viewId)
            return entry.factory;
    return nullptr;
}
