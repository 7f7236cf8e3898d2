// The message decoupler's hidden window on the test's thread, driven from its message loop.
#include "dtmbase/MessageDecoupler.h"

#include "foundation/BaseException.h"
#include "foundation/MessagePump.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PumpUntil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

// Counts the blocks the program holds, so that a test can see a heap copy that nobody freed.
namespace {
std::atomic<long> g_liveBlocks{0};
}

void* operator new(std::size_t size)
{
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    ++g_liveBlocks;
    return block;
}

void operator delete(void* block) noexcept
{
    if (!block)
        return;
    --g_liveBlocks;
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    operator delete(block);
}

namespace {

using ::testing::HasSubstr;

using testsupport::PumpUntil;

// What the DTM base does with the decoupled messages; storage is fixed so that recording
// allocates nothing.
class Receiver : public IDecoupledMessages {
public:
    int releases = 0;
    int messages = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    wchar_t invokeId[64] = {};
    bool takeCloseRequests = true;
    int throwOnMessage = 0; // 1 CBaseException, 2 std::exception, 3 anything else
    bool throwOnRelease = false;
    bool* deletedAtRelease = nullptr;
    bool deletedWhenReleased = true;
    DWORD thread = 0;

    void OnDecoupledMessage(UINT msg, WPARAM first, LPARAM second) override
    {
        ++messages;
        message = msg;
        wParam = first;
        lParam = second;
        thread = GetCurrentThreadId();
        if (takeCloseRequests) {
            const _bstr_t id = CMessageDecoupler::TakeCloseRequest(first);
            wcsncpy(invokeId, static_cast<const wchar_t*>(id) ? static_cast<const wchar_t*>(id) : L"", 63);
        }
        if (throwOnMessage == 1)
            throw CBaseException(L"ReceiverLocation", static_cast<unsigned short>(531), L"receiver details");
        if (throwOnMessage == 2)
            throw std::runtime_error("receiver failed");
        if (throwOnMessage == 3)
            throw 5;
    }
    void AsynchronousReleaseDTM() override
    {
        ++releases;
        if (deletedAtRelease)
            deletedWhenReleased = *deletedAtRelease;
        if (throwOnRelease)
            throw std::runtime_error("release failed");
    }
};

// Tells when the decoupler deletes itself.
class ObservedDecoupler : public CMessageDecoupler {
public:
    explicit ObservedDecoupler(bool& deleted) : m_deleted(deleted) { m_deleted = false; }
    ~ObservedDecoupler() override { m_deleted = true; }

private:
    bool& m_deleted;
};

class MessageDecouplerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::LogCapture::Path();
        m_decoupler = new ObservedDecoupler(m_deleted);
        ASSERT_TRUE(m_decoupler->Create(&m_receiver));
        m_window = m_decoupler->GetHandle();
        receiverDeletedFlag();
    }
    void TearDown() override
    {
        if (!m_deleted) {
            m_decoupler->PostAsynchronousRelease();
            PumpUntil([&] { return m_deleted; });
        }
    }
    void receiverDeletedFlag() { m_receiver.deletedAtRelease = &m_deleted; }

    Receiver m_receiver;
    bool m_deleted = false;
    ObservedDecoupler* m_decoupler = nullptr;
    HWND m_window = nullptr;
};

TEST_F(MessageDecouplerTest, IsAHiddenTopLevelWindowOfThisThread)
{
    ASSERT_TRUE(IsWindow(m_window));
    EXPECT_FALSE(IsWindowVisible(m_window));
    EXPECT_EQ(nullptr, GetParent(m_window));
    EXPECT_EQ(GetCurrentThreadId(), GetWindowThreadProcessId(m_window, nullptr));
}

TEST_F(MessageDecouplerTest, TheReleaseRunsFromTheMessageLoopOnceAndThenTheDecouplerDeletesItself)
{
    m_decoupler->PostAsynchronousRelease();
    // Nothing before the caller is back in its message loop.
    EXPECT_EQ(0, m_receiver.releases);
    EXPECT_FALSE(m_deleted);
    ASSERT_TRUE(PumpUntil([&] { return m_deleted; }));
    EXPECT_EQ(1, m_receiver.releases);
    EXPECT_FALSE(m_receiver.deletedWhenReleased);
    EXPECT_FALSE(IsWindow(m_window));
    // The window is gone: later posts reach nobody.
    PostMessageW(m_window, CMessageDecoupler::AsynchronousReleaseMessage, 0, 0);
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(1, m_receiver.releases);
}

TEST_F(MessageDecouplerTest, AWindowDestroyedOtherwiseAlsoReleasesOnce)
{
    DestroyWindow(m_window);
    EXPECT_TRUE(m_deleted);
    EXPECT_EQ(1, m_receiver.releases);
}

TEST_F(MessageDecouplerTest, ACloseRequestReachesTheReceiverWithItsParametersAndTheWindowStays)
{
    _bstr_t* copy = new _bstr_t(L"3f1e2d4c-0000-4000-8000-00000000abcd");
    ASSERT_TRUE(PostMessageW(m_window, CMessageDecoupler::DecoupledCloseMessage, reinterpret_cast<WPARAM>(copy), 77));
    ASSERT_TRUE(PumpUntil([&] { return m_receiver.messages == 1; }));
    EXPECT_EQ(0x8064u, m_receiver.message);
    EXPECT_EQ(reinterpret_cast<WPARAM>(copy), m_receiver.wParam);
    EXPECT_EQ(77, m_receiver.lParam);
    EXPECT_STREQ(L"3f1e2d4c-0000-4000-8000-00000000abcd", m_receiver.invokeId);
    EXPECT_TRUE(IsWindow(m_window));
    EXPECT_FALSE(m_deleted);
    EXPECT_EQ(0, m_receiver.releases);
}

