#pragma once
// What the PST and commissioning diagnostics pages share: the result text of the last PST, its
// summary dialog, the performed-time line of a loaded PST and a record of a ".dgn" file shown in
// the graph.
#include <windows.h>
#include <comutil.h>

#include <ctime>
#include <memory>

class CApplicationViewCore;
class CDiagGraph;
class IUIController;

// Posted by a page to itself after a completion: the dialogs open once that call has returned.
constexpr UINT kShowPSTSummaryMessage = WM_USER + 2;
constexpr UINT kShowDiagGraphMessage = WM_USER + 3; // lParam: the graph's type

// The result text from the test's result items (passed flag to fill time), in the device's
// pressure unit; the stroke times as rates in that unit per second.
_bstr_t BuildPSTResultText(IUIController* controller);
// "Performed Time: ..." of the last PST, from the device's counter and the test's stamp on it.
_bstr_t BuildPerformedTimeLine(IUIController* controller, std::time_t now);
// The PST summary over the controller's parent window.
void ShowPSTSummary(IUIController* controller);
// The data picker over owner; the chosen record in the graph.
void LoadRecordFromFile(HWND owner);
// The graph of one record of a ".dgn" file, not yet shown; null with the refusal's text when the
// file or the record cannot be read, null with an empty refusal when the record is incomplete.
std::unique_ptr<CDiagGraph> BuildFileRecordGraph(HWND owner, const _bstr_t& file, const _bstr_t& tag,
                                                 const _bstr_t& deviceId, const _bstr_t& timeStamp,
                                                 const _bstr_t& type, _bstr_t& refusal);
// One record of a ".dgn" file in the graph over owner.
void ShowFileRecord(HWND owner, const _bstr_t& file, const _bstr_t& tag, const _bstr_t& deviceId,
                    const _bstr_t& timeStamp, const _bstr_t& type);
// What a diagnostics page's buttons start: the operation's item written, its completion pending.
void StartDiagnosticsOperation(CApplicationViewCore& view, long operation);
// "Perform Diagnostics": the PST when the page's PST choice pstId is checked, else the TBT, with
// the waiting text in the page's item resultId.
void PerformDiagnostics(CApplicationViewCore& view, int pstId, int resultId);
// The items of a page that runs the diagnostics: the PST choice, the result line and its four
// buttons.
struct DiagnosticsButtons {
    int pstChoice;
    int result;
    int perform;
    int loadPst;  // the device's last PST
    int loadUrx;  // the device's last URX event
    int loadFile; // a record of a ".dgn" file
};
// What the page's button with that id does; false for any other id.
bool RunDiagnosticsButton(CApplicationViewCore& view, const DiagnosticsButtons& buttons, int id);
// The completions of what a diagnostics page starts (the TBT, the PST, the last PST, the last URX
// event, a cancel of the TBT or the PST): the result text in the page's item resultId, the
// operation controls given back, the summary or the graph posted. False for any other code.
bool HandleDiagnosticsCompletion(CApplicationViewCore& view, int resultId, long code, const _bstr_t& data);
