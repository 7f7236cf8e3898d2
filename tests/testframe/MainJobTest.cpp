// The main job as a user runs it: the test frame's "run" command in a process of its own against
// the simulated positioner, its exit code and what it prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "FrameRegistration.h"
#include "TestSupport.h"
#include "gui/screens/CVelkUrxDataFileSvr.h"

namespace {

struct Outcome {
    DWORD exitCode = ~0u;
    std::string output; // stdout and stderr
};

// FdtTestFrame run <arguments> started in folder (the test's own when empty), its output and
// exit code.
Outcome RunMainJob(const std::wstring& arguments, const std::wstring& folder = std::wstring())
{
    Outcome outcome;
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return outcome;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW start = {};
    start.cb = sizeof(start);
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = writeEnd;
    start.hStdError = writeEnd;
    std::wstring command = L"\"" + frame::BuildRoot() + L"\\testframe\\FdtTestFrame.exe\" run " + arguments;
    PROCESS_INFORMATION process = {};
    const BOOL started =
        CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                          folder.empty() ? nullptr : folder.c_str(), &start, &process);
    CloseHandle(writeEnd);
    if (started) {
        char buffer[4096];
        DWORD read = 0;
        // Only a failed read ends the output; a write of no bytes reads as none.
        while (ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr))
            outcome.output.append(buffer, read);
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &outcome.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(readEnd);
    return outcome;
}

std::wstring TempFile(const wchar_t* name)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + name;
}

// The rest of the line that starts with prefix, without its line end; empty when none does.
std::string LineAfter(const std::string& output, const std::string& prefix)
{
    const size_t start = output.find(prefix);
    if (start == std::string::npos)
        return std::string();
    const size_t from = start + prefix.size();
    return output.substr(from, output.find_first_of("\r\n", from) - from);
}

std::string Narrow(const _bstr_t& text)
{
    return text.length() ? static_cast<const char*>(text) : "";
}

// The ".dgn" file the job saved from the graph of its PST, read back as the data picker reads it:
// one PST record of the device, its curves with the samples the job counted after the test.
void ExpectSignatureFile(const std::string& output, const std::wstring& expectedFile)
{
    const std::string file = LineAfter(output, "PST signature saved from its graph: ");
    ASSERT_EQ(Narrow(_bstr_t(expectedFile.c_str())), file) << output;
    const std::string curves = LineAfter(output, "curves: ");
    unsigned exhaustSamples = 0, fillSamples = 0;
    ASSERT_EQ(2, std::sscanf(curves.c_str(), "%u samples in the exhaust curve, %u in the fill curve", &exhaustSamples,
                             &fillSamples))
        << output;
    std::string tag = LineAfter(output, "  tag                          ");
    tag.erase(tag.find_last_not_of(' ') + 1);

    CVelkUrxDataFileSvr server;
    server.SetFilePath(_bstr_t(expectedFile.c_str()));
    ASSERT_FALSE(server.OpenFile(CVelkUrxDataFileSvr::OpenMode::Load)) << "empty: " << file;
    ASSERT_TRUE(server.CheckFileId());
    std::vector<_bstr_t> types, stamps, ids, tags;
    server.ListRecords(types, stamps, ids, tags);
    ASSERT_EQ(1u, types.size());
    EXPECT_EQ("PST", Narrow(types[0]));
    std::string recordTag = Narrow(tags[0]);
    recordTag.erase(recordTag.find_last_not_of(' ') + 1);
    EXPECT_EQ(tag, recordTag);
    EXPECT_EQ("0041394", Narrow(ids[0]));
    CSampleColumn exhaustPressures, exhaustPositions, fillPressures, fillPositions;
    std::vector<long> values;
    ASSERT_TRUE(server.ReadRecord(tags[0], ids[0], types[0], stamps[0], exhaustPressures, exhaustPositions,
                                  fillPressures, fillPositions, values));
    EXPECT_EQ(exhaustSamples, exhaustPressures.size());
    EXPECT_EQ(exhaustSamples, exhaustPositions.size());
    EXPECT_EQ(fillSamples, fillPressures.size());
    EXPECT_EQ(fillSamples, fillPositions.size());
    // A PST record in the device's pressure unit (HART psi, bar or kPa).
    ASSERT_EQ(CVelkUrxDataFileSvr::kValueCount, values.size());
    EXPECT_EQ(1, values[0]);
    EXPECT_TRUE(values[13] == 6 || values[13] == 7 || values[13] == 12) << values[13];
    // The sample interval, and the samples of the stroke down (exhaust) and up (fill) as the curves hold them.
    EXPECT_GT(values[12], 0);
    EXPECT_EQ(static_cast<long>(fillSamples), values[14]);
    EXPECT_EQ(static_cast<long>(exhaustSamples), values[15]);
    // Positions in percent of the stroke, pressures above zero; the stroke moves the valve.
    for (const auto* points : {&exhaustPositions, &fillPositions}) {
        double lowest = 1e9, highest = -1e9;
        for (size_t i = 0; i < points->size(); ++i) {
            const std::wstring point((*points)[i]);
            const double position = std::wcstod(point.c_str(), nullptr);
            EXPECT_TRUE(position >= -5 && position <= 105) << Narrow(_bstr_t(point.c_str()));
            lowest = std::min(lowest, position);
            highest = std::max(highest, position);
        }
        EXPECT_GT(highest - lowest, 1.0);
    }
    for (const auto* points : {&exhaustPressures, &fillPressures})
        for (size_t i = 0; i < points->size(); ++i) {
            const std::wstring point((*points)[i]);
            EXPECT_GT(std::wcstod(point.c_str(), nullptr), 0.0) << Narrow(_bstr_t(point.c_str()));
        }
}

