#include "OnlineFuzzer.h"

#include <cstring>
#include <stdexcept>

#include "AnswerMutator.h"
#include "FuzzMutator.h"

namespace frame {

namespace {

// What runs while the device's answers are mutated; an input's first byte.
enum DeviceRun : uint8_t { RunUpload, RunPoll, RunPartialStrokeTest, RunGoingOnline, kDeviceRuns };
// How often each is drawn, of ten (the test holds the worker for seconds).
const DeviceRun kDeviceDraws[10] = {RunUpload, RunUpload, RunUpload, RunUpload, RunPoll, RunPoll, RunPoll,
                                    RunGoingOnline, RunGoingOnline, RunPartialStrokeTest};
// The channel's responses an input may change: the connect response, or the n-th transaction
// response (the identification's, then the first polls').
const uint8_t kChannelResponses = 16;
// How long an operation may take before it counts as hung (the watchdog's budget ends the process
// later than this, with the input kept).
const DWORD kEndMs = 15000;

uint32_t Seed32(const std::vector<uint8_t>& input, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4 && at + i < input.size(); ++i)
        value |= static_cast<uint32_t>(input[at + i]) << (8 * i);
    return value;
}

void PutSeed32(std::vector<uint8_t>& input, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        input.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

const wchar_t* const kTargetNames[] = {L"device", L"channel"};

size_t OfflineNotices(CTestFrame& frameApp)
{
    size_t count = 0;
    for (const FrameCall& call : frameApp.Container().Log().CallsOf(L"IDtmEvents::OnOnlineStateChanged"))
        count += call.args.size() > 1 && call.args[1] == L"0" ? 1 : 0;
    return count;
}

bool IsPollEnd(const ControlUpdate& update)
{
    return update.code == DeviceNotice::NoticeOf(DeviceOperation::kPoll) ||
           (update.code < 0 && update.text == DeviceOperation::ItemKey(DeviceOperation::kPoll));
}

} // namespace

COnlineFuzzer::~COnlineFuzzer() { Drop(); }

const std::vector<std::wstring>& COnlineFuzzer::Targets()
{
    static const std::vector<std::wstring> names(std::begin(kTargetNames), std::end(kTargetNames));
    return names;
}

bool COnlineFuzzer::Handles(const std::wstring& target)
{
    for (const std::wstring& name : Targets()) {
        if (name == target)
            return true;
    }
    return false;
}

std::vector<std::vector<uint8_t>> COnlineFuzzer::Inputs(const std::wstring& target, uint32_t seed, unsigned count)
{
    CFuzzMutator mutator(seed);
    std::vector<std::vector<uint8_t>> inputs;
    for (unsigned i = 0; i < count; ++i) {
        std::vector<uint8_t> input;
        if (target == L"device") {
            // What runs, the seed of the answers' mutations, how many of 256 answers change.
            input.push_back(kDeviceDraws[mutator.Next(10)]);
            PutSeed32(input, mutator.Next(0xFFFFFFFFu));
            input.push_back(static_cast<uint8_t>(8 + mutator.Next(120)));
        } else {
            // Which response changes, and the seed of its text's mutation.
            input.push_back(static_cast<uint8_t>(mutator.Next(kChannelResponses)));
            PutSeed32(input, mutator.Next(0xFFFFFFFFu));
        }
        inputs.push_back(input);
    }
    return inputs;
}

std::wstring COnlineFuzzer::Drop()
{
    if (!m_dtm)
        return L"";
    const std::wstring failure = m_dtm->Close();
    m_dtm.reset();
    return failure;
}

std::wstring COnlineFuzzer::ApplyDevice(const std::vector<uint8_t>& input, bool& accepted)
{
    if (input.size() < 6)
        return L"";
    const DeviceRun run = static_cast<DeviceRun>(input[0] % kDeviceRuns);
    auto mutator = std::make_shared<CAnswerMutator>(Seed32(input, 1), input[5]);
    const CHartTap::Alteration alter = [mutator](uint8_t command, HartAnswer& answer) {
        mutator->Mutate(command, answer);
    };
    if (run == RunGoingOnline) {
        // A new DTM that meets the mutated answers when it identifies the device.
        Drop();
        COnlineDtm dtm;
        dtm.frame.reset(new CTestFrame);
        dtm.device = std::make_shared<sim::CSimulatedDevice>();
        dtm.tap = std::make_shared<CHartTap>(dtm.device);
        dtm.tap->Alter(alter);
        std::wstring failure = ConfigureDtm(*dtm.frame, L"FUZZ");
        if (!failure.empty())
            throw std::runtime_error("a new DTM could not be configured");
        dtm.session.reset(new COnlineSession(*dtm.frame, dtm.tap));
        if (!dtm.session->OpenControl().empty())
            throw std::runtime_error("the control could not be opened");
        // Identified, refused or offline: each is an answer; what must hold is the release after it.
        accepted = dtm.session->GoOnline(kEndMs).empty();
        dtm.tap->Alter(nullptr);
        failure = dtm.Close();
        return failure.empty() ? L"" : L"after going online with mutated answers: " + failure;
    }
    if (!m_dtm) {
        m_dtm.reset(new COnlineDtm);
        const std::wstring failure = m_dtm->Open(L"FUZZ");
        if (!failure.empty())
            throw std::runtime_error("the DTM could not go online: " + std::string(failure.begin(), failure.end()));
    }
    COnlineSession& session = *m_dtm->session;
    CTestFrame& frameApp = *m_dtm->frame;
    const size_t offline = OfflineNotices(frameApp);
    const size_t updates = session.Updates().size();
    m_dtm->tap->Alter(alter);
    bool ended = false;
    switch (run) {
    case RunUpload:
        accepted = session.Transfer(true, kEndMs, nullptr, &ended).empty();
        break;
    case RunPoll:
        ended = frameApp.PumpUntil(kEndMs, [&] {
            const std::vector<ControlUpdate> all = session.Updates();
            size_t ends = 0;
            for (size_t i = updates; i < all.size(); ++i)
                ends += IsPollEnd(all[i]) ? 1 : 0;
            return ends >= 2 || OfflineNotices(frameApp) > offline;
        });
        accepted = ended && OfflineNotices(frameApp) == offline;
        break;
    default: {
        const LONG report = session.Operation(DeviceOperation::kPartialStrokeTest, kEndMs);
        ended = report != 0;
        accepted = report == DeviceNotice::NoticeOf(DeviceOperation::kPartialStrokeTest);
        break;
    }
    }
    m_dtm->tap->Alter(nullptr);
    const bool wentOffline = OfflineNotices(frameApp) > offline;
    if (!ended && !wentOffline)
        return L"the operation neither ended nor took the DTM offline";
    if (wentOffline) {
        // The device is lost to the DTM: documented; the frame takes it offline and releases it.
        const std::wstring failure = Drop();
        return failure.empty() ? L"" : L"after the DTM went offline: " + failure;
    }
    // Answers as they are again: the DTM polls on.
    const size_t polls = session.ReportCount(DeviceNotice::NoticeOf(DeviceOperation::kPoll));
    const bool polling = frameApp.PumpUntil(kEndMs, [&] {
        return session.ReportCount(DeviceNotice::NoticeOf(DeviceOperation::kPoll)) > polls ||
               OfflineNotices(frameApp) > offline;
    });
    if (!polling)
        return L"the DTM did not poll again after the mutated answers";
    if (OfflineNotices(frameApp) > offline) {
        const std::wstring failure = Drop();
        return failure.empty() ? L"" : L"after the DTM went offline: " + failure;
    }
    return L"";
}

std::wstring COnlineFuzzer::ApplyChannel(const std::vector<uint8_t>& input, bool& accepted)
{
    if (input.size() < 5)
        return L"";
    const unsigned changed = input[0] % kChannelResponses;
    auto mutator = std::make_shared<CFuzzMutator>(Seed32(input, 1));
    auto responses = std::make_shared<unsigned>(0);
    COnlineDtm dtm;
    dtm.frame.reset(new CTestFrame);
    dtm.device = std::make_shared<sim::CSimulatedDevice>();
    dtm.tap = std::make_shared<CHartTap>(dtm.device);
    if (!ConfigureDtm(*dtm.frame, L"FUZZ").empty())
        throw std::runtime_error("a new DTM could not be configured");
    dtm.session.reset(new COnlineSession(*dtm.frame, dtm.tap));
    if (!dtm.session->OpenControl().empty())
        throw std::runtime_error("the control could not be opened");
    dtm.session->Channel().Script().alterResponse = [mutator, responses, changed](const std::wstring& kind,
                                                                                  const std::wstring& response) {
        // The connect response counts as the first.
        const unsigned index = kind == L"ConnectResponse" ? 0 : 1 + (*responses)++;
        return index == changed ? mutator->MutateText(response, {}) : response;
    };
    accepted = dtm.session->GoOnline(kEndMs).empty();
    if (accepted) {
        // The first polls' responses are among the inputs too.
        dtm.session->WaitForReports(DeviceNotice::NoticeOf(DeviceOperation::kPoll), 2, kEndMs);
    }
    const std::wstring failure = dtm.Close();
    return failure.empty() ? L"" : L"after a mutated channel response: " + failure;
}

std::wstring COnlineFuzzer::Apply(const std::wstring& target, const std::vector<uint8_t>& input, bool* accepted)
{
    bool taken = false;
    const std::wstring finding = target == L"device" ? ApplyDevice(input, taken) : ApplyChannel(input, taken);
    if (!finding.empty())
        Drop();
    if (accepted)
        *accepted = taken;
    return finding;
}

FuzzReport COnlineFuzzer::Run(const std::wstring& target, uint32_t seed, unsigned count)
{
    FuzzReport report;
    report.target = target;
    const std::vector<std::vector<uint8_t>> inputs = Inputs(target, seed, count);
    for (unsigned i = 0; i < count; ++i) {
        const std::wstring name = target + L"-" + std::to_wstring(seed) + L"-" + std::to_wstring(i);
        m_watchdog.Begin(name, inputs[i]);
        bool accepted = false;
        std::wstring finding;
        try {
            finding = Apply(target, inputs[i], &accepted);
        } catch (const std::exception& e) {
            m_watchdog.Keep(name, inputs[i]);
            throw std::runtime_error(std::string(e.what()) + " at input " + std::to_string(i));
        }
        CTestFrame::PumpPending();
        m_watchdog.End();
        ++report.inputs;
        report.accepted += accepted ? 1 : 0;
        if (!finding.empty())
            report.findings.push_back(finding + L": " + m_watchdog.Keep(name, inputs[i]));
    }
    m_watchdog.Begin(target + L"-release", {});
    Drop();
    m_watchdog.End();
    return report;
}

} // namespace frame
