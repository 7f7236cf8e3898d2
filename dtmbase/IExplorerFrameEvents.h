#pragma once
// The interface of an outside explorer frame, asked of the frame's IFdtContainer. The DTM calls
// its first, third and fourth methods, each with two texts; the second is the frame side's.
#include <windows.h>
#include <oaidl.h>

MIDL_INTERFACE("7338BDFB-AF8D-484B-B2C3-8635D281C1CD")
IExplorerFrameEvents : public IDispatch {
public:
    virtual HRESULT STDMETHODCALLTYPE OnExplorerEvent1(BSTR text1, BSTR text2) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnExplorerEventReserved(BSTR text1, BSTR text2) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnExplorerEvent3(BSTR text1, BSTR text2) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnExplorerEvent2(BSTR text1, BSTR text2) = 0;
};
__CRT_UUID_DECL(IExplorerFrameEvents, 0x7338bdfb, 0xaf8d, 0x484b, 0xb2, 0xc3, 0x86, 0x35, 0xd2, 0x81, 0xc1, 0xcd)
