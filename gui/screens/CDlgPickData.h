#pragma once
// The modal data picker: the records of a ".dgn" file in a list, one chosen. Another file can
// be opened meanwhile; the picker's file changes only when the new one was accepted, so that a
// row always belongs to the file the caller will read.
#include <windows.h>
#include <comutil.h>

#include <vector>

#include "gui/screens/resources/CDlgPickDataResource.h"
#include "platform/win/DialogImplSafe.h"
#include "platform/win/MessageMap.h"

class CDlgPickData : public CDialogImplSafe<CDlgPickData> {
public:
    enum { IDD = IDD_DLGPICKDATA };

    BEGIN_MSG_MAP(CDlgPickData)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_ID_HANDLER(IDOK, OnOk)
        COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        COMMAND_ID_HANDLER(IDC_PICKDATA_OPEN, OnOpenAnother)
        NOTIFY_CODE_HANDLER(NM_DBLCLK, OnDoubleClick)
    END_MSG_MAP()

    _bstr_t GetFilePath() const { return m_filePath; }
    _bstr_t GetTimeStamp() const { return m_chosenTimeStamp; }
    _bstr_t GetRecordType() const { return m_chosenType; }
    _bstr_t GetDeviceId() const { return m_chosenDeviceId; }
    _bstr_t GetTag() const { return m_chosenTag; }

    // Chooses a file and lists its records; at start a cancelled choice ends the picker.
    void LoadFile(bool atStart);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOk(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnOpenAnother(WORD, WORD, HWND, BOOL&);
    LRESULT OnDoubleClick(int, LPNMHDR, BOOL&);
    void Choose();
    void FillList();

    HWND m_list = nullptr;
    std::vector<_bstr_t> m_timeStamps, m_types, m_deviceIds, m_tags;
    _bstr_t m_chosenTimeStamp, m_chosenType, m_chosenDeviceId, m_chosenTag;
    _bstr_t m_filePath;
    bool m_ended = false;
};
