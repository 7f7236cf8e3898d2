#include "FrameFuzzer.h"

#include <comdef.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "FrameDocuments.h"
#include "foundation/UniqueHandle.h"
#include "platform/com/UniqueBstr.h"
#include "OnlineFuzzer.h"
#include "SignatureFileFuzzer.h"

namespace frame {

namespace {

std::wstring FrameVersionDocument(const wchar_t* version)
{
    return std::wstring(L"<FDT><FdtVersion ") + version + L"/></FDT>";
}

const wchar_t kInvokeId[] = L"{6B1E4A51-7C6F-4F57-9E0D-2E0C8C7D5A10}";

bool Documented(HRESULT hr, VARIANT_BOOL result)
{
    return hr == S_OK && (result == VARIANT_TRUE || result == VARIANT_FALSE);
}

std::wstring Hex(HRESULT hr)
{
    wchar_t text[16];
    swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

std::vector<uint8_t> StreamBytes(IStream* stream)
{
    STATSTG stat = {};
    stream->Stat(&stat, STATFLAG_NONAME);
    std::vector<uint8_t> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER zero = {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    if (!bytes.empty())
        stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    bytes.resize(read);
    return bytes;
}

CComPtr<IStream> MemoryStream(const std::vector<uint8_t>& bytes)
{
    CComPtr<IStream> stream;
    CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
    if (stream && !bytes.empty()) {
        ULONG written = 0;
        stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
        LARGE_INTEGER zero = {};
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    }
    return stream;
}

// A DTM that took this many inputs is replaced, so that nothing it gathers grows without bound.
constexpr unsigned kInputsPerDtm = 500;

} // namespace

struct CFrameFuzzer::Target {
    const wchar_t* name;
    Phase phase;     // where the DTM stands when the input comes
    bool binary;     // bytes (a saved project) rather than a document
};

namespace {

// The targets, in the order a frame hands the DTM these inputs.
const wchar_t* const kTargetNames[] = {L"load", L"environment2", L"initnew", L"config", L"setparameters",
                                       L"invokefunction"};

} // namespace

const CFrameFuzzer::Target& CFrameFuzzer::Find(const std::wstring& name)
{
    static const Target kTargets[] = {
        {L"load", Phase::Created, true},
        {L"environment2", Phase::PersistInit, false},
        {L"initnew", Phase::Environment, false},
        {L"config", Phase::DeviceType, false},
        {L"setparameters", Phase::Configured, false},
        {L"invokefunction", Phase::Configured, false},
    };
    for (const Target& target : kTargets) {
        if (name == target.name)
            return target;
    }
    throw std::invalid_argument("unknown fuzz target");
}

const std::vector<std::wstring>& CFrameFuzzer::Targets()
{
    static const std::vector<std::wstring> names(std::begin(kTargetNames), std::end(kTargetNames));
    return names;
}

CFrameFuzzer::CFrameFuzzer(CFuzzWatchdog& watchdog) : m_watchdog(watchdog) {}

CFrameFuzzer::~CFrameFuzzer() { Close(); }

std::vector<uint8_t> CFrameFuzzer::Bytes(const std::wstring& text)
{
    std::vector<uint8_t> bytes(text.size() * sizeof(wchar_t));
    if (!text.empty())
        std::memcpy(bytes.data(), text.data(), bytes.size());
    return bytes;
}

std::wstring CFrameFuzzer::Text(const std::vector<uint8_t>& bytes)
{
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    if (!text.empty())
        std::memcpy(&text[0], bytes.data(), text.size() * sizeof(wchar_t));
    return text;
}

void CFrameFuzzer::Open(Phase phase)
{
    if (m_dtm && m_phase == phase && m_uses < kInputsPerDtm)
        return;
    Close();
    m_frame.reset(new CTestFrame);
    // Controls are refused: the documents are the matter here, not the user interface.
    m_frame->Container().Answers().openControl = VARIANT_FALSE;
    HRESULT hr = m_frame->CreateDtm();
    if (FAILED(hr)) {
        char text[120];
        std::snprintf(text, sizeof(text), "the DTM could not be created (0x%08lX); run \"FdtTestFrame register\" first",
                      static_cast<unsigned long>(hr));
        throw std::runtime_error(text);
    }
    m_dtm = m_frame->Dtm();
    m_phase = phase;
    m_uses = 0;
    VARIANT_BOOL result = VARIANT_FALSE;
    CComPtr<IPersistStreamInit> persist;
    persist.QueryFrom(m_dtm);
    if (phase >= Phase::PersistInit && (!persist || persist->InitNew() != S_OK))
        throw std::runtime_error("IPersistStreamInit::InitNew failed");
    if (phase >= Phase::Environment &&
        (m_dtm->Environment(_bstr_t(L"FUZZ"), m_frame->ContainerInterface(), &result) != S_OK || !result))
        throw std::runtime_error("Environment failed");
    if (phase >= Phase::DeviceType && (m_dtm->InitNew(_bstr_t(kDeviceTypeDocument), &result) != S_OK || !result))
        throw std::runtime_error("InitNew failed");
    if (phase >= Phase::Configured &&
        (m_dtm->Config(_bstr_t(UserDocument(L"planningEngineer").c_str()), &result) != S_OK || !result))
        throw std::runtime_error("Config failed");
}

void CFrameFuzzer::Close()
{
    if (!m_frame)
        return;
    if (m_dtm) {
        // Released as a frame releases it; a release that never ends is the last input's hang.
        m_watchdog.Begin(m_closingName + L"-release", m_closingInput);
        VARIANT_BOOL released = VARIANT_FALSE;
        if (m_dtm->PrepareToRelease(&released) != S_OK || released != VARIANT_TRUE) {
            // A DTM whose Load failed is refused its release until it is a new one with its
            // frame; dropped as it is, it would keep itself and its threads for good.
            CComPtr<IPersistStreamInit> persist;
            persist.QueryFrom(m_dtm);
            VARIANT_BOOL ignored = VARIANT_FALSE;
            if (persist && persist->InitNew() == S_OK)
                m_dtm->Environment(_bstr_t(L"FUZZ"), m_frame->ContainerInterface(), &ignored);
            m_dtm->PrepareToRelease(&released);
        }
        if (released == VARIANT_TRUE) {
            CFrameCallLog& log = m_frame->Container().Log();
            m_frame->PumpUntil(INFINITE, [&] { return log.CountOf(L"IDtmEvents::OnPreparedToRelease") > 0; });
        }
        m_frame->ReleaseDtm();
        m_dtm.Release();
        CTestFrame::PumpPending();
        m_watchdog.End();
    }
    m_frame.reset();
}

std::vector<std::vector<uint8_t>> CFrameFuzzer::Seeds(const Target& target)
{
    const std::wstring name = target.name;
    std::vector<std::wstring> texts;
    if (name == L"load") {
        if (m_savedProject.empty()) {
            Open(Phase::Configured);
            CComPtr<IPersistStreamInit> persist;
            persist.QueryFrom(m_dtm);
            CComPtr<IStream> stream = MemoryStream({});
            if (!persist || persist->Save(stream, TRUE) != S_OK)
                throw std::runtime_error("the project could not be saved");
            m_savedProject = StreamBytes(stream);
            Close();
        }
        return {m_savedProject};
    }
    if (name == L"environment2") {
        texts = {kFrameVersionDocument,
                 FrameVersionDocument(L"major='1' minor='2' release='0' build='0'"),
                 FrameVersionDocument(L"major='1' minor='2' release='1' build='26'")};
    } else if (name == L"initnew") {
        texts = {kDeviceTypeDocument};
    } else if (name == L"config") {
        texts = {UserDocument(L"planningEngineer"), UserDocument(L"maintenance"), UserDocument(L"observer"),
                 UserDocument(L"operator"), UserDocument(L"administrator")};
    } else if (name == L"setparameters") {
        if (m_parameters.empty()) {
            Open(Phase::Configured);
            CComPtr<IDtmParameter> parameters;
            parameters.QueryFrom(m_dtm);
            CUniqueBstr document;
            if (!parameters || parameters->GetParameters(_bstr_t(L""), document.Put()) != S_OK || !document)
                throw std::runtime_error("the parameter document could not be read");
            m_parameters = Bytes(std::wstring(document.Get(), SysStringLen(document.Get())));
        }
        return {m_parameters};
    } else {
        // The calls of the functions the DTM offers, as short as a frame may write them and in the
        // DTM's own full form with the operation phase, and one of a function it does not offer.
        texts = {FunctionCallDocument(L"1"), FunctionCallDocument(L"4"), FunctionCallDocument(L"99")};
        for (const wchar_t* id : {L"1", L"2", L"3", L"4"})
            texts.push_back(FullFunctionCallDocument(id, L"engineering"));
    }
    std::vector<std::vector<uint8_t>> seeds;
    for (const std::wstring& text : texts)
        seeds.push_back(Bytes(text));
    return seeds;
}

std::wstring CFrameFuzzer::LoadedOnToSaved(std::vector<uint8_t>& saved)
{
    VARIANT_BOOL result = VARIANT_FALSE;
    HRESULT hr = m_dtm->Environment(_bstr_t(L"FUZZ"), m_frame->ContainerInterface(), &result);
    if (hr != S_OK || result != VARIANT_TRUE)
        return L"Environment after a taken Load answered " + Hex(hr) + L" with " + std::to_wstring(result);
    hr = m_dtm->Config(_bstr_t(UserDocument(L"planningEngineer").c_str()), &result);
    if (hr != S_OK || result != VARIANT_TRUE)
        return L"Config after a taken Load answered " + Hex(hr) + L" with " + std::to_wstring(result);
    CComPtr<IPersistStreamInit> persist;
    persist.QueryFrom(m_dtm);
    CComPtr<IStream> stream = MemoryStream({});
    hr = persist->Save(stream, TRUE);
    if (hr != S_OK)
        return L"a loaded project could not be saved: " + Hex(hr);
    saved = StreamBytes(stream);
    return L"";
}

std::wstring CFrameFuzzer::Call(const Target& target, const std::vector<uint8_t>& input, bool& accepted)
{
    const std::wstring name = target.name;
    accepted = false;
    VARIANT_BOOL result = VARIANT_FALSE;
    HRESULT hr = E_UNEXPECTED;
    if (name == L"load") {
        CComPtr<IPersistStreamInit> persist;
        persist.QueryFrom(m_dtm);
        CComPtr<IStream> stream = MemoryStream(input);
        hr = persist->Load(stream);
        if (hr != S_OK && hr != E_FAIL)
            return L"Load answered " + Hex(hr);
        accepted = hr == S_OK;
        if (accepted) {
            // A project the DTM took is one it can go on with and store again, and what it
            // stores loads into the same project: nothing taken is lost.
            std::vector<uint8_t> saved;
            std::wstring failure = LoadedOnToSaved(saved);
            if (!failure.empty())
                return failure;
            Close();
            Open(Phase::Created);
            persist.Release();
            persist.QueryFrom(m_dtm);
            hr = persist->Load(MemoryStream(saved));
            if (hr != S_OK)
                return L"the project saved again could not be loaded: " + Hex(hr);
            std::vector<uint8_t> again;
            failure = LoadedOnToSaved(again);
            if (!failure.empty())
                return L"the project saved again: " + failure;
            if (again != saved)
                return L"the project saved again changed when loaded and saved";
        }
        return L"";
    }
    const _bstr_t document(Text(input).c_str());
    if (name == L"environment2") {
        CComPtr<IDtm2> dtm2;
        dtm2.QueryFrom(m_dtm);
        hr = dtm2->Environment2(_bstr_t(L"FUZZ"), m_frame->ContainerInterface(), document, &result);
    } else if (name == L"initnew") {
        hr = m_dtm->InitNew(document, &result);
    } else if (name == L"config") {
        hr = m_dtm->Config(document, &result);
    } else if (name == L"setparameters") {
        CComPtr<IDtmParameter> parameters;
        parameters.QueryFrom(m_dtm);
        hr = parameters->SetParameters(_bstr_t(L""), document, &result);
    } else {
        hr = m_dtm->InvokeFunctionRequest(_bstr_t(kInvokeId), document, &result);
        if (!Documented(hr, result))
            return L"answered " + Hex(hr) + L" with " + std::to_wstring(result);
        accepted = result == VARIANT_TRUE;
        return accepted ? L"" : OpenedAsControl(document, accepted);
    }
    if (!Documented(hr, result))
        return L"answered " + Hex(hr) + L" with " + std::to_wstring(result);
    accepted = result == VARIANT_TRUE;
    return L"";
}

// The DTM's functions are all user interfaces, which it never runs itself: a frame opens them
// through their ActiveX information with the same function call. A call it takes there names a
// registered control, by its class and by its ProgID alike.
std::wstring CFrameFuzzer::OpenedAsControl(const _bstr_t& functionCall, bool& accepted)
{
    CComPtr<IDtmActiveXInformation> information;
    information.QueryFrom(m_dtm);
    if (!information)
        return L"the DTM has no IDtmActiveXInformation";
    BSTR guid = nullptr;
    BSTR progId = nullptr;
    const HRESULT guidAnswer = information->GetActiveXGuid(functionCall, &guid);
    const HRESULT progIdAnswer = information->GetActiveXProgId(functionCall, &progId);
    const _bstr_t guidText(guid, false);
    const _bstr_t progIdText(progId, false);
    if (guidAnswer != S_OK || progIdAnswer != S_OK)
        return L"GetActiveXGuid answered " + Hex(guidAnswer) + L", GetActiveXProgId " + Hex(progIdAnswer);
    accepted = guidText.length() != 0;
    if ((guidText.length() != 0) != (progIdText.length() != 0))
        return L"the control's class and ProgID disagree: '" + std::wstring(guid ? guid : L"") + L"', '" +
               std::wstring(progId ? progId : L"") + L"'";
    // Both texts are set from here on.
    if (!accepted)
        return L"";
    CLSID classId = CLSID_NULL;
    LPOLESTR registered = nullptr;
    if (FAILED(CLSIDFromProgID(progIdText, &classId)) || FAILED(StringFromCLSID(classId, &registered)))
        return L"the control's ProgID is not registered: " + std::wstring(progId);
    const std::wstring braced(registered);
    CoTaskMemFree(registered);
    if (braced.size() < 2 || _wcsicmp(braced.substr(1, braced.size() - 2).c_str(), guid) != 0)
        return L"the control's class " + std::wstring(guid) + L" is not its ProgID's " + braced;
    return L"";
}

std::wstring CFrameFuzzer::Apply(const std::wstring& targetName, const std::vector<uint8_t>& input, bool* accepted)
{
    const Target& target = Find(targetName);
    Open(target.phase);
    bool taken = false;
    const std::wstring finding = Call(target, input, taken);
    ++m_uses;
    // An input the DTM took moved it on: the next input needs one where this one found it.
    if (taken || target.phase == Phase::Created)
        m_uses = kInputsPerDtm;
    if (accepted)
        *accepted = taken;
    return finding;
}

FuzzReport CFrameFuzzer::Run(const std::wstring& targetName, uint32_t seed, unsigned count)
{
    const Target& target = Find(targetName);
    FuzzReport report;
    report.target = targetName;
    const std::vector<std::vector<uint8_t>> seeds = Seeds(target);
    std::vector<std::wstring> others;
    for (const auto& bytes : seeds)
        others.push_back(Text(bytes));
    CFuzzMutator mutator(seed);
    for (unsigned i = 0; i < count; ++i) {
        const std::vector<uint8_t>& base = seeds[mutator.Next(static_cast<uint32_t>(seeds.size()))];
        const std::vector<uint8_t> input =
            target.binary ? mutator.MutateBytes(base) : Bytes(mutator.MutateText(Text(base), others));
        const std::wstring name = targetName + L"-" + std::to_wstring(seed) + L"-" + std::to_wstring(i);
        // Opening the DTM for the input is part of the input's budget: a release left hanging
        // by the one before shows there.
        m_closingName = name;
        m_closingInput = input;
        m_watchdog.Begin(name, input);
        bool accepted = false;
        std::wstring finding;
        try {
            finding = Apply(targetName, input, &accepted);
        } catch (const std::exception& e) {
            // The frame could not bring a DTM where the input goes: left broken by this input
            // or one before it; the rest of the run would say nothing.
            m_watchdog.Keep(name, input);
            throw std::runtime_error(std::string(e.what()) + " at input " + std::to_string(i));
        }
        CTestFrame::PumpPending();
        m_watchdog.End();
        ++report.inputs;
        if (accepted)
            ++report.accepted;
        if (!finding.empty())
            report.findings.push_back(finding + L": " + m_watchdog.Keep(name, input));
    }
    Close();
    return report;
}

namespace {

bool ReadFile(const std::wstring& path, std::vector<uint8_t>& bytes)
{
    const CUniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file)
        return false;
    const DWORD size = GetFileSize(file.Get(), nullptr);
    bytes.resize(size);
    DWORD read = 0;
    const BOOL ok = size == 0 || ::ReadFile(file.Get(), bytes.data(), size, &read, nullptr);
    bytes.resize(read);
    return ok != FALSE;
}

// A kept case names its target first: "load-17-2093.bin", "config-overlong-level.bin".
std::wstring TargetOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring file = slash == std::wstring::npos ? path : path.substr(slash + 1);
    return file.substr(0, file.find(L'-'));
}

} // namespace

int RunFuzz(int argc, wchar_t** argv)
{
    unsigned count = 100000;
    uint32_t seed = GetTickCount() ^ GetCurrentProcessId();
    DWORD budgetMs = 20000;
    std::wstring findings = L"fuzz-findings";
    std::vector<std::wstring> targets;
    std::vector<std::wstring> replays;
    for (int i = 2; i < argc; ++i) {
        const std::wstring arg = argv[i];
        const bool more = i + 1 < argc;
        if (arg == L"--seed" && more)
            seed = static_cast<uint32_t>(wcstoul(argv[++i], nullptr, 10));
        else if (arg == L"--target" && more)
            targets.push_back(argv[++i]);
        else if (arg == L"--budget" && more)
            budgetMs = static_cast<DWORD>(wcstoul(argv[++i], nullptr, 10));
        else if (arg == L"--findings" && more)
            findings = argv[++i];
        else if (arg == L"--replay" && more)
            replays.push_back(argv[++i]);
        else if (!arg.empty() && iswdigit(arg[0]))
            count = static_cast<unsigned>(wcstoul(arg.c_str(), nullptr, 10));
        else {
            std::fprintf(stderr, "usage: FdtTestFrame fuzz [N] [--seed S] [--target NAME] [--budget MS] "
                                 "[--findings FOLDER] [--replay FILE]\n");
            return 2;
        }
    }
    if (targets.empty()) {
        targets = CFrameFuzzer::Targets();
        targets.insert(targets.end(), COnlineFuzzer::Targets().begin(), COnlineFuzzer::Targets().end());
        targets.insert(targets.end(), CSignatureFileFuzzer::Targets().begin(), CSignatureFileFuzzer::Targets().end());
    }

    try {
        CFuzzWatchdog watchdog(findings, budgetMs);
        CFrameFuzzer fuzzer(watchdog);
        COnlineFuzzer online(watchdog);
        CSignatureFileFuzzer files(watchdog);
        unsigned found = 0;
        for (const std::wstring& path : replays) {
            std::vector<uint8_t> input;
            if (!ReadFile(path, input)) {
                std::fprintf(stderr, "cannot read %ls\n", path.c_str());
                return 2;
            }
            watchdog.Begin(L"replay", input);
            const std::wstring target = TargetOf(path);
            const std::wstring finding = COnlineFuzzer::Handles(target)          ? online.Apply(target, input)
                                         : CSignatureFileFuzzer::Handles(target) ? files.Apply(target, input)
                                                                                 : fuzzer.Apply(target, input);
            watchdog.End();
            std::printf("%ls: %ls\n", path.c_str(), finding.empty() ? L"documented answer" : finding.c_str());
            found += finding.empty() ? 0 : 1;
        }
        if (!replays.empty())
            return found ? 1 : 0;

        std::printf("fuzz seed %lu, %u inputs per target, budget %lu ms per input\n", static_cast<unsigned long>(seed),
                    count, static_cast<unsigned long>(budgetMs));
        std::fflush(stdout);
        for (const std::wstring& target : targets) {
            const DWORD start = GetTickCount();
            const FuzzReport report = COnlineFuzzer::Handles(target) ? online.Run(target, seed, count)
                                      : CSignatureFileFuzzer::Handles(target) ? files.Run(target, seed, count)
                                                                              : fuzzer.Run(target, seed, count);
            // The share last: scripts/fuzz.sh reads the fields before it by their place.
            std::printf("%-15ls %8u inputs %8u accepted %4zu findings %7.1f s %5.1f %% accepted\n", target.c_str(),
                        report.inputs, report.accepted, report.findings.size(), (GetTickCount() - start) / 1000.0,
                        report.inputs ? 100.0 * report.accepted / report.inputs : 0.0);
            for (const std::wstring& finding : report.findings)
                std::printf("  %ls\n", finding.c_str());
            std::fflush(stdout);
            found += static_cast<unsigned>(report.findings.size());
        }
        std::printf("fuzz seed %lu: %u findings, no crash, no hang\n", static_cast<unsigned long>(seed), found);
        return found ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz: %s\n", e.what());
        return 2;
    }
}

} // namespace frame
