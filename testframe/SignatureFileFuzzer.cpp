#include "SignatureFileFuzzer.h"

#include <comdef.h>

#include <cwchar>
#include <exception>
#include <memory>
#include <stdexcept>

#include "FuzzMutator.h"
#include "foundation/UniqueHandle.h"
#include "gui/screens/CDiagGraph.h"
#include "gui/screens/CVelkUrxDataFileSvr.h"
#include "gui/screens/CXFileException.h"
#include "gui/screens/PSTRoutines.h"

namespace frame {

namespace {

const wchar_t kTarget[] = L"dgn";
// A picker shows every record; Load From File reads one. This many are read back per file, which
// bounds an input's time whatever its count of records.
constexpr size_t kRecordsReadPerFile = 32;

std::vector<float> Curve(float from, float step, size_t points)
{
    std::vector<float> values;
    for (size_t i = 0; i < points; ++i)
        values.push_back(from + step * static_cast<float>(i));
    return values;
}

std::wstring Text(const _bstr_t& text) { return text.length() ? static_cast<const wchar_t*>(text) : L""; }

} // namespace

CSignatureFileFuzzer::CSignatureFileFuzzer(CFuzzWatchdog& watchdog) : m_watchdog(watchdog)
{
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    m_path = std::wstring(folder) + L"fuzz-signature-" + std::to_wstring(::GetCurrentProcessId()) + L".dgn";
}

CSignatureFileFuzzer::~CSignatureFileFuzzer() { ::DeleteFileW(m_path.c_str()); }

const std::vector<std::wstring>& CSignatureFileFuzzer::Targets()
{
    static const std::vector<std::wstring> names = {kTarget};
    return names;
}

bool CSignatureFileFuzzer::Handles(const std::wstring& target) { return target == kTarget; }

bool CSignatureFileFuzzer::WriteInput(const std::vector<uint8_t>& bytes)
{
    CUniqueHandle file(::CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                     nullptr));
    if (!file)
        return false;
    DWORD written = 0;
    const BOOL ok = bytes.empty() || ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                                 nullptr);
    file.Reset();
    return ok && written == bytes.size();
}

std::vector<std::vector<uint8_t>> CSignatureFileFuzzer::Seeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    CVelkUrxDataFileSvr::RecordValues values = {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int>(4711 + i * 3);
    for (int records : {1, 2}) {
        ::DeleteFileW(m_path.c_str());
        {
            CVelkUrxDataFileSvr server;
            server.SetFilePath(m_path.c_str());
            server.OpenFile(CVelkUrxDataFileSvr::OpenMode::Save);
            server.WriteFileId();
            server.WriteRecord(0, L"PV-1", values, Curve(100, -4, 24), Curve(3, 1.5f, 24), Curve(0, 4, 20),
                               Curve(40, 1.25f, 20));
            if (records == 2)
                server.WriteRecord(1, L"PV-2", values, Curve(100, -10, 10), Curve(5, 2, 10), {}, {});
        }
        CUniqueHandle file(::CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                         nullptr));
        if (!file)
            throw std::runtime_error("the signature file seed could not be written");
        std::vector<uint8_t> bytes(::GetFileSize(file.Get(), nullptr));
        DWORD read = 0;
        if (!bytes.empty())
            ::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
        file.Reset();
        bytes.resize(read);
        seeds.push_back(bytes);
    }
    return seeds;
}

std::vector<std::wstring> CSignatureFileFuzzer::Listing(const std::vector<uint8_t>& file)
{
    std::vector<std::wstring> listing;
    if (!WriteInput(file))
        return listing;
    CVelkUrxDataFileSvr server;
    server.SetFilePath(m_path.c_str());
    try {
        if (server.OpenFile(CVelkUrxDataFileSvr::OpenMode::Load) || !server.CheckFileId())
            return listing;
        std::vector<_bstr_t> types, timeStamps, deviceIds, tags;
        server.ListRecords(types, timeStamps, deviceIds, tags);
        // The writer pads the tag and the device id; the listing shows them without.
        for (size_t i = 0; i < types.size(); ++i) {
            std::wstring tag = Text(tags[i]);
            tag.erase(tag.find_last_not_of(L' ') + 1);
            listing.push_back(Text(types[i]) + L", " + tag + L", " +
                              std::to_wstring(std::wcstol(Text(deviceIds[i]).c_str(), nullptr, 10)));
        }
    } catch (const CXFileException&) {
        listing.clear();
    }
    return listing;
}

