#pragma once
// Feeds the real DTM, created by its ProgID in this frame, mutated inputs from the outside: saved
// projects for IPersistStreamInit::Load and the frame's documents for Environment2, InitNew,
// Config, SetParameters and InvokeFunctionRequest (with the ActiveX information a frame asks for
// the same function call). Each input runs under the watchdog's budget;
// an answer other than the documented ones (S_OK with TRUE or FALSE, a Load's S_OK or E_FAIL,
// a loaded project that saves again) is a finding, kept as a file.
#include <windows.h>
#include <comutil.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Fdt100.h"
#include "FuzzMutator.h"
#include "FuzzReport.h"
#include "FuzzWatchdog.h"
#include "TestFrame.h"
#include "platform/com/ComPtr.h"

namespace frame {

class CFrameFuzzer {
public:
    explicit CFrameFuzzer(CFuzzWatchdog& watchdog);
    ~CFrameFuzzer();
    CFrameFuzzer(const CFrameFuzzer&) = delete;
    CFrameFuzzer& operator=(const CFrameFuzzer&) = delete;

    static const std::vector<std::wstring>& Targets();

    // count mutated inputs of the target's seeds, from seed.
    FuzzReport Run(const std::wstring& target, uint32_t seed, unsigned count);
    // One input as given (a kept case); answers the finding, empty when the answer was documented.
    std::wstring Apply(const std::wstring& target, const std::vector<uint8_t>& input, bool* accepted = nullptr);

    static std::vector<uint8_t> Bytes(const std::wstring& text);
    static std::wstring Text(const std::vector<uint8_t>& bytes);

private:
    enum class Phase { Created, PersistInit, Environment, DeviceType, Configured };
    struct Target;
    static const Target& Find(const std::wstring& name);

    void Open(Phase phase);
    void Close();
    std::vector<std::vector<uint8_t>> Seeds(const Target& target);
    // Environment, Config and Save after a Load the DTM took; answers the failure, if any.
    std::wstring LoadedOnToSaved(std::vector<uint8_t>& saved);
    std::wstring OpenedAsControl(const _bstr_t& functionCall, bool& accepted);
    std::wstring Call(const Target& target, const std::vector<uint8_t>& input, bool& accepted);

    CFuzzWatchdog& m_watchdog;
    std::unique_ptr<CTestFrame> m_frame;
    CComPtr<IDtm> m_dtm;
    Phase m_phase = Phase::Created;
    unsigned m_uses = 0; // inputs the open DTM has taken
    std::wstring m_closingName; // the input the DTM last took, kept if its release hangs
    std::vector<uint8_t> m_closingInput;
    std::vector<uint8_t> m_savedProject;
    std::vector<uint8_t> m_parameters;
};

// The "fuzz" command: FdtTestFrame fuzz [N] [--seed S] [--target NAME] [--budget MS]
// [--findings FOLDER] [--replay FILE ...]. Answers 0 when no target had a finding.
int RunFuzz(int argc, wchar_t** argv);

} // namespace frame