// The width and height of a PNG file's picture; zeros when it is none.
std::pair<unsigned, unsigned> PngSize(const std::wstring& path)
{
    unsigned char head[24] = {};
    FILE* file = _wfopen(path.c_str(), L"rb");
    const size_t read = file ? std::fread(head, 1, sizeof(head), file) : 0;
    if (file)
        std::fclose(file);
    if (read != sizeof(head) || std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0)
        return {0, 0};
    auto bigEndian = [&](int at) {
        return (unsigned(head[at]) << 24) | (unsigned(head[at + 1]) << 16) | (unsigned(head[at + 2]) << 8) | head[at + 3];
    };
    return {bigEndian(16), bigEndian(20)};
}

// With --screenshots, the PST pages before the test and after it with its result, and its graph
// in both plots: each listed and a picture of its window.
void ExpectPstPictures(const std::string& output, const std::wstring& folder)
{
    const struct {
        const wchar_t* name;
        unsigned width, height; // 0: the graph dialog's own
    } pictures[] = {
        {L"URX and PST.png", 960, 640},           {L"Diagnostics.png", 960, 640},
        {L"URX and PST, after the PST.png", 1240, 880}, {L"Diagnostics, after the PST.png", 1240, 880},
        {L"Diagnostic Graph.png", 0, 0},          {L"Diagnostic Graph, time.png", 0, 0},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(Narrow(_bstr_t(picture.name)));
        EXPECT_NE(std::string::npos, output.find("  " + Narrow(_bstr_t(picture.name)))) << output;
        const std::pair<unsigned, unsigned> size = PngSize(folder + L"\\" + picture.name);
        if (picture.width) {
            EXPECT_EQ(std::make_pair(picture.width, picture.height), size);
        } else {
            // The dialog is smaller than the page it stands over.
            EXPECT_GT(size.first, 400u);
            EXPECT_LT(size.first, 960u);
            EXPECT_GT(size.second, 300u);
            EXPECT_LT(size.second, 640u);
        }
    }
}

// With --screenshots, what only Setup mode, a running procedure, a dialog or an offline DTM shows:
// each listed and a picture; the pages at the control's size, the dialogs and message boxes with
// their captions at their own.
void ExpectDialogPictures(const std::string& output, const std::wstring& folder)
{
    const struct {
        const wchar_t* name;
        bool page;
    } pictures[] = {
        {L"Find Stops, in Setup mode.png", true}, {L"Find Stops, while it runs.png", true},
        {L"Offline, while offline.png", true},    {L"Manual Find Stops.png", false},
        {L"PST Summary.png", false},              {L"Invalid input.png", false},
        {L"About.png", false},                    {L"Select data.png", false},
        {L"Diagnostic Graph, with its caption.png", false},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(Narrow(_bstr_t(picture.name)));
        EXPECT_NE(std::string::npos, output.find(" " + Narrow(_bstr_t(picture.name)))) << output;
        const std::pair<unsigned, unsigned> size = PngSize(folder + L"\\" + picture.name);
        if (picture.page) {
            EXPECT_EQ(std::make_pair(960u, 640u), size);
        } else {
            EXPECT_GT(size.first, 100u);
            EXPECT_LT(size.first, 960u);
            EXPECT_GT(size.second, 50u);
            EXPECT_LT(size.second, 640u);
        }
    }
}

