// The DTM base object's life as a frame drives it: creation, Environment, PrepareToRelease and
// the asynchronous release from the frame's message loop, failed creations, late calls.
#include <gtest/gtest.h>

#include <comdef.h>

#include <new>

#include "TestDtm.h"
#include "TestFrame.h"
#include "TestSupport.h"
#include "dtmbase/DTMStateMachine.h"

namespace {

using frame::CTestFrame;

// Threads of this process: a failed creation must leave none behind.
using testsupport::ThreadCount;

BOOL CALLBACK CountWindow(HWND, LPARAM counter)
{
    ++*reinterpret_cast<int*>(counter);
    return TRUE;
}

// Windows of this thread (the decoupler's hidden window is one).
int ThreadWindowCount()
{
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), &CountWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

// The log file the test device configures (the process's first configuration wins).
std::wstring ReadTestLog()
{
    FILE* file = _wfopen(testdtm::LogFilePath().c_str(), L"rb");
    if (!file)
        return L"";
    std::string bytes;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, n);
    fclose(file);
    return std::wstring(bytes.begin(), bytes.end());
}

class DTMBaseLifeCycle : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(S_OK, m_com.Result()); }

    testsupport::ComApartment m_com;
    CTestFrame m_frame;
};

TEST_F(DTMBaseLifeCycle, ReleasesItselfFromTheFramesMessageLoopAfterPrepareToRelease)
{
    const int devices = testdtm::LiveDevices();
    CComPtr<IDtm> dtm;
    ASSERT_EQ(S_OK, testdtm::CreateTestDtm({}, dtm.put()));
    EXPECT_EQ(devices + 1, testdtm::LiveDevices());

    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(S_OK, dtm->Environment(_bstr_t(L"SYS1"), m_frame.ContainerInterface(), &result));
    EXPECT_EQ(VARIANT_TRUE, result);

    ASSERT_EQ(S_OK, dtm->PrepareToRelease(&result));
    EXPECT_EQ(VARIANT_TRUE, result);
    // The frame is told only from its message loop, after the call has returned.
    EXPECT_EQ(0u, m_frame.Container().Log().CountOf(L"IDtmEvents::OnPreparedToRelease"));
    EXPECT_TRUE(m_frame.PumpUntil(30000, [&] {
        return m_frame.Container().Log().CountOf(L"IDtmEvents::OnPreparedToRelease") == 1;
    }));
    const auto calls = m_frame.Container().Log().CallsOf(L"IDtmEvents::OnPreparedToRelease");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(L"SYS1", calls[0].args[0]);

    // The self reference is gone: the frame's last release destroys the object.
    EXPECT_EQ(devices + 1, testdtm::LiveDevices());
    dtm.Release();
    EXPECT_EQ(devices, testdtm::LiveDevices());
}

TEST_F(DTMBaseLifeCycle, LateCallsAfterTheReleaseAreRefusedSafely)
{
    CComPtr<IDtm> dtm;
    ASSERT_EQ(S_OK, testdtm::CreateTestDtm({}, dtm.put()));
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(S_OK, dtm->Environment(_bstr_t(L"SYS2"), m_frame.ContainerInterface(), &result));
    ASSERT_EQ(S_OK, dtm->PrepareToRelease(&result));
    ASSERT_TRUE(m_frame.PumpUntil(30000, [&] {
        return m_frame.Container().Log().CountOf(L"IDtmEvents::OnPreparedToRelease") == 1;
    }));
    result = VARIANT_TRUE;
    EXPECT_EQ(S_OK, dtm->PrepareToRelease(&result));
    EXPECT_EQ(VARIANT_FALSE, result);
    result = VARIANT_TRUE;
    EXPECT_EQ(S_OK, dtm->Environment(_bstr_t(L"SYS2"), m_frame.ContainerInterface(), &result));
    EXPECT_EQ(VARIANT_FALSE, result);
    EXPECT_EQ(E_POINTER, dtm->PrepareToRelease(nullptr));
}

