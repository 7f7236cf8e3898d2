#pragma once
// The ".dgn" files of the screens' tests: every record of a file as the reader reads it back, and
// the data picker's script that takes one record of the list it shows.
#include <windows.h>
#include <commctrl.h>
#include <comutil.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gui/screens/CVelkUrxDataFileSvr.h"
#include "gui/screens/resources/CDlgPickDataResource.h"

namespace testgui {

struct SignatureRecord {
    // The header's texts as the picker lists them.
    _bstr_t type, timeStamp, deviceId, tag;
    bool read = false;
    CSampleColumn exhaustPressures, exhaustPositions, fillPressures, fillPositions;
    std::vector<long> values;
};

// Each record of the file in file order, read by its header; none when the file is empty or not
// ours. A missing file throws as the reader does.
inline std::vector<SignatureRecord> ReadSignatureFile(const std::wstring& path)
{
    CVelkUrxDataFileSvr reader;
    reader.SetFilePath(path.c_str());
    std::vector<SignatureRecord> records;
    if (reader.OpenFile(CVelkUrxDataFileSvr::OpenMode::Load) || !reader.CheckFileId())
        return records;
    std::vector<_bstr_t> types, stamps, ids, tags;
    reader.ListRecords(types, stamps, ids, tags);
    for (size_t k = 0; k < types.size(); ++k) {
        SignatureRecord record;
        record.type = types[k];
        record.timeStamp = stamps[k];
        record.deviceId = ids[k];
        record.tag = tags[k];
        record.read = reader.ReadRecord(tags[k], ids[k], types[k], stamps[k], record.exhaustPressures,
                                        record.exhaustPositions, record.fillPressures, record.fillPositions,
                                        record.values);
        records.push_back(std::move(record));
    }
    return records;
}

// A script for the data picker: notes how many rows it lists, selects one and presses OK.
inline std::function<void(HWND)> PickSignatureRow(int row, int& rows)
{
    return [row, &rows](HWND picker) {
        HWND list = GetDlgItem(picker, IDC_PICKDATA_LIST);
        rows = ListView_GetItemCount(list);
        ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        SendMessageW(picker, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(picker, IDOK)));
    };
}

} // namespace testgui
