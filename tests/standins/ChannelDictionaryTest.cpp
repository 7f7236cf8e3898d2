// The channel-dictionary stand-in, as the DTM base reaches it through COM.
#include <gtest/gtest.h>

#include <comdef.h>

#include "TestSupport.h"
#include "YorlanSatellite01.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"

namespace {

// A channel that only tells its path.
class CPathChannel : public CComObjectRootEx<CComSingleThreadModel>, public IFdtChannel {
public:
    BEGIN_COM_MAP(CPathChannel)
        COM_INTERFACE_ENTRY(IFdtChannel)
    END_COM_MAP()

    static CComPtr<IFdtChannel> Make(const wchar_t* path)
    {
        CComObject<CPathChannel>* channel = nullptr;
        CComObject<CPathChannel>::CreateInstance(&channel);
        channel->m_path = path;
        return CComPtr<IFdtChannel>(channel);
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetChannelPath(BSTR* path) override
    {
        *path = SysAllocString(m_path.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetChannelParameters(BSTR, BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetChannelParameters(BSTR, BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }

    std::wstring m_path;
};

std::wstring PathOf(IFdtChannel* channel)
{
    BSTR path = nullptr;
    if (!channel || FAILED(channel->GetChannelPath(&path)))
        return L"<none>";
    std::wstring result = path;
    SysFreeString(path);
    return result;
}

TEST(ChannelDictionary, FindsChannelsByIdAndByPositionInTheOrderAdded)
{
    testsupport::ComApartment com;
    CComPtr<IChannelDictionary> dictionary;
    ASSERT_EQ(S_OK, dictionary.CoCreateInstance(CLSID_ChannelDictionary, nullptr, CLSCTX_ALL));
    CComPtr<IChannelDictionaryAdmin> admin;
    ASSERT_EQ(S_OK, dictionary.QueryInterface(admin.put()));

    EXPECT_EQ(S_OK, admin->Add(_bstr_t(L"CH1"), CPathChannel::Make(L"DTM/CH1")));
    EXPECT_EQ(S_OK, admin->Add(_bstr_t(L"CH2"), CPathChannel::Make(L"DTM/CH2")));
    EXPECT_EQ(S_OK, admin->Add(_bstr_t(L"CH1"), CPathChannel::Make(L"DTM/CH1b")));  // replaces in place
    LONG count = 0;
    EXPECT_EQ(S_OK, dictionary->Count(&count));
    EXPECT_EQ(2, count);

    CComPtr<IFdtChannel> channel;
    EXPECT_EQ(S_OK, dictionary->Item(_variant_t(L"CH2"), channel.put()));
    EXPECT_EQ(L"DTM/CH2", PathOf(channel));
    EXPECT_EQ(S_OK, dictionary->Item(_variant_t(1L), channel.put()));
    EXPECT_EQ(L"DTM/CH1b", PathOf(channel));
    EXPECT_EQ(S_OK, dictionary->Item(_variant_t(static_cast<short>(2)), channel.put()));
    EXPECT_EQ(L"DTM/CH2", PathOf(channel));

    const _variant_t missing[] = {_variant_t(L"CH9"), _variant_t(0L), _variant_t(3L)};
    for (const auto& key : missing) {
        EXPECT_TRUE(FAILED(dictionary->Item(key, channel.put())));
        EXPECT_FALSE(channel);
    }
    EXPECT_EQ(E_POINTER, dictionary->Item(_variant_t(1L), nullptr));

    EXPECT_EQ(S_OK, admin->Reset());
    EXPECT_EQ(S_OK, dictionary->Count(&count));
    EXPECT_EQ(0, count);
}

TEST(ChannelDictionary, LateBoundCountThroughTheSatelliteLibrary)
{
    testsupport::ComApartment com;
    CComPtr<IDispatch> dictionary;
    ASSERT_EQ(S_OK, dictionary.CoCreateInstance(CLSID_ChannelDictionary, nullptr, CLSCTX_ALL));
    LPOLESTR name = const_cast<LPOLESTR>(L"Count");
    DISPID id = 0;
    ASSERT_EQ(S_OK, dictionary->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id));
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    _variant_t result;
    ASSERT_EQ(S_OK, dictionary->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &result, nullptr,
                                       nullptr));
    EXPECT_EQ(0L, static_cast<long>(result));
}

} // namespace
