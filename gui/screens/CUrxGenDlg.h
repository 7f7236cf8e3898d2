#pragma once
// The modal dialog "Manual Find Stops": walks the user through moving the valve to its low stop,
// recording it, moving it to its high stop and recording that, one device operation per step.
#include "device/DeviceOperation.h"
#include "gui/screens/IManualStops.h"
#include "gui/screens/resources/CUrxGenDlgResource.h"
#include "platform/win/DialogImplSafe.h"
#include "platform/win/MessageMap.h"

class CUrxGenDlg : public CDialogImplSafe<CUrxGenDlg> {
public:
    enum { IDD = IDD_URXGEN };

    // The steps of the procedure (the device operations) and the step flags' bits.
    enum Step : int {
        kMoveLow = DeviceOperation::kMoveLow,
        kMoveHigh = DeviceOperation::kMoveHigh,
        kRecordLow = DeviceOperation::kRecordLow,
        kRecordHigh = DeviceOperation::kRecordHigh,
    };
    enum StepFlag : int {
        kLowReached = 1,
        kHighReached = 2,
    };

    CUrxGenDlg(IManualStops* stops, HWND centre) : m_stops(stops), m_centre(centre) {}
    ~CUrxGenDlg() override;

    BEGIN_MSG_MAP(CUrxGenDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(kManualStepResult, OnStepResult)
        COMMAND_ID_HANDLER(IDCANCEL, OnClose)
        COMMAND_ID_HANDLER(IDC_URXGEN_LOW, OnLow)
        COMMAND_ID_HANDLER(IDC_URXGEN_HIGH, OnHigh)
        COMMAND_ID_HANDLER(IDC_URXGEN_OK, OnOk)
    END_MSG_MAP()

    int GetStepFlags() const { return m_stepFlags; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnStepResult(UINT, WPARAM step, LPARAM result, BOOL&);
    LRESULT OnClose(WORD, WORD, HWND, BOOL&)
    {
        EndDialog(IDCANCEL);
        return 0;
    }
    LRESULT OnLow(WORD, WORD, HWND, BOOL&);
    LRESULT OnHigh(WORD, WORD, HWND, BOOL&);
    LRESULT OnOk(WORD, WORD, HWND, BOOL&);
    void SetText(const wchar_t* text) { ::SetDlgItemTextW(m_hWnd, IDC_URXGEN_TEXT, text); }
    void EnableButtons(bool low, bool high, bool ok);

    IManualStops* m_stops;
    HWND m_centre;
    int m_stepFlags = 0;
    HICON m_icon = nullptr;
};
