/* Entry points of the MIDL proxy/stub code a DLL carries for its own interfaces; the DLL's
 * exports forward to them. Include once, in a C file, after defining PROXY_FILE_INFO as the
 * name of the generated ExtendedProxyFileInfo, and include the generated proxy code after it. */
#define USE_STUBLESS_PROXY
#define PROXY_DELEGATION
#include <windows.h>
#include <objbase.h>
#include <rpcproxy.h>

/* rpcrt4 exports these; the generated proxy tables name them but mingw's headers do not declare them. */
HRESULT STDMETHODCALLTYPE IUnknown_QueryInterface_Proxy(IUnknown* This, REFIID riid, void** ppvObject);
ULONG STDMETHODCALLTYPE IUnknown_AddRef_Proxy(IUnknown* This);
ULONG STDMETHODCALLTYPE IUnknown_Release_Proxy(IUnknown* This);

extern const ExtendedProxyFileInfo PROXY_FILE_INFO;

static const ProxyFileInfo* proxyFiles[] = {(const ProxyFileInfo*)&PROXY_FILE_INFO, NULL};
static CStdPSFactoryBuffer proxyFactory;

/* The proxy class id is the first interface's id, as MIDL-built proxy DLLs do it. */
static const CLSID* ProxyClassId(void) { return proxyFiles[0]->pStubVtblList[0]->header.piid; }

HRESULT STDAPICALLTYPE PrxDllGetClassObject(REFCLSID clsid, REFIID iid, void** ppv)
{
    return NdrDllGetClassObject(clsid, iid, ppv, proxyFiles, ProxyClassId(), &proxyFactory);
}

HRESULT STDAPICALLTYPE PrxDllCanUnloadNow(void) { return NdrDllCanUnloadNow(&proxyFactory); }

HRESULT PrxDllRegisterServer(HINSTANCE module) { return NdrDllRegisterProxy(module, proxyFiles, ProxyClassId()); }

HRESULT PrxDllUnregisterServer(HINSTANCE module)
{
    return NdrDllUnregisterProxy(module, proxyFiles, ProxyClassId());
}

ULONG STDMETHODCALLTYPE CStdStubBuffer_Release(IRpcStubBuffer* This)
{
    return NdrCStdStubBuffer_Release(This, (IPSFactoryBuffer*)&proxyFactory);
}

/* Stubs of interfaces derived from IDispatch delegate its methods to the system's stub. */
ULONG STDMETHODCALLTYPE CStdStubBuffer2_Release(IRpcStubBuffer* This)
{
    return NdrCStdStubBuffer2_Release(This, (IPSFactoryBuffer*)&proxyFactory);
}
