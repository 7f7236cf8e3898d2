// The ".dgn" signature files: what is written, byte for byte, and what reads back, through the
// real file system and the system's file dialogs.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FileDialogAnswerer.h"
#include "SignatureFiles.h"
#include "TestSupport.h"
#include "gui/screens/CDiagGraph.h"
#include "gui/screens/CVelkUrxDataFileSvr.h"
#include "gui/screens/PSTRoutines.h"
#include "tests/support/Texts.h"

namespace {

using Values = CVelkUrxDataFileSvr::RecordValues;

// 31 January 2024, 23:59:59.
SYSTEMTIME FixedTime()
{
    // Zeroing first leaves the day of week and the milliseconds at 0. The six fields set below
    // give the expected texts: 01/31/24 23:59 in a file's first line, 01/31/2024 23:59:59 in a
    // record's header and 20240131235959 in a proposed name.
    SYSTEMTIME t = {};
    t.wYear = 2024;
    t.wMonth = 1;
    t.wDay = 31;
    t.wHour = 23;
    t.wMinute = 59;
    t.wSecond = 59;
    return t;
}

// Saving at a known time.
class CFixedTimeServer : public CVelkUrxDataFileSvr {
protected:
    // The server takes the time it writes from this virtual call, which makes whole files
    // comparable byte for byte. Tests that only load can use the base class, since no time of
    // theirs reaches a file.
    SYSTEMTIME Now() const override { return FixedTime(); }
};

// Each wide character is cut to one char, so paths and tags must hold only characters that fit.
// The streams and the failure messages below depend on this.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Binary mode keeps "\r\n" as two bytes, which the exact comparison needs. A file that cannot be
// opened gives an empty string and no error.
std::string ReadAll(const std::wstring& path)
{
    std::ifstream in(Narrow(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Binary mode writes the line ends as given, and truncation drops earlier content. The stream is
// flushed and closed on return, so a server can open the path right afterwards.
void WriteAll(const std::wstring& path, const std::string& bytes)
{
    std::ofstream out(Narrow(path), std::ios::binary | std::ios::trunc);
    out << bytes;
}

// One index across both vectors is one sample, so both must have the same length. In the file a
// sample is written position first: {10.5} with {20.25} becomes "10.5000, 20.2500".
struct Curve {
    std::vector<float> positions;
    std::vector<float> pressures;
};

// The tests fill this by position, so the order of the fields matters. Type 0 is written as PST
// and 1 as URX. values[0] is the device number, which goes into the record's header line; the
// others go into the values line.
struct Record {
    int type;
    std::wstring tag;
    Values values;
    Curve exhaust;
    Curve fill;
};

// Positions and pressures run differently, so swapped columns would be noticed. Points(3, 10, 1)
// gives positions 10, 11, 12 and pressures -10, -7.5, -5.
Curve Points(int count, float start, float step)
{
    Curve curve;
    for (int i = 0; i < count; ++i) {
        curve.positions.push_back(start + step * static_cast<float>(i));
        curve.pressures.push_back(-start + 2.5f * static_cast<float>(i));
    }
    return curve;
}

// Saves the way the graph dialog does: the first line into a new or empty file, else the check.
int Save(const std::wstring& path, const Record& r)
{
    // A result of -1 is this helper's own, for a file that has content but the wrong id. Otherwise
    // the result is WriteRecord's: 0 when the record was written, 1 when the tag was refused.
    CFixedTimeServer server;
    server.SetFilePath(path.c_str());
    if (server.OpenFile(CVelkUrxDataFileSvr::OpenMode::Save))
        server.WriteFileId();
    else if (!server.CheckFileId())
        return -1;
    // Positions go before pressures here, while ReadRecord hands its columns back pressures first.
    // All of them are vectors of one type, so the compiler will not notice a swap.
    return server.WriteRecord(r.type, r.tag.c_str(), r.values, r.exhaust.positions, r.exhaust.pressures,
                              r.fill.positions, r.fill.pressures);
}

using testsupport::Text;

// A column holds its samples as text, possibly with the blank that followed the comma in the file.
// std::stof skips that blank and throws on a text without a number, which fails the test.
std::vector<float> Numbers(const CSampleColumn& texts)
{
    std::vector<float> numbers;
    for (size_t i = 0; i < texts.size(); ++i)
        numbers.push_back(std::stof(std::wstring(texts[i])));
    return numbers;
}

// The file keeps four decimals, so rounding can move a value by at most half of the last one,
// which is the tolerance of 0.00005.
void ExpectSameCurve(const std::vector<float>& written, const CSampleColumn& read, const std::wstring& what)
{
    auto numbers = Numbers(read);
    // A length mismatch leaves this helper before the loop can index past the shorter column. It
    // does not leave the calling test, which goes on with its next check.
    ASSERT_EQ(written.size(), numbers.size()) << Narrow(what);
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_NEAR(written[i], numbers[i], 0.00005f) << Narrow(what) << " " << i;
}

class DataFile : public ::testing::Test {
protected:
    // The folder's name can repeat from an earlier run: each file starts out missing.
    std::wstring Path(const std::wstring& name)
    {
        const std::wstring path = m_folder + L"\\" + name;
        // Saving appends to a file that has content, so a leftover would add its records to the
        // ones a test counts. When there is no such file the call fails, and that is ignored.
        DeleteFileW(path.c_str());
        return path;
    }
    // googletest builds a new fixture object for each test, so this initializer runs once per
    // test.
    std::wstring m_folder = testsupport::MakeTempFolder(L"DataFile");
};

TEST_F(DataFile, RecordsOfEveryShapeReadBackAsWritten)
{
    // All five records go into one file: the first save creates it and writes the id line, the
    // other four pass the id check and append. Values left out of a list count as 0.
    const Record records[] = {
        {0, L"PT-101", {1234, 0, 12, 30, 45, 7, 3, 900, 1100, 80, 10, 5, 1, 6, 20, 22}, Points(3, 10, 1), Points(3, 11, 1)},
        // A tag longer than any field and negative values.
        {1, std::wstring(100, L'T'), {-7, -1, -250, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, 7, -14, -15},
         Points(4, -5, -0.25f), Points(2, -2, 0.5f)},
        // The exhaust curve ends first: rows with an empty exhaust part before the fill's last points.
        {0, L"ABC", {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 12, 14, 15}, Points(3, 1, 1), Points(5, 2, 1)},
        // The fill curve ends first.
        {0, L"Valve 2", {2}, Points(5, 3, 1), Points(3, 4, 1)},
        // No samples at all.
        {1, L"EMPTY", {3}, Curve(), Curve()},
    };
    const std::wstring path = Path(L"shapes.dgn");
    for (const auto& r : records)
        ASSERT_EQ(0, Save(path, r)) << Narrow(r.tag);

    const std::vector<testgui::SignatureRecord> read = testgui::ReadSignatureFile(path);
    // This must stop the test on a mismatch, because the loop below indexes both lists with the
    // same k.
    ASSERT_EQ(std::size(records), read.size());
    for (size_t k = 0; k < std::size(records); ++k) {
        const Record& r = records[k];
        const testgui::SignatureRecord& back = read[k];
        EXPECT_EQ(r.type == 0 ? L"PST" : L"URX", Text(back.type));
        // Lines are split at the line feed, so the carriage return stays on the header's last
        // text. Whoever looks a record up by its time stamp has to pass that "\r" too.
        EXPECT_EQ(L"01/31/2024 23:59:59\r", Text(back.timeStamp));
        ASSERT_TRUE(back.read) << Narrow(r.tag);
        ExpectSameCurve(r.exhaust.positions, back.exhaustPositions, r.tag + L" exhaust positions");
        ExpectSameCurve(r.exhaust.pressures, back.exhaustPressures, r.tag + L" exhaust pressures");
        ExpectSameCurve(r.fill.positions, back.fillPositions, r.tag + L" fill positions");
        ExpectSameCurve(r.fill.pressures, back.fillPressures, r.tag + L" fill pressures");
        // The values line's column order, the record type first.
        const std::vector<long> expected = {r.type == 0 ? 1 : 0, r.values[1], r.values[2], r.values[10],
                                            r.values[4], r.values[3], r.values[5], r.values[6], r.values[7],
                                            r.values[8], r.values[9], r.values[11], r.values[12], r.values[13],
                                            r.values[14], r.values[15]};
        // The first column is 1 for PST and 0 for URX, the reverse of the type number. values[10]
        // moves up to the fourth column, and values[4] comes before values[3]. The first record's
        // line therefore starts 1, 0, 12, 10, 45, 30.
        EXPECT_EQ(expected, back.values) << Narrow(r.tag);
        // The id is stored as zero-padded text, such as 0001234. std::stol reads it as decimal
        // despite the leading zeros, so the comparison also works for the negative number -7
        // without fixing how it is padded.
        EXPECT_EQ(r.values[0], std::stol(Text(back.deviceId))) << Narrow(r.tag);
    }
}

TEST_F(DataFile, TheLinesAreWrittenExactly)
{
    // One PST and one URX record are compared as a whole file, so a change to a heading, a blank,
    // the padding or a line end shows here even if the reader would accept it.
    const std::wstring path = Path(L"exact.dgn");
    Record r = {0, L"ABC", {1234, 0, 12, 30, 45, 7, 3, 900, 1100, 80, 10, 5, 1, 6, 20, 22}, {}, {}};
    // Two exhaust samples against three fill samples: the third row keeps its commas with nothing
    // between them, ", , 3.0000, 6.0000", so the fill values stay in columns three and four.
    r.exhaust = {{10.5f, 11}, {20.25f, -21}};
    r.fill = {{1, 2, 3}, {4, 5, 6}};
    ASSERT_EQ(0, Save(path, r));
    // The same record is saved again as URX into the file that now exists. It is appended without
    // a second id line, and its values line starts with 0.
    r.type = 1;
    r.exhaust = {{1, 2, 3}, {4, 5, 6}};
    // Now the fill curve ends first, after one sample. The later rows end in ", , " with the
    // trailing blank kept.
    r.fill = {{7}, {8}};
    ASSERT_EQ(0, Save(path, r));
    // Both records share this text after their type. The tag is padded with blanks to eight
    // characters and the device number with zeros to seven digits.
    const std::string record = "ABC     , 0001234, 01/31/2024 23:59:59\r\n"
                               "PstData, PstPassed, Friction, PstTravel, USpringRange, LSpringRange, BreakAwayPres, "
                               "Droop, RspTimeFill, RspTimeExhaust, PstStart;, PstSpeed, Interval, PresUnits, "
                               "NumSamplesUp,  NumSamplesDown\r\n";
    // It starts with a comma because the first column, 1 or 0, differs between the two records and
    // is put in front of it below.
    const std::string values = ", 0, 12, 10, 45, 30, 7, 3, 900, 1100, 80, 5, 1, 6, 20, 22\r\nfX1, fY1, fX2, fY2\r\n";
    const std::string expected = "Tav2Urx.1, 01/31/24 23:59\r\n"
                                 "PST, " + record + "1" + values +
                                 "10.5000, 20.2500, 1.0000, 4.0000\r\n"
                                 "11.0000, -21.0000, 2.0000, 5.0000\r\n"
                                 ", , 3.0000, 6.0000\r\n"
                                 "9999.999\r\n"
                                 "URX, " + record + "0" + values +
                                 "1.0000, 4.0000, 7.0000, 8.0000\r\n"
                                 "2.0000, 5.0000, , \r\n"
                                 "3.0000, 6.0000, , \r\n"
                                 "9999.999\r\n";
    EXPECT_EQ(expected, ReadAll(path));
    // The id line has 25 characters and two for its line end, so the first record starts at offset
    // 27.
    EXPECT_EQ(27u, expected.find("PST"));
}

TEST_F(DataFile, AnEmptyOrOverlongTagWritesNoRecordAndSaysSo)
{
    // The limit is tested from both sides: 128 characters are written, 129 are refused, and so is
    // an empty tag. The result is the one Save passes on from WriteRecord.
    const struct {
        std::wstring tag;
        int result;
    } rows[] = {{L"", 1}, {std::wstring(129, L'x'), 1}, {std::wstring(128, L'x'), 0}, {L"x", 0}};
    for (const auto& row : rows) {
        // The name is the same in each pass, and Path deletes the previous pass's file, so Save
        // goes through the new-file branch every time.
        const std::wstring path = Path(L"tag.dgn");
        DeleteFileW(path.c_str());
        EXPECT_EQ(row.result, Save(path, {0, row.tag, {}, Points(2, 1, 1), Points(2, 1, 1)})) << row.tag.size();
        const std::string bytes = ReadAll(path);
        // The marker 9999.999 closes a written record, so finding it shows whether a record
        // reached the file.
        EXPECT_EQ(row.result == 0, bytes.find("9999.999") != std::string::npos) << row.tag.size();
        // The first line is there either way: the file is a valid empty one.
        EXPECT_EQ(0u, bytes.find("Tav2Urx.1, 01/31/24 23:59\r\n")) << row.tag.size();
    }
}

TEST_F(DataFile, OnlyTheFormatIdAtTheStartMakesAFileOurs)
{
    // The id is the first text between commas, compared whole. A blank before the comma spoils it
    // and a cut id does not match, while the end of the file can end it as well as a comma, and a
    // comma in front of it is passed over.
    const struct {
        std::string bytes;
        bool ours;
    } rows[] = {
        {"Tav2Urx.1, 01/31/24 23:59\r\n", true},
        {"Tav2Urx.1,anything else", true},
        {"Tav2Urx.1", true},
        {"Tav2Urx.1 , 01/31/24 23:59\r\n", false},
        {"Tav2Urx.2, 01/31/24 23:59\r\n", false},
        {"Tav2Ur", false},
        {"<?xml version=\"1.0\"?><a/>", false},
        {",Tav2Urx.1", true},
    };
    for (const auto& row : rows) {
        const std::wstring path = Path(L"id.dgn");
        WriteAll(path, row.bytes);
        CVelkUrxDataFileSvr server;
        server.SetFilePath(path.c_str());
        // False is the normal answer for an existing file with content. A file that cannot be
        // opened raises an exception, so false does not mean failure.
        ASSERT_FALSE(server.OpenFile(CVelkUrxDataFileSvr::OpenMode::Load)) << row.bytes;
        EXPECT_EQ(row.ours, server.CheckFileId()) << row.bytes;
    }
}

TEST_F(DataFile, ForeignAndTruncatedRecordsReadWhatTheyHold)
{
    // This holds the id line, one record header and the names line. Each body below therefore
    // continues at the values line, followed by the heading and the sample rows.
    const std::string header = "Tav2Urx.1, 01/31/24 23:59\r\nPST, TAG     , 0000001, 01/31/2024 23:59:59\r\n"
                               "names\r\n";
    // A row cut before its fourth number is dropped and the rows before it are kept. A value that
    // is no whole number makes the read fail with nothing returned. An empty values line is no
    // failure, but the sample rows after it are not taken either. Parts holding just a blank count
    // as empty.
    const struct {
        const char* name;
        std::string body;
        bool read;
        size_t values, exhaust, fill;
    } rows[] = {
        {"complete", "1, 0\r\nheading\r\n1.0, 2.0, 3.0, 4.0\r\n9999.999\r\n", true, 2, 1, 1},
        {"no marker, no last line feed", "1, 0\r\nheading\r\n1.0, 2.0, 3.0, 4.0\r\n5.0, 6.0, 7.0, 8.0", true, 2, 2, 2},
        {"cut in the rows", "1, 0\r\nheading\r\n1.0, 2.0, 3.0, 4.0\r\n5.0, 6.0", true, 2, 1, 1},
        {"cut after the header", "", true, 0, 0, 0},
        {"empty values line", "\r\nheading\r\n1.0, 2.0, 3.0, 4.0\r\n", true, 0, 0, 0},
        {"a value that is no number", "1, x\r\nheading\r\n1.0, 2.0, 3.0, 4.0\r\n", false, 0, 0, 0},
        {"a fractional value", "1, 2.5\r\nheading\r\n1.0, 2.0, 3.0, 4.0\r\n", false, 0, 0, 0},
        {"an empty line ends the rows", "1\r\nheading\r\n1.0, 2.0, 3.0, 4.0\r\n\r\n5.0, 6.0, 7.0, 8.0\r\n", true, 1,
         1, 1},
        {"empty exhaust parts", "1\r\nheading\r\n, , 3.0, 4.0\r\n , , 7.0, 8.0\r\n9999.999\r\n", true, 1, 0, 2},
    };
    for (const auto& row : rows) {
        const std::wstring path = Path(L"foreign.dgn");
        WriteAll(path, header + row.body);
        CVelkUrxDataFileSvr server;
        server.SetFilePath(path.c_str());
        ASSERT_FALSE(server.OpenFile(CVelkUrxDataFileSvr::OpenMode::Load));
        CSampleColumn exhaustPressures, exhaustPositions, fillPressures, fillPositions;
        std::vector<long> values;
        // The four texts must equal the stored ones, with the tag's padding and the carriage
        // return of the time stamp.
        EXPECT_EQ(row.read, server.ReadRecord(L"TAG     ", L"0000001", L"PST", L"01/31/2024 23:59:59\r",
                                              exhaustPressures, exhaustPositions, fillPressures, fillPositions,
                                              values))
            << row.name;
        EXPECT_EQ(row.values, values.size()) << row.name;
        // Both columns of a curve are checked against one count, since a position without its
        // pressure would break the pairing by index.
        EXPECT_EQ(row.exhaust, exhaustPositions.size()) << row.name;
        EXPECT_EQ(row.exhaust, exhaustPressures.size()) << row.name;
        EXPECT_EQ(row.fill, fillPositions.size()) << row.name;
        EXPECT_EQ(row.fill, fillPressures.size()) << row.name;
    }
}

TEST_F(DataFile, AHeaderMatchesOnlyWithAllFourTexts)
{
    const std::wstring path = Path(L"match.dgn");
    // Both records have the same tag, type and time and differ in the device number. They hold one
    // and two samples, so the count read back tells which of them was found.
    ASSERT_EQ(0, Save(path, {0, L"A", {5}, Points(1, 1, 1), Points(1, 1, 1)}));
    ASSERT_EQ(0, Save(path, {0, L"A", {6}, Points(2, 1, 1), Points(2, 1, 1)}));
    const struct {
        const wchar_t* tag;
        const wchar_t* id;
        const wchar_t* type;
        size_t points;
    } rows[] = {{L"A       ", L"0000006", L"PST", 2}, {L"A       ", L"0000005", L"PST", 1},
                {L"A", L"0000006", L"PST", 0}, {L"A       ", L"0000006", L"URX", 0}};
    for (const auto& row : rows) {
        CVelkUrxDataFileSvr server;
        server.SetFilePath(path.c_str());
        server.OpenFile(CVelkUrxDataFileSvr::OpenMode::Load);
        CSampleColumn ep, ex, fp, fx;
        std::vector<long> values;
        // A search that finds no record still returns true and leaves the columns empty. Callers
        // have to look at the sample count to tell that case, as with the unpadded tag "A" here.
        EXPECT_TRUE(server.ReadRecord(row.tag, row.id, row.type, L"01/31/2024 23:59:59\r", ep, ex, fp, fx, values));
        EXPECT_EQ(row.points, ex.size()) << row.id << row.type;
    }
}

TEST_F(DataFile, LoadingAMissingFileFailsWithTheSystemTextAndCreatesNothing)
{
    const std::wstring path = Path(L"missing.dgn");
    CVelkUrxDataFileSvr server;
    server.SetFilePath(path.c_str());
    try {
        // The result is not looked at because this call must throw. If it returned, FAIL on the
        // next line would end the test.
        server.OpenFile(CVelkUrxDataFileSvr::OpenMode::Load);
        FAIL() << "opened a missing file";
    } catch (const CXFileException& e) {
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, e.GetCause());
        EXPECT_GT(e.GetErrorMessage().length(), 0u);
    }
    // Opening for load must not leave an empty file behind, which a later save would take for its
    // own.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
    // Saving creates it, new and empty.
    EXPECT_TRUE(server.OpenFile(CVelkUrxDataFileSvr::OpenMode::Save));
    // The same server is used again here, so a failed load must leave it able to open a file.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
}

TEST_F(DataFile, AFileCallThatFailsRaisesWithTheWindowsError)
{
    CXFile file;
    try {
        // The folder itself does not exist, so Windows reports a missing path, not a missing file
        // as in the test above. The delete inside Path fails here too, without effect.
        file.Open(Path(L"no folder\\x.dgn").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        FAIL() << "opened a file in a missing folder";
    } catch (const CXFileException& e) {
        EXPECT_EQ(ERROR_PATH_NOT_FOUND, e.GetCause());
    }
    // Writing through a handle opened for reading only.
    const std::wstring path = Path(L"ro.dgn");
    WriteAll(path, "x");
    // This is the object whose first Open failed, so a failed open must leave it usable.
    file.Open(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(path, Text(file.GetFilePath()));
    EXPECT_THROW(file.Write("y", 1), CXFileException);
    file.Close();
    EXPECT_EQ(0u, file.GetFilePath().length());
    // After Close there is no handle to read from, so the call has to raise, and the null buffer
    // does not matter.
    EXPECT_THROW(file.Read(nullptr, 1), CXFileException);
    // Abort on a file that is already closed must do nothing. An exception from it would fail the
    // test.
    file.Abort();
}

TEST_F(DataFile, TheProposedNameIsTheCleanedDeviceNameWithTimeAndType)
{
    const SYSTEMTIME t = FixedTime();
    // Each character that Windows forbids in file names becomes one underscore: nine of them and
    // the separator give ten. Trailing blanks and tabs are dropped, a long name is not shortened,
    // and a type other than 0 or 1 adds no suffix.
    const struct {
        const wchar_t* device;
        int type;
        const wchar_t* name;
    } rows[] = {
        {L"A/B:C", 1, L"A_B_C_20240131235959_URX"},
        {L"tag  \t", 0, L"tag_20240131235959_PST"},
        {L"\\|/:*?\"<>", 2, L"__________20240131235959"},
        {L"A device name far longer than sixteen", 0, L"A device name far longer than sixteen_20240131235959_PST"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(std::wstring(row.name), Text(CVelkUrxDataFileSvr::ProposeFileName(row.device, row.type, t)));
}

TEST_F(DataFile, TheFileIsChosenInTheSystemsDialog)
{
    CFixedTimeServer server;
    {
        testgui::CFileDialogAnswerer answerer;
        // The answerer has no path here and cancels the dialog, which gives 1; a chosen file gives
        // 0 below. The first argument selects the save dialog, which gets the proposed name.
        EXPECT_EQ(1, server.ChooseFile(true, nullptr, L"A/B", 0));
        EXPECT_EQ(1, answerer.FileDialogs());
        EXPECT_EQ(L"A_B_20240131235959_PST", answerer.ProposedName());
    }
    const std::wstring path = Path(L"chosen.dgn");
    // The first answerer's block has ended by now, so just one answerer is active when the open
    // dialog appears.
    testgui::CFileDialogAnswerer answerer(path);
    EXPECT_EQ(0, server.ChooseFile(false, nullptr, L"", 0));
    EXPECT_EQ(1, answerer.FileDialogs());
    EXPECT_EQ(path, Text(server.GetFilePath()));
}

// The frame's current directory is its own: a save and a load through the dialogs, in a folder
// of their own, leave it where it was.
TEST_F(DataFile, TheFileDialogsLeaveTheCurrentDirectoryAsItWas)
{
    const std::wstring frameFolder = testsupport::MakeTempFolder(L"DataFileFrame");
    // The current directory belongs to the whole process, so it is kept here and put back at the
    // end. Otherwise later tests would run in this test's folder.
    wchar_t before[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, before);
    ASSERT_TRUE(SetCurrentDirectoryW(frameFolder.c_str()));
    auto current = [] {
        wchar_t folder[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, folder);
        return std::wstring(folder);
    };
    // The directory is read back instead of comparing with frameFolder, since Windows may spell
    // the same folder differently from the text that was set.
    const std::wstring expected = current();
    const std::wstring path = Path(L"elsewhere.dgn");
    CFixedTimeServer server;
    {
        testgui::CFileDialogAnswerer answerer(path);
        EXPECT_EQ(0, server.ChooseFile(true, nullptr, L"PV-1", 0));
        EXPECT_EQ(1, answerer.FileDialogs());
    }
    EXPECT_EQ(path, Text(server.GetFilePath()));
    EXPECT_EQ(expected, current()) << "after the save dialog";
    // The save dialog only chose a name and wrote nothing, so the file is made here for the open
    // dialog to find.
    WriteAll(path, "x");
    {
        testgui::CFileDialogAnswerer answerer(path);
        EXPECT_EQ(0, server.ChooseFile(false, nullptr, L"", 0));
        EXPECT_EQ(1, answerer.FileDialogs());
    }
    EXPECT_EQ(expected, current()) << "after the open dialog";
    SetCurrentDirectoryW(before);
}

} // namespace

namespace {

// A PST record "LONG" of that many samples a curve, far more than the device records.
Record LongRecord(int points)
{
    // The steps of 0.0005 survive the file's four decimals. With 200000 samples the exhaust falls
    // from 100 to 0.0005 and the fill rises from 0 to 99.9995. The last two values give the sample
    // counts.
    return Record{0, L"LONG", {1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 6, points, points},
                  Points(points, 100, -0.0005f), Points(points, 0, 0.0005f)};
}

// Load From File of a record far longer than any the device records: every sample reaches the graph.
TEST_F(DataFile, ALongRecordReachesTheGraphWhole)
{
    const std::wstring path = Path(L"long.dgn");
    const int points = 200000;
    ASSERT_EQ(0, Save(path, LongRecord(points)));
    std::vector<_bstr_t> types, stamps, ids, tags;
    {
        // The block ends this server's life before BuildFileRecordGraph is given the same path.
        CVelkUrxDataFileSvr server;
        server.SetFilePath(path.c_str());
        ASSERT_FALSE(server.OpenFile(CVelkUrxDataFileSvr::OpenMode::Load));
        server.ListRecords(types, stamps, ids, tags);
    }
    ASSERT_EQ(1u, types.size());
    _bstr_t refusal;
    // The texts go in as ListRecords returned them, padding included, because the record is found
    // by exact match. Their order differs: ListRecords fills types, stamps, ids, tags, while this
    // call takes tag, id, stamp, type.
    std::unique_ptr<CDiagGraph> graph = BuildFileRecordGraph(nullptr, path.c_str(), tags[0], ids[0], stamps[0],
                                                             types[0], refusal);
    // Checked before the null test below, so that a refusal's text is reported when no graph comes
    // back.
    EXPECT_EQ(L"", Text(refusal));
    ASSERT_NE(nullptr, graph);
    EXPECT_EQ(static_cast<size_t>(points), graph->FillPoints());
    EXPECT_EQ(static_cast<size_t>(points), graph->ExhaustPoints());
}

// The bytes in use in all of the process's heaps, as the heap walk sees them.
size_t HeapBytesInUse()
{
    std::vector<HANDLE> heaps(64);
    // GetProcessHeaps returns the number of heaps even when it exceeds the array, and then the
    // array is enlarged and filled again. The loop also stops at the array's size, in case another
    // heap appears between the two calls.
    DWORD count = ::GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    if (count > heaps.size()) {
        heaps.resize(count);
        count = ::GetProcessHeaps(count, heaps.data());
    }
    size_t bytes = 0;
    for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
        // The lock keeps other threads from changing the heap during the walk. A heap that cannot
        // be locked is left out of the sum.
        if (!::HeapLock(heaps[i]))
            continue;
        // A zeroed entry makes HeapWalk start at the first block. Each call then moves it on,
        // until the call returns false at the end.
        PROCESS_HEAP_ENTRY entry = {};
        while (::HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                bytes += entry.cbData;
        ::HeapUnlock(heaps[i]);
    }
    return bytes;
}

// A read record holds its samples in a small multiple of the bytes the file gives them, not in an
// allocation a sample.
TEST_F(DataFile, ALongRecordTakesLittleMoreMemoryThanItsFile)
{
    const std::wstring path = Path(L"memory.dgn");
    const int points = 100000;
    ASSERT_EQ(0, Save(path, LongRecord(points)));
    // The string with the file's content is freed at the end of this statement, so it is in
    // neither measurement.
    const size_t fileBytes = ReadAll(path).size();
    CVelkUrxDataFileSvr server;
    server.SetFilePath(path.c_str());
    ASSERT_FALSE(server.OpenFile(CVelkUrxDataFileSvr::OpenMode::Load));
    CSampleColumn exhaustPressures, exhaustPositions, fillPressures, fillPositions;
    std::vector<long> values;
    // Taken with the file already open and the columns still empty, so the difference is what
    // reading the record leaves allocated.
    const size_t before = HeapBytesInUse();
    ASSERT_TRUE(server.ReadRecord(L"LONG    ", L"0000001", L"PST", L"01/31/2024 23:59:59\r", exhaustPressures,
                                  exhaustPositions, fillPressures, fillPositions, values));
    const size_t after = HeapBytesInUse();
    // The sizes are unsigned, so a heap that shrank would otherwise give a huge difference.
    const size_t held = after > before ? after - before : 0;
    ASSERT_EQ(static_cast<size_t>(points), fillPositions.size());
    ASSERT_EQ(static_cast<size_t>(points), exhaustPressures.size());
    const size_t reported = exhaustPressures.StorageBytes() + exhaustPositions.StorageBytes() +
                            fillPressures.StorageBytes() + fillPositions.StorageBytes();
    // A row such as "99.9995, -97.5000, 0.0005, 2.5000" takes 35 bytes with its line end, so its
    // four samples may hold 105 bytes together.
    EXPECT_LE(held, 3 * fileBytes) << "file " << fileBytes << " bytes, columns " << reported;
    // This checks StorageBytes itself: the columns may not claim more than the heaps gained, with
    // 4096 bytes allowed for other blocks freed meanwhile.
    EXPECT_LE(reported, held + 4096);
}

} // namespace
