#pragma once
// Feeds the screens' reader of signature files (".dgn") mutated and random files, as a user
// picks them: the data picker lists the records of the chosen file and Load From File reads the
// record picked. Each input runs under the watchdog's budget; every file must end in a listing or
// in one of the messages the screens show (empty, incompatible, unreadable record, file error).
// A finding: a failure that is not a file error (the screens would show only their general
// failure text), or a good file whose records do not list as they were written.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzReport.h"
#include "FuzzWatchdog.h"

namespace frame {

class CSignatureFileFuzzer {
public:
    explicit CSignatureFileFuzzer(CFuzzWatchdog& watchdog);
    ~CSignatureFileFuzzer();
    CSignatureFileFuzzer(const CSignatureFileFuzzer&) = delete;
    CSignatureFileFuzzer& operator=(const CSignatureFileFuzzer&) = delete;

    static const std::vector<std::wstring>& Targets();
    static bool Handles(const std::wstring& target);

    FuzzReport Run(const std::wstring& target, uint32_t seed, unsigned count);
    // One file as given; answers the finding, empty when the file ended as the screens expect.
    // accepted: the file listed at least one record.
    std::wstring Apply(const std::wstring& target, const std::vector<uint8_t>& input, bool* accepted = nullptr);

    // Good files made with the screens' own writer: one PST record, and a PST and a URX record.
    std::vector<std::vector<uint8_t>> Seeds();
    // What the picker lists of the file: one "type, tag, device id" line per record.
    std::vector<std::wstring> Listing(const std::vector<uint8_t>& file);

private:
    bool WriteInput(const std::vector<uint8_t>& bytes);

    CFuzzWatchdog& m_watchdog;
    std::wstring m_path; // the one file the inputs are written to
};

} // namespace frame