std::wstring CSignatureFileFuzzer::Apply(const std::wstring&, const std::vector<uint8_t>& input, bool* accepted)
{
    if (accepted)
        *accepted = false;
    if (!WriteInput(input))
        return L"the input file could not be written";
    // The screens run both steps inside their file operation, which shows a file error's text and
    // a general failure text for anything else: only the first says what is wrong with the file.
    try {
        std::vector<_bstr_t> types, timeStamps, deviceIds, tags;
        {
            // The data picker: an empty file and a file of another format get their messages.
            CVelkUrxDataFileSvr server;
            server.SetFilePath(m_path.c_str());
            if (server.OpenFile(CVelkUrxDataFileSvr::OpenMode::Load) || !server.CheckFileId())
                return L"";
            server.ListRecords(types, timeStamps, deviceIds, tags);
        }
        if (types.size() != tags.size() || types.size() != deviceIds.size() || types.size() != timeStamps.size())
            return L"the picker's columns differ in length";
        if (accepted)
            *accepted = !types.empty();
        for (size_t i = 0; i < types.size() && i < kRecordsReadPerFile; ++i) {
            // Load From File with the picked record, on the file opened again.
            CVelkUrxDataFileSvr server;
            server.SetFilePath(m_path.c_str());
            if (server.OpenFile(CVelkUrxDataFileSvr::OpenMode::Load) || !server.CheckFileId())
                return L"a listed file read as empty or incompatible the second time";
            CSampleColumn exhaustPressures, exhaustPositions, fillPressures, fillPositions;
            std::vector<long> values;
            // A values line that is not numbers gets the "unreadable record" message; one of fewer
            // than 16 values ends the loading without a graph and without a message, as designed.
            server.ReadRecord(tags[i], deviceIds[i], types[i], timeStamps[i], exhaustPressures, exhaustPositions,
                              fillPressures, fillPositions, values);
            server.Close();
            // Then Load From File's display routine up to the graph's run; a sample that is no
            // number ends there in the general failure message.
            try {
                _bstr_t refusal;
                BuildFileRecordGraph(nullptr, m_path.c_str(), tags[i], deviceIds[i], timeStamps[i], types[i], refusal);
            } catch (const CXFileException&) {
                throw;
            } catch (const std::exception&) {
            }
        }
    } catch (const CXFileException&) {
        return L"";
    } catch (const std::exception& e) {
        return L"the reader failed with " + std::wstring(_bstr_t(e.what())) + L", not a file error";
    }
    return L"";
}

FuzzReport CSignatureFileFuzzer::Run(const std::wstring& target, uint32_t seed, unsigned count)
{
    FuzzReport report;
    report.target = target;
    const std::vector<std::vector<uint8_t>> seeds = Seeds();
    // The good files list their records as they were written.
    const std::vector<std::wstring> written[] = {{L"PST, PV-1, 4711"}, {L"PST, PV-1, 4711", L"URX, PV-2, 4711"}};
    for (size_t i = 0; i < seeds.size(); ++i)
        if (Listing(seeds[i]) != written[i])
            report.findings.push_back(L"good file " + std::to_wstring(i) + L" does not list its records as written");
    CFuzzMutator mutator(seed);
    for (unsigned i = 0; i < count; ++i) {
        const std::vector<uint8_t>& base = seeds[mutator.Next(static_cast<uint32_t>(seeds.size()))];
        // One input in eight is random bytes of its own; the rest are mutated good files.
        std::vector<uint8_t> input;
        if (mutator.Next(8) == 0) {
            input.resize(mutator.Next(4096));
            for (uint8_t& byte : input)
                byte = static_cast<uint8_t>(mutator.Next(256));
        } else {
            input = mutator.MutateBytes(base);
        }
        const std::wstring name = target + L"-" + std::to_wstring(seed) + L"-" + std::to_wstring(i);
        m_watchdog.Begin(name, input);
        bool accepted = false;
        const std::wstring finding = Apply(target, input, &accepted);
        m_watchdog.End();
        ++report.inputs;
        if (accepted)
            ++report.accepted;
        if (!finding.empty())
            report.findings.push_back(finding + L": " + m_watchdog.Keep(name, input));
    }
    return report;
}

} // namespace frame
