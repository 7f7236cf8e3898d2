// The DTM's COM class as a frame activates and queries it.
#include <gtest/gtest.h>

#include <comdef.h>

#include "Fdt100.h"
#include "Tav2UrxBasicDTM.h"
#include "TestSupport.h"
#include "YorlanSatellite01.h"
#include "platform/com/ComPtr.h"

namespace {

// Activates the DTM's COM class through its ProgID and checks what a frame relies on: the class
// behind the ProgIDs, the interfaces it answers, COM identity, and late binding. SetUp makes a
// fresh instance for each test and holds it as a plain IUnknown, so a test reaches any other
// interface through QueryInterface. A failed assertion in SetUp keeps the test body from running,
// which is why the bodies use m_dtm without a null check.
class DTMCoreClass : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, m_com.Result());
        CLSID clsid = {};
        ASSERT_EQ(S_OK, CLSIDFromProgID(L"Tav2UrxBasicDTM.DTMCore", &clsid));
        // Ties the registered ProgID to the CLSID compiled into the tests; without it they could
        // run against another class registered under that name.
        ASSERT_TRUE(IsEqualCLSID(clsid, CLSID_DTMCore));
        ASSERT_EQ(S_OK, m_dtm.CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER));
    }

    // Declared before m_dtm because members are destroyed in reverse order: the interface pointer
    // is released while the apartment object still exists.
    testsupport::ComApartment m_com;
    CComPtr<IUnknown> m_dtm;
};

TEST_F(DTMCoreClass, VersionedProgIdNamesTheSameClass)
{
    CLSID clsid = {};
    ASSERT_EQ(S_OK, CLSIDFromProgID(L"Tav2UrxBasicDTM.DTMCore.1", &clsid));
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_DTMCore));
}

TEST_F(DTMCoreClass, AnswersEveryInterfaceOfItsMap)
{
    const IID* interfaces[] = {
        &IID_IDTMCore, &IID_IDispatch, &IID_IDtm, &IID_IDtmActiveXInformation, &IID_IDTMBaseServices,
        &IID_IDtmInformation, &IID_IDtmParameter, &IID_IFdtEvents, &IID_IPersistStreamInit, &IID_IDtm2,
        &IID_IDtmInformation2, &IID_IDtmOnlineParameter, &IID_IFdtCommunicationEvents,
    };
    for (const IID* iid : interfaces) {
        CComPtr<IUnknown> p;
        // Expectations rather than assertions, so one missing interface does not hide the state of
        // those after it in the list.
        EXPECT_EQ(S_OK, m_dtm->QueryInterface(*iid, p.put_void()));
        EXPECT_TRUE(p);
    }
    CComPtr<IUnknown> none;
    // The negative case: a QueryInterface that answered every IID would pass the loop above but
    // fail here.
    EXPECT_EQ(E_NOINTERFACE, m_dtm->QueryInterface(IID_IFdtContainer, none.put_void()));
    EXPECT_FALSE(none);
}

TEST_F(DTMCoreClass, IdentityIsStableAcrossInterfaces)
{
    CComPtr<IDtm> dtm;
    ASSERT_EQ(S_OK, m_dtm.QueryInterface(dtm.put()));
    CComPtr<IUnknown> viaDtm;
    ASSERT_EQ(S_OK, dtm->QueryInterface(IID_IUnknown, viaDtm.put_void()));
    // COM guarantees equal pointers only for IUnknown, so identity is compared on that interface
    // and not on IDtm.
    EXPECT_EQ(m_dtm.get(), viaDtm.get());
}

TEST_F(DTMCoreClass, DispatchIsTheDtmDualInterface)
{
    CComPtr<IDispatch> dispatch;
    CComPtr<IDtm> dtm;
    ASSERT_EQ(S_OK, m_dtm.QueryInterface(dispatch.put()));
    ASSERT_EQ(S_OK, m_dtm.QueryInterface(dtm.put()));
    // Several interfaces of the object derive from IDispatch, and only one can answer for
    // IID_IDispatch. Equal raw addresses show that it is IDtm, which decides the names a
    // late-bound caller can use.
    EXPECT_EQ(static_cast<void*>(dispatch.get()), static_cast<void*>(dtm.get()));

    UINT count = 0;
    EXPECT_EQ(S_OK, dispatch->GetTypeInfoCount(&count));
    EXPECT_EQ(1u, count);
    EXPECT_EQ(E_POINTER, dispatch->GetTypeInfoCount(nullptr));

    // The names resolve to the FDT dispids, so the type information is the FDT library's IDtm.
    const wchar_t* names[] = {L"Environment", L"InitNew", L"Config", L"SetCommunication", L"PrepareToRelease",
                              L"PrepareToReleaseCommunication", L"ReleaseCommunication", L"PrepareToDelete",
                              L"SetLanguage", L"GetFunctions", L"InvokeFunctionRequest", L"PrivateDialogEnabled"};
    // The array is in dispid order, offset by one: dispid 1 is names[0], Environment, and dispid
    // 12 is names[11], PrivateDialogEnabled.
    for (DISPID expected = 1; expected <= 12; ++expected) {
        LPOLESTR name = const_cast<LPOLESTR>(names[expected - 1]);
        DISPID id = 0;
        EXPECT_EQ(S_OK, dispatch->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id)) << names[expected - 1];
        EXPECT_EQ(expected, id) << names[expected - 1];
    }
}

