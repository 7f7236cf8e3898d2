#pragma once
// The real DTM online behind the test frame's HART channel with the simulated positioner, a
// recording control for the reports, and the operations run as the user interfaces run them:
// by setting their item, then waiting for the report.
#include "DeviceDtmTestSupport.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "HartChannel.h"
#include "RecordingControl.h"
#include "simulator/SimulatedDevice.h"

namespace devicetest {

// How long a report may take: a passing test never waits this long, but a partial stroke test
// with its curve load runs several times slower on a machine busy with parallel builds.
const DWORD kReportWaitMs = 120000;

class DeviceOperationFixture : public DeviceDtmFixture {
protected:
    void SetUp() override
    {
        DeviceDtmFixture::SetUp();
        MakeConfigured();
        m_device = std::make_shared<sim::CSimulatedDevice>();
        m_channelObject = frame::CHartChannel::Create(&m_channel);
        ASSERT_TRUE(m_channel);
        m_channel->SetResponder(m_device);
        m_control = frame::CRecordingControl::Create(L"Tav2UrxBasicDTMGUI.Tav2UrxDTMGUIView", false, &m_recording);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(S_OK, m_control->Init(B(L"view-1"), B(dtmbasetest::FunctionCall(1)), m_dtm, &result));
        ASSERT_EQ(VARIANT_TRUE, result);
    }
    void TearDown() override
    {
        if (m_communicationSet) {
            VARIANT_BOOL result = VARIANT_FALSE;
            const size_t told = FrameCalls(L"IDtmEvents::OnPreparedToReleaseCommunication");
            if (SUCCEEDED(m_dtm->PrepareToReleaseCommunication(&result)) && result == VARIANT_TRUE)
                PumpUntilFrameCall(L"IDtmEvents::OnPreparedToReleaseCommunication", told + 1);
            m_dtm->ReleaseCommunication(&result);
        }
        if (m_control) {
            VARIANT_BOOL released = VARIANT_FALSE;
            m_control->PrepareToRelease(&released);
            frame::CTestFrame::PumpPending();
            m_control.Release();
        }
        m_channel = nullptr;
        m_channelObject.Release();
        DeviceDtmFixture::TearDown();
    }

    // Gives the DTM the channel; it goes online on its own.
    void SetCommunication()
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(S_OK, m_dtm->SetCommunication(m_channelObject, &result));
        ASSERT_EQ(VARIANT_TRUE, result);
        m_communicationSet = true;
    }
    // Gives the DTM the channel and waits until the device is identified.
    void GoOnline()
    {
        ASSERT_NO_FATAL_FAILURE(SetCommunication());
        ASSERT_TRUE(PumpUntilReport(525));
    }
    bool HasReport(LONG code, const std::wstring& text = L"")
    {
        for (const frame::ControlUpdate& update : m_recording->Updates()) {
            if (update.code == code && update.text == text)
                return true;
        }
        return false;
    }
    bool PumpUntilReport(LONG code, const std::wstring& text = L"")
    {
        return m_frame.PumpUntil(kReportWaitMs, [&] { return HasReport(code, text); });
    }
    // The report of one operation run: 500 + number, or the negative result with the number.
    LONG ReportOf(long operation)
    {
        const std::wstring number = std::to_wstring(operation);
        const std::vector<frame::ControlUpdate> updates = m_recording->Updates();
        for (size_t i = m_updatesBefore; i < updates.size(); ++i) {
            const frame::ControlUpdate& update = updates[i];
            if ((update.code == 500 + operation && update.text.empty()) || (update.code < 0 && update.text == number))
                return update.code;
        }
        return 0;
    }
    // Starts one operation through its item, as a control does.
    void Start(long operation)
    {
        m_updatesBefore = m_recording->Updates().size();
        m_device->ClearRecord();
        m_frame.Container().Log().Clear();
        SetItem(operation, _variant_t(L"1"));
    }
    // Runs one operation and waits for its report; the commands the device received for it
    // start with the dispatcher's busy check.
    LONG Run(long operation, DWORD timeoutMs = kReportWaitMs)
    {
        Start(operation);
        return WaitForReport(operation, timeoutMs);
    }
    // The report, and the frame's message that follows it for some results.
    LONG WaitForReport(long operation, DWORD timeoutMs = kReportWaitMs)
    {
        LONG report = 0;
        m_frame.PumpUntil(timeoutMs, [&] { return (report = ReportOf(operation)) != 0; });
        const wchar_t* message = report == -6 ? L"Process Failed!" : report == -5 ? L"Time out!" : nullptr;
        if (message) {
            m_frame.PumpUntil(timeoutMs, [&] {
                const std::vector<std::wstring> errors = ErrorMessages();
                return !errors.empty() && errors.back() == message;
            });
        }
        return report;
    }
    // The commands of the last run: from its busy check (polls send none) up to the poll after it.
    std::vector<uint8_t> SentCommands(size_t expected, bool pollAfter = true)
    {
        const std::vector<uint8_t> all = m_device->ReceivedCommandNumbers();
        const auto start = std::find(all.begin(), all.end(), uint8_t(251));
        std::vector<uint8_t> run(start == all.end() ? all.end() : start + 1, all.end());
        if (run.size() > expected) {
            if (!pollAfter) {
                run.resize(expected);
                return run;
            }
            // What follows may only be the next poll.
            EXPECT_EQ(3, run[expected]) << "a command after the operation that is no poll";
            run.resize(expected);
        }
        return run;
    }
    void SetValues(const std::map<long, std::wstring>& values)
    {
        for (const auto& value : values)
            EXPECT_EQ(VARIANT_TRUE, SetItem(value.first, _variant_t(value.second.c_str()))) << "id " << value.first;
    }
    std::vector<std::wstring> Progress()
    {
        std::vector<std::wstring> percents;
        for (const frame::FrameCall& call : m_frame.Container().Log().CallsOf(L"IDtmEvents::OnProgress"))
            percents.push_back(call.args.size() > 2 ? call.args[2] : L"");
        return percents;
    }
    // The request bytes of the last received command of a number.
    std::vector<uint8_t> LastRequest(uint8_t command)
    {
        const std::vector<sim::ReceivedCommand> received = m_device->Received();
        for (auto it = received.rbegin(); it != received.rend(); ++it) {
            if (it->command == command)
                return it->data;
        }
        return {};
    }

    std::shared_ptr<sim::CSimulatedDevice> m_device;
    frame::CHartChannel* m_channel = nullptr;
    CComPtr<IFdtCommunication> m_channelObject;
    CComPtr<IDtmActiveXControl> m_control;
    frame::CRecordingControl* m_recording = nullptr;
    bool m_communicationSet = false;
    size_t m_updatesBefore = 0;
};

} // namespace devicetest
