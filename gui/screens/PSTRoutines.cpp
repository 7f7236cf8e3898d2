#include "gui/screens/PSTRoutines.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "device/DataSetItem.h"
#include "device/DeviceOperation.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "gui/framework/CApplicationViewCore.h"
#include "gui/framework/hosting/GuiModule.h"
#include "gui/framework/IUIController.h"
#include "gui/framework/UIHelpers.h"
#include "gui/screens/CDiagGraph.h"
#include "gui/screens/CDlgPickData.h"
#include "gui/screens/CPSTSummary.h"
#include "gui/screens/CVelkUrxDataFileSvr.h"
#include "gui/screens/DiagnosticsMessages.h"
#include "gui/screens/ItemReading.h"

using DataSetItem::ItemKey;

_bstr_t BuildPSTResultText(IUIController* controller)
{
    if (!controller)
        return _bstr_t(L"");
    long unit = kUnitPsi;
    CatchAndLog(CODE_SITE(L"BuildPSTResultText"),
                [&] { unit = ReadItemInteger(controller, ItemKey<DataSetItem::kReportedPressureUnit>); });
    // The result text's own unit words, not the unit names of the pages.
    const std::wstring name = unit == kUnitBar ? L"bar" : unit == kUnitKpa ? L"kpa" : L"psi";
    bool passed = false;
    CatchAndLog(CODE_SITE(L"BuildPSTResultText"),
                [&] { passed = ReadItemInteger(controller, ItemKey<DataSetItem::kPstPassed>) == 0; });
    // Each value as the DTM gives it; one that cannot be read stays empty.
    const struct {
        const wchar_t* label;
        const wchar_t* tag;
        bool rate;
    } rows[] = {
        {L"Friction", ItemKey<DataSetItem::kPstFriction>, false},
        {L"LSpringRange", ItemKey<DataSetItem::kPstLowerSpringRange>, false},
        {L"USpringRange", ItemKey<DataSetItem::kPstUpperSpringRange>, false},
        {L"BreakAwayPressure", ItemKey<DataSetItem::kPstBreakAwayPressure>, false},
        {L"Droop", ItemKey<DataSetItem::kPstDroop>, false},
        {L"Time Exhaust", ItemKey<DataSetItem::kPstExhaustTime>, true},
        {L"Time Fill", ItemKey<DataSetItem::kPstFillTime>, true},
    };
    std::wstring text = std::wstring(L"PST Passed = ") + (passed ? L"Passed" : L"Failed");
    for (const auto& row : rows) {
        _bstr_t value(L"");
        CatchAndLog(CODE_SITE(L"BuildPSTResultText"),
                    [&] { value = ReadItemText(controller, row.tag); });
        text += std::wstring(L"\r\n") + row.label + L" = " + static_cast<const wchar_t*>(value) + L" " + name +
                (row.rate ? L"/sec" : L"");
    }
    if (text.size() > 511)
        text.resize(511);
    return _bstr_t(text.c_str());
}

_bstr_t BuildPerformedTimeLine(IUIController* controller, std::time_t now)
{
    auto read = [&](const wchar_t* key) { return static_cast<unsigned long>(ReadItemInteger(controller, key)); };
    const unsigned long counter = read(ItemKey<DataSetItem::kRunningTime>);
    const unsigned long stamp = (read(ItemKey<DataSetItem::kPstTimeHigh>) & 0xFFFF) * 65536ul +
                                (read(ItemKey<DataSetItem::kPstTimeLow>) & 0xFFFF);
    const std::time_t t = stamp >= counter ? now - static_cast<std::time_t>(counter)
                                           : now - static_cast<std::time_t>(counter - stamp);
    wchar_t line[64] = {};
    if (const std::tm* local = std::localtime(&t))
        std::wcsftime(line, 64, L"Performed Time: %Y-%m-%d %H:%M\r\n", local);
    return _bstr_t(line);
}