TEST_F(DTMCoreClass, LateBoundCallReachesTheDtmMethod)
{
    CComPtr<IDispatch> dispatch;
    CComPtr<IDtm> dtm;
    ASSERT_EQ(S_OK, m_dtm.QueryInterface(dispatch.put()));
    ASSERT_EQ(S_OK, m_dtm.QueryInterface(dtm.put()));
    VARIANT_BOOL direct = VARIANT_TRUE;
    // The early-bound answer is the reference for the late-bound one. Both calls go to the same
    // instance, so the comparison needs the first call to leave the second's answer unchanged.
    const HRESULT directHr = dtm->PrepareToDelete(&direct);

    LPOLESTR name = const_cast<LPOLESTR>(L"PrepareToDelete");
    DISPID id = 0;
    ASSERT_EQ(S_OK, dispatch->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id));
    // No arguments are passed: the method's VARIANT_BOOL is its return value and arrives in
    // Invoke's result.
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    _variant_t result;
    EXCEPINFO exception = {};
    const HRESULT hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &result,
                                        &exception, nullptr);
    // The method's own answer comes back: its result, or its failure as the exception's code.
    if (SUCCEEDED(directHr)) {
        EXPECT_EQ(S_OK, hr);
        EXPECT_EQ(VT_BOOL, V_VT(&result));
        EXPECT_EQ(direct, V_BOOL(&result));
    } else {
        EXPECT_EQ(DISP_E_EXCEPTION, hr);
        EXPECT_EQ(directHr, exception.scode);
    }
    // The caller of Invoke owns these strings. They stay null when no exception was filled in, and
    // SysFreeString accepts null.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
}

TEST_F(DTMCoreClass, CancelActionCancelsNothing)
{
    CComPtr<IDtmOnlineParameter> online;
    ASSERT_EQ(S_OK, m_dtm.QueryInterface(online.put()));
    for (const wchar_t* invokeId : {L"", L"{00000000-0000-0000-0000-000000000001}", L"anything"}) {
        // Preset to the opposite value, so VARIANT_FALSE afterwards proves that the call wrote it.
        VARIANT_BOOL result = VARIANT_TRUE;
        _bstr_t id(invokeId);
        EXPECT_EQ(S_OK, online->CancelAction(id, &result));
        EXPECT_EQ(VARIANT_FALSE, result);
    }
    EXPECT_EQ(E_POINTER, online->CancelAction(_bstr_t(L"x"), nullptr));

    // Late bound through the online interface's own type information (FDT library 1.4).
    CComPtr<IDispatch> dispatch;
    ASSERT_EQ(S_OK, online.QueryInterface(dispatch.put()));
    LPOLESTR name = const_cast<LPOLESTR>(L"CancelAction");
    DISPID id = 0;
    // Asked of the online interface itself, because dispids are per interface: 1 is CancelAction
    // here but Environment on IDtm, which answers for IDispatch.
    ASSERT_EQ(S_OK, online->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id));
    EXPECT_EQ(1, id);
    _variant_t argument(L"{00000000-0000-0000-0000-000000000002}");
    DISPPARAMS params = {&argument, nullptr, 1, 0};
    _variant_t result;
    ASSERT_EQ(S_OK, online->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr,
                                   nullptr));
    EXPECT_EQ(VT_BOOL, V_VT(&result));
    EXPECT_EQ(VARIANT_FALSE, V_BOOL(&result));
}

TEST_F(DTMCoreClass, CommunicationEventsAreNotImplementedHere)
{
    CComPtr<IFdtCommunicationEvents> events;
    // The query must succeed even though each method then answers E_NOTIMPL.
    ASSERT_EQ(S_OK, m_dtm.QueryInterface(events.put()));
    _bstr_t id(L"{00000000-0000-0000-0000-000000000003}"), response(L"<FDT/>");
    EXPECT_EQ(E_NOTIMPL, events->OnAbort(id));
    EXPECT_EQ(E_NOTIMPL, events->OnConnectResponse(id, response));
    EXPECT_EQ(E_NOTIMPL, events->OnDisconnectResponse(id, response));
    EXPECT_EQ(E_NOTIMPL, events->OnTransactionResponse(id, response));
}

} // namespace
