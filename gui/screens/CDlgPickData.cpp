/*
 * Lets the user pick one stored record from a list in a modal dialog. A file is asked for as soon
 * as the dialog opens, and each accepted file replaces the path and four parallel vectors, from
 * which the list is rebuilt; a row number is therefore also the index into the vectors. Choosing
 * copies that row into the members behind the getters and ends the dialog with 1. Cancelling, or
 * choosing with no row selected, ends it with 2.
 */
#include "gui/screens/CDlgPickData.h"

#include <commctrl.h>

#include <string>

#include "gui/screens/CVelkUrxDataFileSvr.h"
#include "gui/screens/DiagnosticsMessages.h"
#include "gui/screens/WindowPlacement.h"
#include "platform/win/ListViewCtrl.h"

LRESULT CDlgPickData::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindowOn(m_hWnd, ::GetWindow(m_hWnd, GW_OWNER));
    m_list = ::GetDlgItem(m_hWnd, IDC_PICKDATA_LIST);
    LoadFile(true);
    // A cancelled choice has already ended the dialog, so the list needs no styling.
    if (!m_ended)
        CListViewCtrl(m_list).SetExtendedListViewStyle(LVS_EX_FULLROWSELECT);
    return TRUE;
}

void CDlgPickData::LoadFile(bool atStart)
{
    RunFileOperation(m_hWnd, [&] {
        CVelkUrxDataFileSvr server;
        if (server.ChooseFile(false, m_hWnd, L"", 0) != 0) {
            // Only a cancelled first choice closes the picker. An empty or incompatible file
            // leaves it open, so that another can be tried.
            if (atStart) {
                m_ended = true;
                EndDialog(2);
            }
            return;
        }
        // In load mode, true means that the file holds nothing to read.
        if (server.OpenFile(CVelkUrxDataFileSvr::OpenMode::Load)) {
            ShowDiagnosticsError(m_hWnd, kFileEmptyText);
            return;
        }
        if (!server.CheckFileId()) {
            ShowDiagnosticsError(m_hWnd, kFileIncompatibleText);
            return;
        }
        // Filled as locals first: if reading the records throws, the path, the vectors and the
        // list still belong to the previous file.
        std::vector<_bstr_t> types, timeStamps, deviceIds, tags;
        server.ListRecords(types, timeStamps, deviceIds, tags);
        m_filePath = server.GetFilePath();
        m_types = types;
        m_timeStamps = timeStamps;
        m_deviceIds = deviceIds;
        m_tags = tags;
        FillList();
    });
}

void CDlgPickData::FillList()
{
    const CListViewCtrl list(m_list);
    list.DeleteAllItems();
    // The remaining columns move down after each deletion, so index 0 is always the next one; the
    // loop ends when none is left.
    while (list.DeleteColumn(0)) {
    }
    RECT client = {};
    ::GetClientRect(m_list, &client);
    // The offsets add up to -8, which keeps the columns within the list: a width of 400 gives 84,
    // 100, 116 and 92, together 392.
    const int q = (client.right - client.left) / 4;
    const struct {
        const wchar_t* caption;
        int width;
    } columns[] = {{L"Diag Type", q - 16}, {L"Tag", q}, {L"Time Stamp", q + 16}, {L"DeviceID", q - 8}};
    for (int i = 0; i < 4; ++i) {
        LVCOLUMNW column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        column.fmt = LVCFMT_CENTER;
        column.cx = columns[i].width;
        column.pszText = const_cast<wchar_t*>(columns[i].caption);
        list.InsertColumn(i, column);
    }
    // The four vectors must have equal length, as only the types are counted. The cells follow the
    // column order, which differs from the argument order of ListRecords.
    for (size_t row = 0; row < m_types.size(); ++row) {
        const _bstr_t* cells[4] = {&m_types[row], &m_tags[row], &m_timeStamps[row], &m_deviceIds[row]};
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(row);
        // An empty _bstr_t can yield a null pointer, so an empty literal stands in for it.
        item.pszText = const_cast<wchar_t*>(cells[0]->length() ? static_cast<const wchar_t*>(*cells[0]) : L"");
        const int index = list.InsertItem(item);
        for (int column = 1; column < 4; ++column) {
            // The time stamp keeps the line's carriage return for the record's lookup; the list
            // shows the text without it.
            std::wstring text = cells[column]->length() ? static_cast<const wchar_t*>(*cells[column]) : L"";
            // Cuts at the first line end; without one, find_first_of returns npos and the whole
            // text stays.
            text = text.substr(0, text.find_first_of(L"\r\n"));
            list.SetItemText(index, column, text.c_str());
        }
    }
}

void CDlgPickData::Choose()
{
    // Starting at -1 includes the first row in the search; the result is -1 when no row is
    // selected.
    const int selected = CListViewCtrl(m_list).GetNextItem(-1, LVNI_SELECTED);
    if (selected < 0 || static_cast<size_t>(selected) >= m_types.size()) {
        EndDialog(2);
        return;
    }
    // Taken from the vectors and not from the list, whose texts were cut for display.
    m_chosenTimeStamp = m_timeStamps[selected];
    m_chosenType = m_types[selected];
    m_chosenDeviceId = m_deviceIds[selected];
    m_chosenTag = m_tags[selected];
    const std::wstring type = m_chosenType.length() ? static_cast<const wchar_t*>(m_chosenType) : L"";
    if (type != L"URX" && type != L"PST")
        ShowDiagnosticsError(m_hWnd, L"Please select the appropriate curve type");
    EndDialog(1);
}

LRESULT CDlgPickData::OnOk(WORD, WORD, HWND, BOOL&)
{
    Choose();
    return 0;
}

LRESULT CDlgPickData::OnDoubleClick(int, LPNMHDR header, BOOL& handled)
{
    // The message map matches the code alone, so a double click from another control also arrives
    // here and is passed on unhandled.
    if (!header || header->hwndFrom != m_list) {
        handled = FALSE;
        return 0;
    }
    Choose();
    return 0;
}

LRESULT CDlgPickData::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(2);
    return 0;
}

LRESULT CDlgPickData::OnOpenAnother(WORD, WORD, HWND, BOOL&)
{
    // Cancelling this choice keeps the present file and its rows.
    LoadFile(false);
    return 0;
}
