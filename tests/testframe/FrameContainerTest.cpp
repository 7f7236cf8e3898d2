// The test frame's container: switchable interfaces, answers as told, and calls recorded on the
// frame's thread when they come from another apartment.
#include <gtest/gtest.h>

#include <comdef.h>
#include <atomic>
#include <thread>

#include "RecordingControl.h"
#include "TestFrame.h"
#include "TestSupport.h"

namespace {

using frame::CTestFrame;

TEST(FrameContainer, OffersOnlyTheInterfacesItIsToldTo)
{
    testsupport::ComApartment com;
    CTestFrame frameApp;
    CComPtr<IDtmEvents> events;
    EXPECT_EQ(S_OK, frameApp.ContainerInterface()->QueryInterface(IID_IDtmEvents, events.put_void()));
    frameApp.Container().SetOffered(frame::OfferAll & ~(frame::OfferDtmEvents | frame::OfferTopology));
    CComPtr<IUnknown> none;
    EXPECT_EQ(E_NOINTERFACE, frameApp.ContainerInterface()->QueryInterface(IID_IDtmEvents, none.put_void()));
    EXPECT_EQ(E_NOINTERFACE, frameApp.ContainerInterface()->QueryInterface(IID_IFdtTopology, none.put_void()));
    CComPtr<IDtmEvents2> events2;
    EXPECT_EQ(S_OK, frameApp.ContainerInterface()->QueryInterface(IID_IDtmEvents2, events2.put_void()));
}

TEST(FrameContainer, CallsFromAnotherApartmentAreRecordedOnTheFramesThread)
{
    testsupport::ComApartment com;
    CTestFrame frameApp;
    frameApp.Container().Answers().lock = VARIANT_FALSE;
    CComPtr<IGlobalInterfaceTable> git;
    ASSERT_EQ(S_OK, git.CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER));
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, git->RegisterInterfaceInGlobal(frameApp.ContainerInterface(), IID_IFdtContainer, &cookie));

    std::atomic<bool> done{false};
    VARIANT_BOOL locked = VARIANT_TRUE;
    HRESULT progress = E_FAIL;
    std::thread worker([&] {
        testsupport::ComApartment apartment;
        {
            // Proxies are released while the frame still pumps.
            CComPtr<IFdtContainer> container;
            CComPtr<IGlobalInterfaceTable> workerGit;
            workerGit.CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER);
            if (SUCCEEDED(workerGit->GetInterfaceFromGlobal(cookie, IID_IFdtContainer, container.put_void()))) {
                container->LockDataSet(_bstr_t(L"TAG1"), &locked);
                CComPtr<IDtmEvents> events;
                if (SUCCEEDED(container.QueryInterface(events.put())))
                    progress = events->OnProgress(_bstr_t(L"TAG1"), _bstr_t(L"Upload"), 40, VARIANT_TRUE);
            }
        }
        done = true;
    });
    EXPECT_TRUE(frameApp.PumpUntil(60000, [&] { return done.load(); }));
    worker.join();
    git->RevokeInterfaceFromGlobal(cookie);

    EXPECT_EQ(VARIANT_FALSE, locked);
    EXPECT_EQ(S_OK, progress);
    const auto calls = frameApp.Container().Log().Calls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(L"IFdtContainer::LockDataSet", calls[0].method);
    EXPECT_EQ(L"IDtmEvents::OnProgress", calls[1].method);
    EXPECT_EQ((std::vector<std::wstring>{L"TAG1", L"Upload", L"40", L"-1"}), calls[1].args);
    for (const auto& call : calls)
        EXPECT_EQ(GetCurrentThreadId(), call.thread);
}

TEST(RecordingControl, RecordsUpdatesAsTextOnItsOwnThread)
{
    testsupport::ComApartment com;
    frame::CRecordingControl* control = nullptr;
    CComPtr<IDtmActiveXControl> keep = frame::CRecordingControl::Create(L"Test.Control", true, &control);
    CComPtr<IUpdateUI> update;
    ASSERT_EQ(S_OK, keep.QueryInterface(update.put()));
    IStream* marshalled = nullptr;
    ASSERT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(IID_IUpdateUI, update, &marshalled));
    std::atomic<bool> done{false};
    std::thread notifier([&] {
        testsupport::ComApartment apartment;
        {
            CComPtr<IUpdateUI> remote;
            if (SUCCEEDED(CoGetInterfaceAndReleaseStream(marshalled, IID_IUpdateUI, remote.put_void()))) {
                remote->Update(501, _variant_t(L"<DTMInfo/>"));
                remote->Update(7, _variant_t(42L));
            }
        }
        done = true;
    });
    frame::CTestFrame::PumpPending();
    const DWORD start = GetTickCount();
    while (!done && GetTickCount() - start < 60000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        frame::CTestFrame::PumpPending();
    }
    notifier.join();
    const auto updates = control->Updates();
    ASSERT_EQ(2u, updates.size());
    EXPECT_EQ(501, updates[0].code);
    EXPECT_EQ(L"<DTMInfo/>", updates[0].text);
    EXPECT_EQ(L"42", updates[1].text);
    EXPECT_EQ(GetCurrentThreadId(), updates[1].thread);
}

} // namespace
