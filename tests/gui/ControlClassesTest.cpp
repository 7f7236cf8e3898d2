// The four controls of the user-interface library are creatable by their ProgIDs.
#include <gtest/gtest.h>

#include "Tav2UrxBasicDTMGUI.h"
#include "TestSupport.h"
#include "platform/com/ComPtr.h"

namespace {

TEST(ControlClasses, EachIsCreatableByProgIdWithItsOwnDualInterface)
{
    testsupport::ComApartment com;
    struct Row {
        const wchar_t* progId;
        const CLSID* clsid;
        const IID* iid;
    };
    const Row rows[] = {
        {L"Tav2UrxBasicDTMGUI.Tav2UrxDTMGUIView", &CLSID_Tav2UrxDTMGUIView, &IID_ITavIIUrxDTMGUIView},
        {L"Tav2UrxBasicDTMGUI.Offline", &CLSID_Offline, &IID_IOffline},
        {L"Tav2UrxBasicDTMGUI.Trend", &CLSID_Trend, &IID_ITrend},
        {L"Tav2UrxBasicDTMGUI.TAdress", &CLSID_TAdress, &IID_ITAdress},
    };
    for (const Row& row : rows) {
        for (const std::wstring& progId : {std::wstring(row.progId), std::wstring(row.progId) + L".1"}) {
            CLSID clsid = {};
            ASSERT_EQ(S_OK, CLSIDFromProgID(progId.c_str(), &clsid)) << progId;
            EXPECT_TRUE(IsEqualCLSID(clsid, *row.clsid)) << progId;
        }
        CComPtr<IUnknown> control;
        ASSERT_EQ(S_OK, control.CoCreateInstance(*row.clsid, nullptr, CLSCTX_INPROC_SERVER)) << row.progId;
        CComPtr<IUnknown> own;
        EXPECT_EQ(S_OK, control->QueryInterface(*row.iid, own.put_void())) << row.progId;
        CComPtr<IDispatch> dispatch;
        ASSERT_EQ(S_OK, control.QueryInterface(dispatch.put())) << row.progId;
        UINT count = 0;
        EXPECT_EQ(S_OK, dispatch->GetTypeInfoCount(&count));
        EXPECT_EQ(1u, count);
    }
}

} // namespace
