#include "TestFrame.h"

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

} // namespace frame
