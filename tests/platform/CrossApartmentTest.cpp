// An FDT interface kept in the global interface table on one STA and called from another goes
// through the type-library marshaller and runs on its owner's thread while the owner pumps.
#include <gtest/gtest.h>

#include <comdef.h>
#include <atomic>
#include <thread>

#include "Fdt100.h"
#include "TestSupport.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/DispatchImpl.h"

namespace {

class CRecordingContainer : public CComObjectRootEx<CComSingleThreadModel>,
                            public IDispatchImpl<IFdtContainer, &IID_IFdtContainer, &LIBID_Fdt100, 1, 20100> {
public:
    BEGIN_COM_MAP(CRecordingContainer)
        COM_INTERFACE_ENTRY(IFdtContainer)
        COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE SaveRequest(BSTR, VARIANT_BOOL* result) override { return Answer(result); }
    HRESULT STDMETHODCALLTYPE LockDataSet(BSTR, VARIANT_BOOL* result) override { return Answer(result); }
    HRESULT STDMETHODCALLTYPE UnlockDataSet(BSTR, VARIANT_BOOL* result) override { return Answer(result); }
    HRESULT STDMETHODCALLTYPE GetXmlSchemaPath(BSTR* path) override
    {
        m_callingThread = GetCurrentThreadId();
        *path = SysAllocString(L"C:\\schemas");
        return S_OK;
    }

    DWORD m_callingThread = 0;

private:
    HRESULT Answer(VARIANT_BOOL* result)
    {
        m_callingThread = GetCurrentThreadId();
        *result = VARIANT_TRUE;
        return S_OK;
    }
};

TEST(CrossApartment, GlobalInterfaceTableCallRunsOnTheOwnersThread)
{
    testsupport::ComApartment com;
    CComObject<CRecordingContainer>* raw = nullptr;
    ASSERT_EQ(S_OK, CComObject<CRecordingContainer>::CreateInstance(&raw));
    CComPtr<IFdtContainer> container(raw);

    CComPtr<IGlobalInterfaceTable> git;
    ASSERT_EQ(S_OK, git.CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER));
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, git->RegisterInterfaceInGlobal(container, IID_IFdtContainer, &cookie));

    std::atomic<bool> done{false};
    HRESULT fetched = E_FAIL, called = E_FAIL, lockCalled = E_FAIL;
    bool isProxy = false;
    std::wstring path;
    VARIANT_BOOL locked = VARIANT_FALSE;
    std::thread other([&] {
        testsupport::ComApartment otherApartment;
        CComPtr<IGlobalInterfaceTable> otherGit;
        otherGit.CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER);
        CComPtr<IFdtContainer> remote;
        fetched = otherGit->GetInterfaceFromGlobal(cookie, IID_IFdtContainer, remote.put_void());
        if (SUCCEEDED(fetched)) {
            isProxy = static_cast<void*>(remote.get()) != static_cast<void*>(raw);
            BSTR text = nullptr;
            called = remote->GetXmlSchemaPath(&text);
            if (text)
                path = text;
            SysFreeString(text);
            lockCalled = remote->LockDataSet(_bstr_t(L"tag"), &locked);
        }
        remote.Release();
        done = true;
    });
    // The owner pumps, as a frame's message loop does, until the other apartment is done.
    const DWORD start = GetTickCount();
    while (!done && GetTickCount() - start < 60000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    other.join();

    EXPECT_EQ(S_OK, fetched);
    EXPECT_TRUE(isProxy);
    EXPECT_EQ(S_OK, called);
    EXPECT_EQ(L"C:\\schemas", path);
    EXPECT_EQ(S_OK, lockCalled);
    EXPECT_EQ(VARIANT_TRUE, locked);
    EXPECT_EQ(GetCurrentThreadId(), raw->m_callingThread);
    EXPECT_EQ(S_OK, git->RevokeInterfaceFromGlobal(cookie));
}

} // namespace
