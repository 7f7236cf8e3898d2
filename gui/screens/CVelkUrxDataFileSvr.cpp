#include "gui/screens/CVelkUrxDataFileSvr.h"

#include "foundation/Conversions.h"
#include "foundation/PathUtilities.h"
#include "gui/framework/hosting/GuiModule.h"
#include "gui/framework/UIHelpers.h"
#include "platform/win/FileDialog.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string_view>

namespace {

const wchar_t kFormatId[] = L"Tav2Urx.1";
const char kColumnNames[] = "PstData, PstPassed, Friction, PstTravel, USpringRange, LSpringRange, BreakAwayPres, "
                            "Droop, RspTimeFill, RspTimeExhaust, PstStart;, PstSpeed, Interval, PresUnits, "
                            "NumSamplesUp,  NumSamplesDown\r\n";
const char kSampleHeading[] = "fX1, fY1, fX2, fY2\r\n";
const char kEndMarker[] = "9999.999\r\n";
// A record's tag, converted to ANSI, takes at most this many bytes.
constexpr int kLongestTag = 128;
// The format id is judged on the first bytes of the file.
constexpr DWORD kFileIdBytes = 25;

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(&text[0], text.size() + 1, format, args);
    va_end(args);
    return text;
}

// Wide text to the system code page; empty when it does not convert.
std::string ToAnsi(const wchar_t* text, int length)
{
    if (length <= 0)
        return std::string();
    int size = ::WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string();
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text, length, &bytes[0], size, nullptr, nullptr);
    return bytes;
}

// System code page bytes into text, whose buffer the caller may reuse; a NUL ends the text, and
// bytes that do not convert give none.
void AnsiInto(const std::string& bytes, std::wstring& text)
{
    text.clear();
    const int size = bytes.empty() ? 0
                                   : ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                                                           nullptr, 0);
    if (size <= 0)
        return;
    text.resize(static_cast<size_t>(size));
    ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], size);
    text.resize(std::wcslen(text.c_str()));
}

_bstr_t FromAnsi(const std::string& bytes)
{
    std::wstring text;
    AnsiInto(bytes, text);
    return _bstr_t(text.c_str());
}

// The text up to its first carriage return or line feed.
std::wstring_view CutAtLineEnd(std::wstring_view text) { return text.substr(0, text.find_first_of(L"\r\n")); }

std::wstring_view TrimTrailing(std::wstring_view text)
{
    size_t end = text.find_last_not_of(L' ');
    return end == std::wstring_view::npos ? std::wstring_view() : text.substr(0, end + 1);
}

// Reads the file line by line through a buffer of fixed size; a line may be of any length.
// A line keeps its carriage return and loses its line feed.
class CLineReader {
public:
    explicit CLineReader(CXFile& file) : m_file(file) {}

    // False at the end of the file.
    bool ReadLine(std::wstring& line)
    {
        m_bytes.clear();
        bool any = false;
        for (;;) {
            if (m_next == m_filled) {
                m_filled = m_file.Read(m_buffer, sizeof(m_buffer));
                m_next = 0;
                if (m_filled == 0)
                    break;
            }
            any = true;
            char c = m_buffer[m_next++];
            if (c == '\n')
                break;
            m_bytes.push_back(c);
        }
        // Into the caller's line, whose buffer each row reuses.
        AnsiInto(m_bytes, line);
        return any;
    }

private:
    CXFile& m_file;
    std::string m_bytes;
    char m_buffer[4096];
    DWORD m_next = 0;
    DWORD m_filled = 0;
};

std::vector<std::wstring> Split(const std::wstring& text, const wchar_t* delimiter)
{
    std::vector<_bstr_t> pieces;
    SplitAtString(_bstr_t(text.c_str()), pieces, delimiter);
    std::vector<std::wstring> result;
    for (const auto& piece : pieces)
        result.push_back(piece.length() ? static_cast<const wchar_t*>(piece) : L"");
    return result;
}

// The first four fields of a sample row, empty ones kept: the empty part of a curve that ended
// earlier than the other is a missing point, not the end of the record. False when the row has
// fewer than four.
bool SplitSampleRow(std::wstring_view row, std::wstring_view (&fields)[4])
{
    size_t start = 0;
    for (size_t i = 0; i < 4; ++i) {
        if (start > row.size())
            return false;
        const size_t comma = row.find(L',', start);
        fields[i] = row.substr(start, comma == std::wstring_view::npos ? std::wstring_view::npos : comma - start);
        start = comma == std::wstring_view::npos ? row.size() + 1 : comma + 1;
    }
    return true;
}

} // namespace

