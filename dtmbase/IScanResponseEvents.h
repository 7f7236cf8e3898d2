#pragma once
// A frame interface that some frames offer beside IFdtContainer: it receives scan responses that
// are not topology-scan documents. Its identity is the frame side's; this is the one we expect.
#include <windows.h>
#include <oaidl.h>

MIDL_INTERFACE("1D38909A-2E46-4546-B262-C42698182947")
IScanResponseEvents : public IDispatch {
public:
    virtual HRESULT STDMETHODCALLTYPE OnScanResponse(BSTR invokeId, BSTR response) = 0;
};
__CRT_UUID_DECL(IScanResponseEvents, 0x1d38909a, 0x2e46, 0x4546, 0xb2, 0x62, 0xc4, 0x26, 0x98, 0x18, 0x29, 0x47)
