#pragma once
// The modal summary of the last PST: its values, each graded row with a passed or failed icon,
// and the graph of its signature.
#include <windows.h>

#include "gui/screens/resources/CPSTSummaryResource.h"
#include "platform/win/DialogImplSafe.h"
#include "platform/win/MessageMap.h"

class IUIController;

class CPSTSummary : public CDialogImplSafe<CPSTSummary> {
public:
    enum { IDD = IDD_PSTSUMMARY };

    CPSTSummary(IUIController* controller, HWND parent) : m_parent(parent), m_controller(controller) {}
    ~CPSTSummary() override;

    BEGIN_MSG_MAP(CPSTSummary)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_ID_HANDLER(IDC_PSTSUMMARY_VIEWGRAPH, OnViewGraph)
        COMMAND_ID_HANDLER(IDOK, OnFinish)
        COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    END_MSG_MAP()

    // Reads the results and limits and grades the rows.
    void FillResults();

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnViewGraph(WORD, WORD, HWND, BOOL&);
    LRESULT OnFinish(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    void Grade(int image, int text, bool passed);

    HWND m_parent;
    HICON m_smallIcon = nullptr;
    HICON m_passedIcon = nullptr;
    HICON m_failedIcon = nullptr;
    int m_passedFlag = 0;
    float m_friction = 0;
    float m_breakAway = 0;
    float m_droop = 0;
    float m_lowerSpring = 0;
    float m_upperSpring = 0;
    float m_exhaustTime = 0;
    float m_fillTime = 0;
    IUIController* m_controller;
};
