#pragma once
// The frame side of the FDT conversation, as a real frame runs it: an STA with a message loop
// that creates the DTM by ProgID and calls it.
#include <windows.h>
#include <objbase.h>
#include <string>

#include "Fdt100.h"
#include "FrameContainer.h"
#include "platform/com/ComPtr.h"

namespace frame {

constexpr const wchar_t* kDtmProgId = L"Tav2UrxBasicDTM.DTMCore";

class CTestFrame {
public:
    CTestFrame();
    ~CTestFrame();
    CTestFrame(const CTestFrame&) = delete;
    CTestFrame& operator=(const CTestFrame&) = delete;

    // Creates the DTM by its ProgID on the calling (STA) thread.
    HRESULT CreateDtm(const wchar_t* progId = kDtmProgId);
    IDtm* Dtm() const { return m_dtm.get(); }
    void ReleaseDtm() { m_dtm.Release(); }

    // The frame's container object that DTMs are given in Environment.
    CFrameContainer& Container() { return *m_container; }
    IFdtContainer* ContainerInterface() { return m_container; }

    // Dispatches the thread's messages until the time is up or done() answers true.
    template <class Done>
    bool PumpUntil(DWORD timeoutMs, Done done)
    {
        const DWORD start = GetTickCount();
        while (!done()) {
            if (GetTickCount() - start >= timeoutMs)
                return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            PumpPending();
        }
        return true;
    }
    static void PumpPending();

private:
    CComObject<CFrameContainer>* m_container = nullptr;
    CComPtr<IDtm> m_dtm;
};

} // namespace frame
