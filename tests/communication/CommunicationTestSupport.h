#pragma once
// Shared by the tests of the communication provider and the synchronous HART access: a DTM of
// the tests brought to CommunicationSet with the test frame's HART channel, on the frame's STA
// (the test's main thread), a provider initialised as the device class does it, and a worker
// thread of its own STA that makes the blocking calls while the frame's thread pumps.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "HartChannel.h"
#include "ScriptedHartResponder.h"
#include "communication/CommunicationProvider.h"
#include "communication/HART/HartAccessSynchron.h"
#include "foundation/BaseException.h"
#include "foundation/IdGenerator.h"
#include "tests/dtmbase/DTMBaseTestSupport.h"

namespace communicationtest {

using dtmbasetest::B;
using dtmbasetest::Text;

inline std::wstring Str(const _bstr_t& text)
{
    const wchar_t* chars = text;
    return chars ? std::wstring(chars, text.length()) : std::wstring();
}

// What a call on the worker thread ended with.
struct Outcome {
    bool threw = false;
    unsigned short code = 0;
    std::wstring details;
    std::wstring location;
};

class CommunicationFixture : public dtmbasetest::DtmFixture {
public:
    static constexpr DWORD kWatchdogMs = 30000;

    void SetUp() override
    {
        DtmFixture::SetUp();
        m_responder = std::make_shared<frame::CScriptedHartResponder>();
        MakeConfigured();
        m_channelObject = frame::CHartChannel::Create(&m_channel);
        ASSERT_TRUE(m_channel);
        m_channel->SetResponder(m_responder);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(S_OK, m_dtm->SetCommunication(m_channelObject, &result));
        ASSERT_EQ(VARIANT_TRUE, result);
        ASSERT_EQ(DtmState::CommunicationSet, State());
        m_provider.reset(new CCommunicationProvider());
        m_access.SetProvider(m_provider.get());
    }

    void TearDown() override
    {
        if (m_provider)
            m_provider->Terminate();
        m_provider.reset();
        m_channel = nullptr;
        m_channelObject.Release();
        DtmFixture::TearDown();
    }

    void Initialize() { m_provider->Initialize(m_device, nullptr); }

    // One more DTM of the tests, brought to CommunicationSet on the channel by an FDT 1.2 frame
    // (Environment) or an FDT 1.2.1 frame (Environment2).
    CComPtr<IDtm> MakeDtmOnChannel(const wchar_t* systemTag, bool fdt121, IFdtCommunication* channel,
                                   testdtm::CTestDevice** device)
    {
        CComPtr<IDtm> dtm;
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(S_OK, testdtm::CreateTestDtm(dtmbasetest::FunctionScript(), dtm.put(), device));
        CComPtr<IDtm2> dtm2;
        dtm2.QueryFrom(dtm);
        if (fdt121)
            EXPECT_EQ(S_OK, dtm2->Environment2(B(systemTag), m_frame.ContainerInterface(), B(L""), &result));
        else
            EXPECT_EQ(S_OK, dtm->Environment(B(systemTag), m_frame.ContainerInterface(), &result));
        EXPECT_EQ(S_OK, dtm->InitNew(B(dtmbasetest::DeviceTypeDocument()), &result));
        EXPECT_EQ(S_OK, dtm->Config(B(dtmbasetest::UserInformation(L"planningEngineer")), &result));
        EXPECT_EQ(S_OK, dtm->SetCommunication(channel, &result));
        EXPECT_EQ(VARIANT_TRUE, result);
        return dtm;
    }

    // Runs the work on a thread of its own STA while this (the frame's) thread pumps. A hang is
    // ended by terminating the provider, and reported.
    Outcome OnWorker(const std::function<void()>& work)
    {
        Outcome outcome;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            testsupport::ComApartment com;
            try {
                work();
            } catch (const CBaseException& e) {
                outcome.threw = true;
                outcome.code = e.GetErrorCode();
                outcome.details = Str(e.GetDetails());
                outcome.location = Str(e.GetLocation());
            } catch (...) {
                outcome.threw = true;
            }
            done = true;
        });
        if (!m_frame.PumpUntil(kWatchdogMs, [&] { return done.load(); })) {
            ADD_FAILURE() << "the worker hung; the provider is terminated to free it";
            m_provider->Terminate();
            m_frame.PumpUntil(kWatchdogMs, [&] { return done.load(); });
        }
        worker.join();
        return outcome;
    }

    Outcome ConnectOutcome() { return OnWorker([&] { m_access.Connect(B(L"TV-101"), 3, B(L"")); }); }
    // Connects through the HART access on a worker; true when it succeeded.
    bool Connect()
    {
        const Outcome outcome = ConnectOutcome();
        EXPECT_FALSE(outcome.threw) << outcome.code << " " << testing::PrintToString(outcome.details)
                                    << testing::PrintToString(outcome.location);
        return !outcome.threw;
    }

    std::shared_ptr<frame::CScriptedHartResponder> m_responder;
    CComPtr<IFdtCommunication> m_channelObject;
    frame::CHartChannel* m_channel = nullptr;
    std::unique_ptr<CCommunicationProvider> m_provider;
    CHartAccessSynchron m_access;
};

} // namespace communicationtest