void ShowPSTSummary(IUIController* controller)
{
    if (!controller)
        return;
    CPSTSummary summary(controller, controller->GetParentWindow());
    summary.DoModal(::GetActiveWindow(), GuiModule());
}

void LoadRecordFromFile(HWND owner)
{
    CDlgPickData picker;
    if (picker.DoModal(owner, GuiModule()) != 1)
        return;
    ShowFileRecord(owner, picker.GetFilePath(), picker.GetTag(), picker.GetDeviceId(), picker.GetTimeStamp(),
                   picker.GetRecordType());
}

std::unique_ptr<CDiagGraph> BuildFileRecordGraph(HWND owner, const _bstr_t& file, const _bstr_t& tag,
                                                 const _bstr_t& deviceId, const _bstr_t& timeStamp,
                                                 const _bstr_t& type, _bstr_t& refusal)
{
    refusal = L"";
    CVelkUrxDataFileSvr server;
    server.SetFilePath(file);
    if (server.OpenFile(CVelkUrxDataFileSvr::OpenMode::Load)) {
        refusal = kFileEmptyText;
        return nullptr;
    }
    if (!server.CheckFileId()) {
        refusal = kFileIncompatibleText;
        return nullptr;
    }
    CSampleColumn exhaustPressures, exhaustPositions, fillPressures, fillPositions;
    std::vector<long> values;
    if (!server.ReadRecord(tag, deviceId, type, timeStamp, exhaustPressures, exhaustPositions, fillPressures,
                           fillPositions, values)) {
        refusal = kRecordUnreadableText;
        return nullptr;
    }
    server.Close();
    if (values.size() < CVelkUrxDataFileSvr::kValueCount)
        return nullptr;
    // Pairs only as far as both lists of a curve go; one text of its exact length, not a BSTR per
    // sample.
    auto curve = [](const CSampleColumn& pressures, const CSampleColumn& positions) {
        const size_t pairs = std::min(pressures.size(), positions.size());
        size_t length = 0;
        for (size_t i = 0; i < pairs; ++i)
            length += 2 + pressures[i].size() + positions[i].size();
        if (length > UINT_MAX / sizeof(wchar_t))
            throw std::bad_alloc();
        BSTR text = ::SysAllocStringLen(nullptr, static_cast<UINT>(length));
        if (!text)
            throw std::bad_alloc();
        wchar_t* at = text;
        for (size_t i = 0; i < pairs; ++i) {
            *at++ = L'@';
            at = std::copy(pressures[i].begin(), pressures[i].end(), at);
            *at++ = L'@';
            at = std::copy(positions[i].begin(), positions[i].end(), at);
        }
        return _bstr_t(text, false);
    };
    auto graph = std::make_unique<CDiagGraph>(owner);
    graph->ParseCurve(true, curve(fillPressures, fillPositions));
    fillPressures.Clear();
    fillPositions.Clear();
    graph->ParseCurve(false, curve(exhaustPressures, exhaustPositions));
    graph->SetTiming(values[12], values[13]);
    // The file's column order back into the graph's record order.
    const size_t order[] = {1, 2, 5, 4, 6, 7, 8, 9, 10, 3, 11, 12, 13, 14, 15};
    CDiagGraph::RecordValues record = {};
    record[0] = static_cast<int>(
        CConversions::string_to_ulong(deviceId.length() ? static_cast<const wchar_t*>(deviceId) : L"", 10));
    for (size_t k = 0; k < 15; ++k)
        record[k + 1] = values[order[k]];
    graph->SetRecord(values[0] == 1 ? CDiagGraph::kRecordPst : CDiagGraph::kRecordUrx, tag, record);
    return graph;
}

