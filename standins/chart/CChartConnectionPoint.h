#pragma once
// The chart's one connection point, for RangeChanged. It lives inside the chart object and
// counts its references there, so a sink's reference keeps the chart alive.
#include <windows.h>
#include <ocidl.h>

#include <utility>
#include <vector>

#include "platform/com/ComPtr.h"

class CChartConnectionPoint : public IConnectionPoint {
public:
    CChartConnectionPoint(IConnectionPointContainer* owner, const IID& iid) : m_owner(owner), m_iid(iid) {}
    CChartConnectionPoint(const CChartConnectionPoint&) = delete;
    CChartConnectionPoint& operator=(const CChartConnectionPoint&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return m_owner->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_owner->Release(); }
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) override;

    // Calls id with the arguments (last first, as DISPPARAMS holds them) on every sink.
    void Fire(DISPID id, std::vector<VARIANT>& args);

private:
    IConnectionPointContainer* m_owner;
    const IID& m_iid;
    std::vector<std::pair<DWORD, CComPtr<IDispatch>>> m_sinks;
    DWORD m_nextCookie = 1;
};
