#pragma once
#include <windows.h>
#include <unknwn.h>

// The class object of one creatable class: creates through the class's creator function.
class CComClassFactory : public IClassFactory {
public:
    typedef HRESULT (*CreateFunction)(void* outer, REFIID iid, void** ppv);

    explicit CComClassFactory(CreateFunction create);
    virtual ~CComClassFactory();
    CComClassFactory(const CComClassFactory&) = delete;
    CComClassFactory& operator=(const CComClassFactory&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    LONG m_ref = 1;
    CreateFunction m_create;
};