void ShowFileRecord(HWND owner, const _bstr_t& file, const _bstr_t& tag, const _bstr_t& deviceId,
                    const _bstr_t& timeStamp, const _bstr_t& type)
{
    std::unique_ptr<CDiagGraph> graph;
    RunFileOperation(owner, [&] {
        _bstr_t refusal;
        graph = BuildFileRecordGraph(owner, file, tag, deviceId, timeStamp, type, refusal);
        if (refusal.length())
            ShowDiagnosticsError(owner, refusal);
    });
    if (graph)
        graph->Run(GuiModule());
}

void StartDiagnosticsOperation(CApplicationViewCore& view, long operation)
{
    IUIController* controller = view.GetController();
    if (!controller)
        return;
    controller->SetValue(DeviceOperation::ItemKey(operation).c_str(), _variant_t());
    view.StartPendingOperation(DeviceNotice::NoticeOf(operation));
}

void PerformDiagnostics(CApplicationViewCore& view, int pstId, int resultId)
{
    if (!view.GetController())
        return;
    const bool pst = ::IsDlgButtonChecked(view.GetHwnd(), pstId) == BST_CHECKED;
    StartDiagnosticsOperation(view, pst ? DeviceOperation::kPartialStrokeTest : DeviceOperation::kValveTest);
    ::SetDlgItemTextW(view.GetHwnd(), resultId, pst ? L"Perform PST, please waiting..." : L"Perform TBT, please waiting...");
}

bool RunDiagnosticsButton(CApplicationViewCore& view, const DiagnosticsButtons& buttons, int id)
{
    if (id == buttons.perform)
        PerformDiagnostics(view, buttons.pstChoice, buttons.result);
    else if (id == buttons.loadPst)
        StartDiagnosticsOperation(view, DeviceOperation::kLoadPstData);
    else if (id == buttons.loadUrx)
        StartDiagnosticsOperation(view, DeviceOperation::kLoadUrxData);
    else if (id == buttons.loadFile)
        LoadRecordFromFile(view.GetHwnd());
    else
        return false;
    return true;
}

bool HandleDiagnosticsCompletion(CApplicationViewCore& view, int resultId, long code, const _bstr_t& data)
{
    IUIController* controller = view.GetController();
    HWND page = view.GetHwnd();
    const auto showResult = [&](const _bstr_t& text) {
        ::SetDlgItemTextW(page, resultId, text.length() ? static_cast<const wchar_t*>(text) : L"");
    };
    const auto restore = [&] { view.ApplyOperationControlsState(view.GetSavedOperationMask(), true); };
    switch (code) {
    case DeviceNotice::NoticeOf(DeviceOperation::kValveTest):
        restore();
        showResult(L"TBT Completed.");
        return true;
    case DeviceNotice::NoticeOf(DeviceOperation::kPartialStrokeTest):
        showResult(BuildPSTResultText(controller));
        restore();
        ::PostMessageW(page, kShowPSTSummaryMessage, 0, 0);
        return true;
    case DeviceNotice::NoticeOf(DeviceOperation::kLoadPstData): {
        _bstr_t line(L"");
        CatchAndLog(CODE_SITE(L"HandleDiagnosticsCompletion"),
                    [&] { line = BuildPerformedTimeLine(controller, std::time(nullptr)); });
        showResult(line + BuildPSTResultText(controller));
        restore();
        ::PostMessageW(page, kShowDiagGraphMessage, 0, 0);
        return true;
    }
    case DeviceNotice::NoticeOf(DeviceOperation::kLoadUrxData):
        restore();
        ::PostMessageW(page, kShowDiagGraphMessage, 0, 1);
        return true;
    default:
        if (code >= 0)
            return false;
        switch (CConversions::string_to_int(data.length() ? static_cast<const wchar_t*>(data) : L"", 10)) {
        case DeviceOperation::kValveTest:
            showResult(L"TBT Canceled.");
            break;
        case DeviceOperation::kPartialStrokeTest:
            showResult(L"PST Canceled.");
            break;
        default:
            break;
        }
        return true;
    }
}