SYSTEMTIME CVelkUrxDataFileSvr::Now() const
{
    SYSTEMTIME now = {};
    ::GetLocalTime(&now);
    return now;
}

_bstr_t CVelkUrxDataFileSvr::ProposeFileName(const _bstr_t& deviceName, int recordType, const SYSTEMTIME& now)
{
    std::wstring name = deviceName.length() ? static_cast<const wchar_t*>(deviceName) : L"";
    while (!name.empty() && std::iswspace(name.back()))
        name.pop_back();
    for (auto& c : name) {
        if (wcschr(L"\\|/:*?\"<>", c))
            c = L'_';
    }
    wchar_t stamp[32] = {};
    swprintf(stamp, 32, L"_%04d%02d%02d%02d%02d%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
             now.wSecond);
    name += stamp;
    if (recordType == 0)
        name += L"_PST";
    else if (recordType == 1)
        name += L"_URX";
    return _bstr_t(name.c_str());
}

int CVelkUrxDataFileSvr::ChooseFile(bool save, HWND owner, const _bstr_t& deviceName, int recordType)
{
    _bstr_t proposed = save ? ProposeFileName(deviceName, recordType, Now()) : _bstr_t(L"");
    // The frame's current directory stays as it was: the frame and other DTMs in its process may
    // open files by relative paths.
    CFileDialog dialog(!save, L"dgn", proposed, OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                       {{L"Tav-II URX Data Files", L"*.dgn"}, {L"All Files", L"*.*"}});
    _bstr_t directory = GetModuleDirectory(GuiModule());
    if (directory.length())
        dialog.SetInitialDirectory(static_cast<const wchar_t*>(directory));
    if (dialog.DoModal(owner) != IDOK)
        return 1;
    std::wstring chosen = dialog.GetPathName();
    DWORD length = ::GetFullPathNameW(chosen.c_str(), 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    if (length && ::GetFullPathNameW(chosen.c_str(), length, &full[0], nullptr) < length) {
        full.resize(wcslen(full.c_str()));
        chosen = full;
    }
    m_path = _bstr_t(chosen.c_str());
    return 0;
}

bool CVelkUrxDataFileSvr::OpenFile(OpenMode mode)
{
    if (mode == OpenMode::Load) {
        m_file.Open(m_path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
        return m_file.GetLength() == 0;
    }
    try {
        m_file.Open(m_path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    } catch (const CXFileException& e) {
        if (e.GetCause() != ERROR_FILE_NOT_FOUND)
            throw;
        m_file.Open(m_path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        return true;
    }
    return m_file.GetLength() == 0;
}

void CVelkUrxDataFileSvr::WriteText(const std::string& text)
{
    m_file.Write(text.data(), static_cast<DWORD>(text.size()));
}

int CVelkUrxDataFileSvr::WriteFileId()
{
    std::string id = ToAnsi(kFormatId, static_cast<int>(wcslen(kFormatId)));
    if (id.empty())
        return 1;
    SYSTEMTIME now = Now();
    WriteText(Format("%-9s, %02d/%02d/%02d %02d:%02d\r\n", id.c_str(), now.wMonth, now.wDay, now.wYear - 2000,
                     now.wHour, now.wMinute));
    return 0;
}

bool CVelkUrxDataFileSvr::CheckFileId()
{
    m_file.SeekToBegin();
    char bytes[kFileIdBytes] = {};
    DWORD read = m_file.Read(bytes, kFileIdBytes);
    std::vector<_bstr_t> pieces;
    SplitAtAnyOf(FromAnsi(std::string(bytes, read)), pieces, L",");
    return !pieces.empty() && pieces[0].length() && wcscmp(pieces[0], kFormatId) == 0;
}

int CVelkUrxDataFileSvr::WriteRecord(int recordType, const _bstr_t& tag, const RecordValues& values,
                                     const std::vector<float>& exhaustPositions,
                                     const std::vector<float>& exhaustPressures,
                                     const std::vector<float>& fillPositions, const std::vector<float>& fillPressures)
{
    m_file.SeekToEnd();
    std::string ansiTag = ToAnsi(tag, static_cast<int>(tag.length()));
    if (ansiTag.empty() || ansiTag.size() > static_cast<size_t>(kLongestTag))
        return 1;
    SYSTEMTIME now = Now();
    WriteText(Format("%-3s, %-8s, %07d, %02d/%02d/%04d %02d:%02d:%02d\r\n", recordType == 0 ? "PST" : "URX",
                     ansiTag.c_str(), values[0], now.wMonth, now.wDay, now.wYear, now.wHour, now.wMinute,
                     now.wSecond));
    WriteText(kColumnNames);
    WriteText(Format("%1d, %1d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d\r\n", recordType == 0 ? 1 : 0,
                     values[1], values[2], values[10], values[4], values[3], values[5], values[6], values[7],
                     values[8], values[9], values[11], values[12], values[13], values[14], values[15]));
    WriteText(kSampleHeading);
    const size_t exhaust = std::min(exhaustPositions.size(), exhaustPressures.size());
    const size_t fill = std::min(fillPositions.size(), fillPressures.size());
    for (size_t i = 0; i < std::max(exhaust, fill); ++i) {
        std::string row = i < exhaust ? Format("%.4f, %.4f, ", exhaustPositions[i], exhaustPressures[i]) : ", , ";
        row += i < fill ? Format("%.4f, %.4f\r\n", fillPositions[i], fillPressures[i]) : ", \r\n";
        WriteText(row);
    }
    WriteText(kEndMarker);
    return 0;
}

void CVelkUrxDataFileSvr::ListRecords(std::vector<_bstr_t>& types, std::vector<_bstr_t>& timeStamps,
                                      std::vector<_bstr_t>& deviceIds, std::vector<_bstr_t>& tags)
{
    m_file.SeekToBegin();
    CLineReader reader(m_file);
    std::wstring line;
    while (reader.ReadLine(line)) {
        // Only a header splits: a sample row does not start with a record type.
        if (line.compare(0, 3, L"PST") != 0 && line.compare(0, 3, L"URX") != 0)
            continue;
        auto pieces = Split(line, L", ");
        if (pieces.size() < 4 || (pieces[0] != L"PST" && pieces[0] != L"URX"))
            continue;
        types.push_back(pieces[0].c_str());
        tags.push_back(pieces[1].c_str());
        deviceIds.push_back(pieces[2].c_str());
        timeStamps.push_back(pieces[3].c_str());
    }
}

bool CVelkUrxDataFileSvr::ReadRecord(const _bstr_t& tag, const _bstr_t& deviceId, const _bstr_t& recordType,
                                     const _bstr_t& timeStamp, CSampleColumn& exhaustPressures,
                                     CSampleColumn& exhaustPositions, CSampleColumn& fillPressures,
                                     CSampleColumn& fillPositions, std::vector<long>& values)
{
    auto text = [](const _bstr_t& t) { return std::wstring(t.length() ? static_cast<const wchar_t*>(t) : L""); };
    const std::wstring wanted[4] = {text(recordType), text(tag), text(deviceId), text(timeStamp)};
    m_file.SeekToBegin();
    CLineReader reader(m_file);
    std::wstring line;
    bool found = false;
    while (!found && reader.ReadLine(line)) {
        if (!wanted[0].empty() && line.compare(0, wanted[0].size(), wanted[0]) != 0)
            continue;
        auto pieces = Split(line, L", ");
        found = pieces.size() >= 4 && std::equal(wanted, wanted + 4, pieces.begin());
    }
    if (!found)
        return true;
    reader.ReadLine(line); // column names
    if (!reader.ReadLine(line) || CutAtLineEnd(line).empty())
        return true;
    std::vector<_bstr_t> pieces;
    SplitAtAnyOf(_bstr_t(line.c_str()), pieces, L", ");
    try {
        for (const auto& piece : pieces) {
            const std::wstring number(CutAtLineEnd(text(piece)));
            if (!number.empty())
                values.push_back(CConversions::string_to_long(number.c_str(), 10));
        }
    } catch (const std::exception&) {
        values.clear();
        return false;
    }
    reader.ReadLine(line); // sample heading
    CSampleColumn* columns[4] = {&exhaustPositions, &exhaustPressures, &fillPositions, &fillPressures};
    while (reader.ReadLine(line)) {
        std::wstring_view fields[4];
        if (!SplitSampleRow(CutAtLineEnd(line), fields))
            break;
        for (size_t i = 0; i < 4; ++i) {
            // A field of blanks alone trims to nothing: no point.
            const std::wstring_view field = TrimTrailing(fields[i]);
            if (!field.empty())
                columns[i]->Append(field);
        }
    }
    for (CSampleColumn* column : columns)
        column->Compact();
    return true;
}
