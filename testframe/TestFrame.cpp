#include "TestFrame.h"

#include <cstdio>

#include "FrameRegistration.h"

namespace frame {

CTestFrame::CTestFrame()
{
    if (SUCCEEDED(CComObject<CFrameContainer>::CreateInstance(&m_container))) {
        m_container->AddRef();
        m_container->Answers().schemaPath = BuildRoot() + L"\\schemas";
    }
}

CTestFrame::~CTestFrame()
{
    m_dtm.Release();
    if (m_container) {
        m_container->RemoveDtms();
        m_container->Release();
    }
}

HRESULT CTestFrame::CreateDtm(const wchar_t* progId)
{
    CLSID clsid = {};
    HRESULT hr = CLSIDFromProgID(progId, &clsid);
    if (FAILED(hr))
        return hr;
    return m_dtm.CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER);
}

void CTestFrame::PumpPending()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

int RunMainJob()
{
    CTestFrame frameApp;
    const HRESULT hr = frameApp.CreateDtm();
    if (FAILED(hr)) {
        std::fprintf(stderr, "The DTM could not be created (0x%08lX); run \"FdtTestFrame register\" first.\n",
                     static_cast<unsigned long>(hr));
        return 1;
    }
    std::printf("DTM created: %ls\n", kDtmProgId);
    frameApp.ReleaseDtm();
    return 0;
}

} // namespace frame