TEST_F(DTMBaseLifeCycle, RefusedConditionOrHookAnswersFalseAndKeepsTheDtm)
{
    testdtm::Script script;
    script.refuseRelease = true;
    CComPtr<IDtm> dtm;
    ASSERT_EQ(S_OK, testdtm::CreateTestDtm(script, dtm.put()));
    VARIANT_BOOL result = VARIANT_TRUE;
    // PrepareToRelease is not allowed before Environment (state NewCreated after InitNew).
    EXPECT_EQ(S_OK, dtm->PrepareToRelease(&result));
    EXPECT_EQ(VARIANT_FALSE, result);
    ASSERT_EQ(S_OK, dtm->Environment(_bstr_t(L"SYS3"), m_frame.ContainerInterface(), &result));
    // Allowed now, but the device refuses.
    EXPECT_EQ(S_OK, dtm->PrepareToRelease(&result));
    EXPECT_EQ(VARIANT_FALSE, result);
    CTestFrame::PumpPending();
    EXPECT_EQ(0u, m_frame.Container().Log().CountOf(L"IDtmEvents::OnPreparedToRelease"));
}

TEST_F(DTMBaseLifeCycle, FailedCreationFailsWithEFailAndLeavesNothingRunning)
{
    {
        // A first DTM configures the log and starts the process-wide threads that stay.
        CComPtr<IDtm> first;
        ASSERT_EQ(S_OK, testdtm::CreateTestDtm({}, first.put()));
    }
    CTestFrame::PumpPending();
    const int devices = testdtm::LiveDevices();
    const size_t threads = ThreadCount();
    const int windows = ThreadWindowCount();
    testdtm::Script script;
    script.failLoggerConfiguration = true;
    CComPtr<IDtm> dtm;
    EXPECT_EQ(E_FAIL, testdtm::CreateTestDtm(script, dtm.put()));
    EXPECT_FALSE(dtm);
    EXPECT_EQ(devices, testdtm::LiveDevices());
    CTestFrame::PumpPending();
    EXPECT_LE(ThreadCount(), threads);
    EXPECT_EQ(windows, ThreadWindowCount());
    // The failure is logged, and the start's closing trace is written all the same.
    const std::wstring log = ReadTestLog();
    EXPECT_NE(std::wstring::npos, log.find(L"scripted"));
    EXPECT_NE(std::wstring::npos, log.find(L"\nCDTMBase::Initialize\r\n"));
}

TEST_F(DTMBaseLifeCycle, AThrowingTagHookLetsNothingOutOfTheMethodsAndTheReleaseStillEnds)
{
    const int devices = testdtm::LiveDevices();
    CComPtr<IDtm> dtm;
    testdtm::CTestDevice* device = nullptr;
    ASSERT_EQ(S_OK, testdtm::CreateTestDtm({}, dtm.put(), &device));
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(S_OK, dtm->Environment(_bstr_t(L"SYS4"), m_frame.ContainerInterface(), &result));
    device->FailTag(true);
    // Each body shape once: a Boolean answer, a stored failure, a text, an HRESULT.
    EXPECT_EQ(S_OK, dtm->SetLanguage(1031, &result));
    CComPtr<IDTMBaseServices> services;
    ASSERT_EQ(S_OK, dtm->QueryInterface(IID_IDTMBaseServices, services.put_void()));
    BSTR text = nullptr;
    EXPECT_TRUE(FAILED(services->GetDTMInfo(&text)));
    SysFreeString(text);
    text = nullptr;
    EXPECT_EQ(S_OK, dtm->GetFunctions(nullptr, &text));
    SysFreeString(text);
    CComPtr<IPersistStreamInit> persist;
    ASSERT_EQ(S_OK, dtm->QueryInterface(IID_IPersistStreamInit, persist.put_void()));
    EXPECT_NE(S_OK, persist->InitNew());

    // The asynchronous release runs from the message loop while the hook fails.
    device->FailTag(false);
    ASSERT_EQ(S_OK, dtm->PrepareToRelease(&result));
    EXPECT_EQ(VARIANT_TRUE, result);
    device->FailTag(true);
    ASSERT_TRUE(m_frame.PumpUntil(30000, [&] {
        return m_frame.Container().Log().CountOf(L"IDtmEvents::OnPreparedToRelease") == 1;
    }));
    // The release dropped the self reference: the frame's last release destroys the object.
    services.Release();
    persist.Release();
    dtm.Release();
    EXPECT_EQ(devices, testdtm::LiveDevices());
}

