#pragma once
// Reads and writes the ".dgn" signature files: a first line naming the format, then PST and URX
// records appended one after another. One object serves one save or one load and closes its
// file when destroyed. The file calls raise CXFileException; callers catch it at their entry.
#include "gui/screens/CSampleColumn.h"
#include "gui/screens/CXFile.h"

#include <windows.h>
#include <comutil.h>

#include <array>
#include <string>
#include <vector>

class CVelkUrxDataFileSvr {
public:
    static constexpr size_t kValueCount = 16;
    using RecordValues = std::array<int, kValueCount>;
    // Saving creates a missing file; loading opens only a file that exists.
    enum class OpenMode { Save, Load };

    CVelkUrxDataFileSvr() = default;
    virtual ~CVelkUrxDataFileSvr() = default;
    CVelkUrxDataFileSvr(const CVelkUrxDataFileSvr&) = delete;
    CVelkUrxDataFileSvr& operator=(const CVelkUrxDataFileSvr&) = delete;

    // 0 when the user chose a file (its full path is kept), 1 when the dialog was cancelled.
    int ChooseFile(bool save, HWND owner, const _bstr_t& deviceName, int recordType);
    // The name proposed for saving: the cleaned device name, the time and the record type.
    static _bstr_t ProposeFileName(const _bstr_t& deviceName, int recordType, const SYSTEMTIME& now);
    void SetFilePath(const _bstr_t& path) { m_path = path; }
    _bstr_t GetFilePath() const { return m_path; }

    // Opens the kept path for this mode; true when the file is new or empty.
    bool OpenFile(OpenMode mode);
    // The first line of a new file; 0 on success, 1 when the format id cannot be converted.
    int WriteFileId();
    // True when the file starts with the format id.
    bool CheckFileId();
    // Appends one record; 0 when written, 1 when nothing was written (an empty tag, or one longer
    // than the 128 bytes a record's tag may take).
    int WriteRecord(int recordType, const _bstr_t& tag, const RecordValues& values,
                    const std::vector<float>& exhaustPositions, const std::vector<float>& exhaustPressures,
                    const std::vector<float>& fillPositions, const std::vector<float>& fillPressures);
    // One entry per record header, in file order.
    void ListRecords(std::vector<_bstr_t>& types, std::vector<_bstr_t>& timeStamps,
                     std::vector<_bstr_t>& deviceIds, std::vector<_bstr_t>& tags);
    // Reads the first record whose header holds these four texts (as ListRecords gave them).
    // False when that record's values line does not hold numbers: the outputs are then empty.
    bool ReadRecord(const _bstr_t& tag, const _bstr_t& deviceId, const _bstr_t& recordType,
                    const _bstr_t& timeStamp, CSampleColumn& exhaustPressures,
                    CSampleColumn& exhaustPositions, CSampleColumn& fillPressures,
                    CSampleColumn& fillPositions, std::vector<long>& values);
    void Close() { m_file.Close(); }

protected:
    // The local time written into lines and names.
    virtual SYSTEMTIME Now() const;

private:
    void WriteText(const std::string& text);

    _bstr_t m_path;
    CXFile m_file;
};