TEST_F(MessageDecouplerTest, TheInvokeIdOfAPostedCloseRequestIsFreedByItsReceiver)
{
    const _bstr_t invokeId(L"id-posted");
    const long before = g_liveBlocks.load();
    const bool posted = m_decoupler->PostCloseRequest(invokeId);
    const bool handled = PumpUntil([&] { return m_receiver.messages == 1; });
    const long after = g_liveBlocks.load();
    EXPECT_TRUE(posted);
    ASSERT_TRUE(handled);
    EXPECT_EQ(before, after);
    EXPECT_STREQ(L"id-posted", m_receiver.invokeId);
    EXPECT_EQ(0, m_receiver.lParam);
}

TEST_F(MessageDecouplerTest, ACloseRequestFromAnotherThreadIsHandledOnTheWindowsThread)
{
    bool posted = false;
    std::thread other([&] { posted = m_decoupler->PostCloseRequest(L"id-from-worker"); });
    other.join();
    EXPECT_TRUE(posted);
    ASSERT_TRUE(PumpUntil([&] { return m_receiver.messages == 1; }));
    EXPECT_EQ(GetCurrentThreadId(), m_receiver.thread);
    EXPECT_STREQ(L"id-from-worker", m_receiver.invokeId);
}

TEST_F(MessageDecouplerTest, OnlyMessageMapZeroIsTheDecouplersOwn)
{
    LRESULT result = 0;
    EXPECT_FALSE(m_decoupler->ProcessWindowMessage(m_window, CMessageDecoupler::AsynchronousReleaseMessage, 0, 0,
                                                   result, 1));
    EXPECT_FALSE(
        m_decoupler->ProcessWindowMessage(m_window, CMessageDecoupler::DecoupledCloseMessage, 0, 0, result, 1));
    EXPECT_FALSE(m_decoupler->ProcessWindowMessage(m_window, WM_APP + 101, 0, 0, result, 0));
    EXPECT_EQ(0, m_receiver.messages);
    EXPECT_EQ(0, m_receiver.releases);
    EXPECT_TRUE(IsWindow(m_window));

    EXPECT_TRUE(m_decoupler->ProcessWindowMessage(m_window, CMessageDecoupler::DecoupledCloseMessage, 0, 0,
                                                  result, 0));
    EXPECT_EQ(1, result);
    EXPECT_EQ(1, m_receiver.messages);
}

TEST_F(MessageDecouplerTest, AReceiverThatThrowsStopsAtTheWindowProcedure)
{
    const struct {
        int kind;
        const char* text;
    } cases[] = {{1, "receiver details"}, {2, "C++ Exception"}, {3, "Unhandled Exception"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        testsupport::LogCapture log;
        m_receiver.throwOnMessage = c.kind;
        const int before = m_receiver.messages;
        ASSERT_TRUE(m_decoupler->PostCloseRequest(L"id-throw"));
        ASSERT_TRUE(PumpUntil([&] { return m_receiver.messages == before + 1; }));
        EXPECT_THAT(log.Text(), HasSubstr(c.text));
        EXPECT_TRUE(IsWindow(m_window));
    }
    // The window still serves.
    m_receiver.throwOnMessage = 0;
    ASSERT_TRUE(m_decoupler->PostCloseRequest(L"id-after"));
    ASSERT_TRUE(PumpUntil([&] { return wcscmp(m_receiver.invokeId, L"id-after") == 0; }));
}

TEST_F(MessageDecouplerTest, AFailingReleaseStillEndsTheDecoupler)
{
    testsupport::LogCapture log;
    m_receiver.throwOnRelease = true;
    m_decoupler->PostAsynchronousRelease();
    ASSERT_TRUE(PumpUntil([&] { return m_deleted; }));
    EXPECT_EQ(1, m_receiver.releases);
    EXPECT_THAT(log.Text(), HasSubstr("release failed"));
}

TEST(MessageDecoupler, WithoutAWindowACloseRequestIsAnsweredFalseAndItsCopyFreed)
{
    CMessageDecoupler* decoupler = new CMessageDecoupler;
    const _bstr_t invokeId(L"id-unposted");
    const long before = g_liveBlocks.load();
    const bool posted = decoupler->PostCloseRequest(invokeId);
    const long after = g_liveBlocks.load();
    EXPECT_FALSE(posted);
    EXPECT_EQ(before, after);
    // Nothing was put in this thread's own queue instead.
    MSG message;
    EXPECT_FALSE(PeekMessageW(&message, nullptr, CMessageDecoupler::DecoupledCloseMessage,
                              CMessageDecoupler::DecoupledCloseMessage, PM_REMOVE));
    delete decoupler;
}

TEST(MessageDecoupler, WithoutAReceiverTheCopyIsFreedAndTheReleaseOnlyDeletes)
{
    bool deleted = false;
    ObservedDecoupler* decoupler = new ObservedDecoupler(deleted);
    ASSERT_TRUE(decoupler->Create(nullptr));
    const _bstr_t invokeId(L"id-nobody");
    const long before = g_liveBlocks.load();
    ASSERT_TRUE(decoupler->PostCloseRequest(invokeId));
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    const long after = g_liveBlocks.load();
    EXPECT_EQ(before, after);
    decoupler->PostAsynchronousRelease();
    ASSERT_TRUE(PumpUntil([&] { return deleted; }));
}

} // namespace