TEST_F(DTMBaseLifeCycle, ABodysFailureNamesTheCallersFileByItsRepositoryPathAndItsLine)
{
    CComPtr<IDtm> dtm;
    testdtm::CTestDevice* device = nullptr;
    ASSERT_EQ(S_OK, testdtm::CreateTestDtm({}, dtm.put(), &device));
    VARIANT_BOOL result = VARIANT_TRUE;
    const int line = __LINE__ + 1;
    EXPECT_EQ(S_OK, device->RunBoolBody(L"LocatedBody", &result, testdtm::CTestDevice::NoCondition, []() -> bool {
        _com_issue_error(E_OUTOFMEMORY);
        return true; // not reached: the compiler does not know that the call throws
    }));
    EXPECT_EQ(VARIANT_FALSE, result);
    const std::wstring log = ReadTestLog();
    const std::wstring here = L"(tests/dtmbase/DTMBaseLifeCycleTest.cpp:" + std::to_wstring(line) + L")";
    // The entry trace and the failure both point at this call, by the file's path in the repository.
    EXPECT_EQ(2u, [&] {
        size_t count = 0;
        for (size_t at = log.find(here); at != std::wstring::npos; at = log.find(here, at + 1))
            ++count;
        return count;
    }()) << log;
    EXPECT_EQ(std::wstring::npos, log.find(L"MethodBody.h")) << log;
    EXPECT_EQ(std::wstring::npos, log.find(L"/tests/dtmbase/")) << log;
}

TEST_F(DTMBaseLifeCycle, AnHresultBodyAnswersEFailForAFailureAndOutOfMemoryAsSuch)
{
    CComPtr<IDtm> dtm;
    testdtm::CTestDevice* device = nullptr;
    ASSERT_EQ(S_OK, testdtm::CreateTestDtm({}, dtm.put(), &device));
    const struct {
        const char* name;
        void (*work)();
        HRESULT expected;
    } cases[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
        {"a text's allocation", [] { _com_issue_error(E_OUTOFMEMORY); }, E_OUTOFMEMORY},
        {"another failure", [] { _com_issue_error(E_ACCESSDENIED); }, E_FAIL},
        {"completed", [] {}, S_OK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, device->RunHresultBody(L"AnsweringBody", testdtm::CTestDevice::NoCondition, c.work))
            << c.name;
}

TEST_F(DTMBaseLifeCycle, TwoInstancesLiveAndEndApart)
{
    CComPtr<IDtm> first, second;
    ASSERT_EQ(S_OK, testdtm::CreateTestDtm({}, first.put()));
    ASSERT_EQ(S_OK, testdtm::CreateTestDtm({}, second.put()));
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(S_OK, first->Environment(_bstr_t(L"A"), m_frame.ContainerInterface(), &result));
    ASSERT_EQ(S_OK, second->Environment(_bstr_t(L"B"), m_frame.ContainerInterface(), &result));
    ASSERT_EQ(S_OK, first->PrepareToRelease(&result));
    ASSERT_TRUE(m_frame.PumpUntil(30000, [&] {
        return m_frame.Container().Log().CountOf(L"IDtmEvents::OnPreparedToRelease") == 1;
    }));
    // The second still works after the first has ended.
    ASSERT_EQ(S_OK, second->PrepareToRelease(&result));
    EXPECT_EQ(VARIANT_TRUE, result);
    ASSERT_TRUE(m_frame.PumpUntil(30000, [&] {
        return m_frame.Container().Log().CountOf(L"IDtmEvents::OnPreparedToRelease") == 2;
    }));
    const auto calls = m_frame.Container().Log().CallsOf(L"IDtmEvents::OnPreparedToRelease");
    EXPECT_EQ(L"A", calls[0].args[0]);
    EXPECT_EQ(L"B", calls[1].args[0]);
}

} // namespace