TEST(MainJob, RunsOnlineThroughTheDeviceAndShowsTheSavedValuesLoadedAgain)
{
    const std::wstring pictures = testsupport::BuildPath(L"mainjob-pictures");
    // The second run takes the pictures too.
    for (const wchar_t* fdt : {L"", L"--fdt 1.2 --screenshots "}) {
        const std::wstring project = TempFile(L"mainjob-project.dtm");
        DeleteFileW(project.c_str());
        const bool screenshots = std::wcsstr(fdt, L"--screenshots") != nullptr;
        const Outcome outcome = RunMainJob(std::wstring(fdt) + (screenshots ? L"\"" + pictures + L"\" " : L"") +
                                           L"--project \"" + project + L"\"");
        EXPECT_EQ(0u, outcome.exitCode) << outcome.output;
        // In the order the job runs: online with the identity, the upload's progress and values,
        // the test with its curves, the download that stuck, the project loaded offline.
        size_t at = 0;
        for (const char* line :
             {"created Tav2UrxBasicDTM.DTMCore", "InitNew: device type Tav II URX HART", "device identified",
              "device id                    41394", "progress: 10 30 50 90 100", "uploaded: Pelgar Trelun Tav II URX",
              "PID P                        100", "partial stroke test: passed", "result (0: passed)           0",
              "curves: 20 samples in the exhaust curve, 20 in the fill curve", "mode: setup", "progress: 0 30 50 70 100",
              "descriptor                   MAIN JOB", "PID P                        120",
              "the device holds the downloaded descriptor and PID P", "offline: the communication released",
              "IPersistStreamInit::Load", "descriptor                   MAIN JOB", "PID P                        120",
              "the loaded project holds the saved values", "summary: ", "main job done"}) {
            const size_t found = outcome.output.find(line, at);
            EXPECT_NE(std::string::npos, found) << line << "\n" << outcome.output;
            if (found != std::string::npos)
                at = found + 1;
        }
        const char* environment = fdt[0] ? "Environment (FDT 1.2): TAV-1" : "Environment2 (FDT 1.2.1): TAV-1";
        EXPECT_NE(std::string::npos, outcome.output.find(environment)) << outcome.output;
        // The summary counts the device's transactions: identification, two uploads of 18, the
        // test, the download and the polls between.
        unsigned transactions = 0;
        const size_t summary = outcome.output.find("summary: ");
        if (summary != std::string::npos)
            transactions = static_cast<unsigned>(std::strtoul(outcome.output.c_str() + summary + 9, nullptr, 10));
        EXPECT_GT(transactions, 70u) << outcome.output;
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(project.c_str()));
        DeleteFileW(project.c_str());
        const std::wstring signature = TempFile(L"mainjob-project.dgn");
        ExpectSignatureFile(outcome.output, signature);
        DeleteFileW(signature.c_str());
        if (screenshots) {
            ExpectPstPictures(outcome.output, pictures);
            ExpectDialogPictures(outcome.output, pictures);
            // The Trend was pictured once its chart had its samples in all three curves.
            const std::string trend = LineAfter(outcome.output, "trend: ");
            unsigned samples = 0, seconds = 0;
            ASSERT_EQ(2, std::sscanf(trend.c_str(), "%u samples over %u s in each of its three curves", &samples,
                                     &seconds))
                << outcome.output;
            EXPECT_GE(samples, 6u);
            EXPECT_GE(seconds, 30u);
        }
    }
}

