#pragma once
// Stand-in of the outside channel dictionary: channels of a DTM by id, in the order added, found
// by id text or by 1-based position.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "YorlanSatellite01.h"
#include "platform/com/ComCoClass.h"
#include "platform/com/ComPtr.h"
#include "platform/com/DispatchImpl.h"

class CChannelDictionary
    : public CComObjectRootEx<CComSingleThreadModel>,
      public CComCoClass<CChannelDictionary, &CLSID_ChannelDictionary>,
      public IDispatchImpl<IChannelDictionary, &IID_IChannelDictionary, &LIBID_YORLANSATELLITE_01Lib, 1, 0>,
      public IDispatchImpl<IChannelDictionaryAdmin, &IID_IChannelDictionaryAdmin, &LIBID_YORLANSATELLITE_01Lib, 1, 0> {
public:
    DECLARE_REGISTRY_RESOURCEID(102)

    BEGIN_COM_MAP(CChannelDictionary)
        COM_INTERFACE_ENTRY(IChannelDictionary)
        COM_INTERFACE_ENTRY2(IDispatch, IChannelDictionary)
        COM_INTERFACE_ENTRY(IChannelDictionaryAdmin)
    END_COM_MAP()

    // IChannelDictionary
    HRESULT STDMETHODCALLTYPE Item(VARIANT key, IFdtChannel** channel) override;
    HRESULT STDMETHODCALLTYPE Count(LONG* count) override;

    // IChannelDictionaryAdmin: adding an id again replaces its channel in place.
    HRESULT STDMETHODCALLTYPE Add(BSTR channelId, IFdtChannel* channel) override;
    HRESULT STDMETHODCALLTYPE Reset() override;

private:
    std::vector<std::pair<std::wstring, CComPtr<IFdtChannel>>> m_channels;
};