// As the README's command runs it: no arguments, from the build folder (the project file
// "project.dtm" and its signature beside it there), and once from another folder, where both land.
TEST(MainJob, RunsWithoutArgumentsFromTheBuildFolderAndFromAnother)
{
    const std::wstring elsewhere = testsupport::MakeTempFolder(L"MainJobElsewhere");
    for (const std::wstring& folder : {frame::BuildRoot(), elsewhere}) {
        SCOPED_TRACE(Narrow(_bstr_t(folder.c_str())));
        const std::wstring project = folder + L"\\project.dtm";
        const std::wstring signature = folder + L"\\project.dgn";
        DeleteFileW(project.c_str());
        const Outcome outcome = RunMainJob(L"", folder);
        EXPECT_EQ(0u, outcome.exitCode) << outcome.output;
        EXPECT_NE(std::string::npos, outcome.output.find("main job done")) << outcome.output;
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(project.c_str()));
        EXPECT_EQ(Narrow(_bstr_t(signature.c_str())), LineAfter(outcome.output, "PST signature saved from its graph: "));
    }
}

// With --view, the views' pictures are of that one view, shown first after its control opened;
// a name no view has ends the job.
TEST(MainJob, PicturesOneViewShownFirst)
{
    const std::wstring folder = testsupport::MakeTempFolder(L"MainJobView");
    const std::wstring picture = folder + L"\\Sensor Measurement.png";
    DeleteFileW(picture.c_str());
    const std::wstring project = L" --project \"" + TempFile(L"mainjob-view.dtm") + L"\"";
    const Outcome outcome =
        RunMainJob(L"--screenshots \"" + folder + L"\" --view \"Sensor Measurement\"" + project);
    EXPECT_EQ(0u, outcome.exitCode) << outcome.output;
    // One picture listed between the views' heading and the next step.
    const size_t heading = outcome.output.find("screenshots of the controls in ");
    const size_t next = outcome.output.find("partial stroke test: running");
    ASSERT_TRUE(heading != std::string::npos && next != std::string::npos && heading < next) << outcome.output;
    const std::string listed = outcome.output.substr(heading, next - heading);
    EXPECT_NE(std::string::npos, listed.find("  Sensor Measurement.png")) << listed;
    EXPECT_EQ(listed.find(".png"), listed.rfind(".png")) << listed;
    EXPECT_EQ(std::make_pair(960u, 640u), PngSize(picture));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder + L"\\General.png").c_str()));

    const Outcome unknown = RunMainJob(L"--screenshots \"" + folder + L"\" --view \"No Such View\"" + project);
    EXPECT_EQ(1u, unknown.exitCode) << unknown.output;
    EXPECT_NE(std::string::npos, unknown.output.find("main job failed: the main control has no view \"No Such View\""))
        << unknown.output;
    DeleteFileW(TempFile(L"mainjob-view.dtm").c_str());
    DeleteFileW(TempFile(L"mainjob-view.dgn").c_str());
}

TEST(MainJob, AFailureEndsWithItsMessageAndAnErrorCode)
{
    const Outcome unwritable = RunMainJob(L"--project \"" + TempFile(L"no-such-folder\\project.dtm") + L"\"");
    EXPECT_EQ(1u, unwritable.exitCode) << unwritable.output;
    EXPECT_NE(std::string::npos, unwritable.output.find("main job failed: creating the project file"))
        << unwritable.output;
    EXPECT_EQ(std::string::npos, unwritable.output.find("main job done"));

    // A folder where the signature file would go: the job stops there, after saving the project.
    const std::wstring blocked = TempFile(L"mainjob-blocked.dgn");
    CreateDirectoryW(blocked.c_str(), nullptr);
    const Outcome noSignature = RunMainJob(L"--project \"" + TempFile(L"mainjob-blocked.dtm") + L"\"");
    RemoveDirectoryW(blocked.c_str());
    DeleteFileW(TempFile(L"mainjob-blocked.dtm").c_str());
    EXPECT_EQ(1u, noSignature.exitCode) << noSignature.output;
    EXPECT_NE(std::string::npos, noSignature.output.find("main job failed: removing the last run's signature file "))
        << noSignature.output;
    EXPECT_NE(std::string::npos, noSignature.output.find("IPersistStreamInit::Save")) << noSignature.output;
    EXPECT_EQ(std::string::npos, noSignature.output.find("main job done"));

    const Outcome misused = RunMainJob(L"--fdt 9.9");
    EXPECT_EQ(2u, misused.exitCode) << misused.output;
    EXPECT_NE(std::string::npos, misused.output.find("usage: FdtTestFrame run")) << misused.output;
}

} // namespace
