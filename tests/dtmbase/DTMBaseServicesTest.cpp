// The services of the DTM object for its own controls, as a control in the frame's apartment
// reaches them: texts, version, the DTMInfo state document, items, the data-set lock, control
// registration and the control's own close request.
#include "DTMBaseTestSupport.h"

#include "foundation/FoundationServices.h"
#include "foundation/LanguageSupportImpl.h"
#include "platform/xmlschema/MsxmlUuids.h"

namespace {

using namespace dtmbasetest;
using testdtm::Script;

// GetErrorInfo hands over the error object of the calling thread and clears it. The function
// therefore has to be called right after the failing call and on the same thread; a second call
// without a new error gives an empty text.
std::wstring ErrorDescription()
{
    CComPtr<IErrorInfo> info;
    // Having no error object is reported as S_FALSE, which FAILED would let through, so the result
    // is compared with S_OK.
    if (GetErrorInfo(0, info.put()) != S_OK || !info)
        return L"";
    BSTR description = nullptr;
    info->GetDescription(&description);
    const std::wstring text = Text(description);
    SysFreeString(description);
    return text;
}

// The attributes of the state document in their order, as "name=value" texts.
std::vector<std::wstring> Attributes(const std::wstring& xml)
{
    // The root's name comes first, so the attributes start at index 1: <DTMInfo state="Running"/>
    // gives "<DTMInfo>" and "state=Running". A text that cannot be parsed gives an empty list,
    // which fails the callers' checks on content or size.
    std::vector<std::wstring> attributes;
    CComPtr<IXMLDOMDocument2> document;
    if (FAILED(document.CoCreateInstance(CLSID_DOMDocument30, nullptr, CLSCTX_INPROC_SERVER)))
        return attributes;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    document->loadXML(B(xml), &loaded);
    CComPtr<IXMLDOMElement> root;
    // A parse error is told through loaded, as the return value of loadXML is not looked at. The
    // root is checked as well, because it is used without a further test.
    if (!loaded || FAILED(document->get_documentElement(root.put())) || !root)
        return attributes;
    BSTR name = nullptr;
    root->get_nodeName(&name);
    attributes.push_back(L"<" + Text(name) + L">");
    SysFreeString(name);
    CComPtr<IXMLDOMNamedNodeMap> map;
    root->get_attributes(map.put());
    long count = 0;
    map->get_length(&count);
    for (long i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> attribute;
        map->get_item(i, attribute.put());
        BSTR attributeName = nullptr;
        BSTR value = nullptr;
        attribute->get_nodeName(&attributeName);
        attribute->get_text(&value);
        attributes.push_back(Text(attributeName) + L"=" + Text(value));
        SysFreeString(attributeName);
        SysFreeString(value);
    }
    return attributes;
}

// A control opened here registers itself at the DTM during Init, under the invoke id it is given.
// Tests that do not want this, such as OnlyVariantTrueAsksForTheLock, create the control without
// Init and register it by hand.
class DtmServices : public DtmFixture {
public:
    CComPtr<IDTMBaseServices> Services() { return As<IDTMBaseServices>(); }

    // A control of the frame's apartment, initialised against the DTM as the frame does it.
    CComPtr<IDtmActiveXControl> OpenControl(const std::wstring& invokeId, bool lock,
                                            frame::CRecordingControl** self = nullptr)
    {
        // self receives a plain pointer to the same control, through which the tests read what it
        // recorded. They keep the returned CComPtr alive for as long as they use it.
        CComPtr<IDtmActiveXControl> control = frame::CRecordingControl::Create(testdtm::kViewProgId, lock, self);
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(S_OK, control->Init(B(invokeId), B(FunctionCall(testdtm::kViewFunction)), m_dtm, &result));
        EXPECT_EQ(VARIANT_TRUE, result);
        return control;
    }
};

TEST_F(DtmServices, TheDtmAnswersItsInterfacesAndLateBoundCalls)
{
    Create();
    CComPtr<IDispatch> dispatch;
    ASSERT_EQ(S_OK, m_dtm->QueryInterface(IID_IDispatch, dispatch.put_void()));
    // The answer has to be the IDispatch that IDtm derives from, so a late-bound caller that asks
    // the object for IDispatch reaches IDtm. The casts only bring both pointers to one type for
    // the comparison.
    EXPECT_EQ(static_cast<IUnknown*>(static_cast<IDispatch*>(m_dtm.get())), static_cast<IUnknown*>(dispatch.get()));
    const IID* interfaces[] = {&IID_IDtm, &IID_IDtm2, &IID_IDtmActiveXInformation, &IID_IDTMBaseServices,
                               &IID_IDtmInformation, &IID_IDtmInformation2, &IID_IDtmParameter, &IID_IFdtEvents,
                               &IID_IPersistStreamInit};
    for (const IID* iid : interfaces) {
        // Declared inside the loop, so the reference gained by each query is released before the
        // next one.
        CComPtr<IUnknown> found;
        EXPECT_EQ(S_OK, m_dtm->QueryInterface(*iid, found.put_void()));
    }
    UINT count = 0;
    ASSERT_EQ(S_OK, dispatch->GetTypeInfoCount(&count));
    EXPECT_EQ(1u, count);

    // A script reaches GetText through the satellite library's type information.
    CComPtr<IDTMBaseServices> services = Services();
    OLECHAR* name = const_cast<OLECHAR*>(L"GetText");
    DISPID id = DISPID_UNKNOWN;
    ASSERT_EQ(S_OK, services->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id));
    BSTR answer = nullptr;
    // Invoke takes its arguments in reverse order, so the key, the first parameter of GetText,
    // stands in args[1] and the answer in args[0].
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[0].vt = VT_BSTR | VT_BYREF;  // the [out] text, last argument first
    args[0].pbstrVal = &answer;
    args[1].vt = VT_BSTR;
    args[1].bstrVal = SysAllocString(L"LATE_BOUND_KEY");
    DISPPARAMS params = {args, nullptr, 2, 0};
    EXPECT_EQ(S_OK, services->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                                      nullptr));
    EXPECT_EQ(L"##LATE_BOUND_KEY", Text(answer));
    // The answer is freed by itself because args[0] only refers to it: clearing a VT_BYREF variant
    // does not free what it points to. The key in args[1] is owned by its variant and goes with
    // VariantClear.
    SysFreeString(answer);
    VariantClear(&args[1]);
}

TEST_F(DtmServices, GetTextFallsBackToTheMarkedKey)
{
    Create();
    // The text is entered under its key directly, so the known case does not depend on any
    // language file. The second key is not entered here and has to come back with "##" in front.
    GetLanguageSupport()->SetText(L"SERVICES_KNOWN", L"Known text");
    OutText known, unknown;
    ASSERT_EQ(S_OK, Services()->GetText(B(L"SERVICES_KNOWN"), &known));
    EXPECT_EQ(L"Known text", known.Str());
    ASSERT_EQ(S_OK, Services()->GetText(B(L"NO_SUCH_KEY"), &unknown));
    EXPECT_EQ(L"##NO_SUCH_KEY", unknown.Str());
    EXPECT_EQ(E_POINTER, Services()->GetText(B(L"KEY"), nullptr));
}

TEST_F(DtmServices, GetVersionInfoAnswersTheDeviceAndNeverLetsAFailureOut)
{
    Create();
    OutText version;
    ASSERT_EQ(S_OK, Services()->GetVersionInfo(&version));
    EXPECT_EQ(L"2.1.0", version.Str());
    EXPECT_EQ(E_POINTER, Services()->GetVersionInfo(nullptr));

    // The exhaust set stands for running out of memory, which has to keep its own code, while for
    // an ordinary failure any failing code will do. In both cases the output is null afterwards,
    // so a caller is not left with the earlier version text.
    m_device->GetScript().exhaust.insert(L"GetVersionInfo");
    EXPECT_EQ(E_OUTOFMEMORY, Services()->GetVersionInfo(&version));
    EXPECT_EQ(nullptr, version.Get());
    m_device->GetScript().exhaust.clear();
    m_device->GetScript().fail.insert(L"GetVersionInfo");
    EXPECT_TRUE(FAILED(Services()->GetVersionInfo(&version)));
    EXPECT_EQ(nullptr, version.Get());
}

TEST_F(DtmServices, DTMInfoBeforeTheDeviceTypeIsTheBareTemplateAndError528)
{
    Create();
    // This InitNew takes no device type document, unlike the one of the DTM itself, so the DTM has
    // an environment below but still no device type.
    ASSERT_EQ(S_OK, As<IPersistStreamInit>()->InitNew());
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(S_OK, m_dtm->Environment(B(L"SYS"), m_frame.ContainerInterface(), &result));
    OutText info;
    // 0x80040210 is 0x80040000 plus 528, as 0x210 is 2 * 256 + 16. The call fails and yet fills
    // its text, so a caller has to free the text after this failure too.
    EXPECT_EQ(static_cast<HRESULT>(0x80040210), Services()->GetDTMInfo(&info));
    EXPECT_EQ(L"Class is not initialized", ErrorDescription());
    EXPECT_EQ(L"<DTMInfo/>", info.Str());
    EXPECT_EQ(E_POINTER, Services()->GetDTMInfo(nullptr));
}

TEST_F(DtmServices, DTMInfoCarriesTheSevenAttributesInTheirOrder)
{
    MakeConfigured();
    VARIANT_BOOL result = VARIANT_FALSE;
    m_device->SetState(DtmState::Running, true, _bstr_t(L""));
    ASSERT_EQ(S_OK, m_dtm->Config(B(UserInformation(L"maintenance")), &result));
    ASSERT_EQ(S_OK, m_dtm->PrivateDialogEnabled(VARIANT_TRUE, &result));
    ASSERT_EQ(VARIANT_TRUE, result);
    // The expected list names the state Running, so it is set once more after the two calls,
    // whatever state they left behind.
    m_device->SetState(DtmState::Running, true, _bstr_t(L""));
    OutText info;
    ASSERT_EQ(S_OK, Services()->GetDTMInfo(&info));
    // Eight entries, the root's name and then the seven attributes. The vectors are compared as a
    // whole, so a changed order fails just like a wrong value.
    const std::vector<std::wstring> expected = {
        L"<DTMInfo>",         L"state=Running",     L"dataSetState=default",     L"tag=TEST_TAG",
        L"name=Tav II URX HART", L"userLevel=maintenance", L"isPrivateDialogEnabled=1", L"modifiedInDevice=0",
    };
    EXPECT_EQ(expected, Attributes(info.Str())) << info.Str();
    EXPECT_EQ(std::wstring::npos, info.Str().find(L"<?xml")) << info.Str();
}

TEST_F(DtmServices, DTMInfoWithoutUserInformationNamesTheObserver)
{
    Create();
    ASSERT_EQ(S_OK, As<IPersistStreamInit>()->InitNew());
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(S_OK, m_dtm->Environment(B(L"SYS"), m_frame.ContainerInterface(), &result));
    // The device type is set, but no Config follows, so the DTM has never been given a user.
    ASSERT_EQ(S_OK, m_dtm->InitNew(B(DeviceTypeDocument()), &result));
    OutText info;
    ASSERT_EQ(S_OK, Services()->GetDTMInfo(&info));
    const std::vector<std::wstring> attributes = Attributes(info.Str());
    // The size is asserted because the indexes below rely on it: with the root's name at 0, the
    // fifth attribute is entry 5 and the sixth is entry 6.
    ASSERT_EQ(8u, attributes.size()) << info.Str();
    EXPECT_EQ(L"userLevel=observer", attributes[5]);
    EXPECT_EQ(L"isPrivateDialogEnabled=0", attributes[6]);
}

TEST_F(DtmServices, ItemsGoThroughTheDeviceHooks)
{
    MakeConfigured();
    CComPtr<IDTMBaseServices> services = Services();
    VARIANT_BOOL accepted = VARIANT_FALSE;
    ASSERT_EQ(S_OK, services->SetItem(B(L"1010"), _variant_t(L"12"), &accepted));
    EXPECT_EQ(VARIANT_TRUE, accepted);
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(S_OK, services->GetItem(B(L"1010"), &value));
    ASSERT_EQ(VT_BSTR, value.vt);
    EXPECT_EQ(L"12", Text(value.bstrVal));
    // Clearing frees the text and sets the variant back to VT_EMPTY, which the next query needs:
    // an unknown item has to end as VT_EMPTY.
    VariantClear(&value);
    // An item the device does not know stays empty.
    ASSERT_EQ(S_OK, services->GetItem(B(L"9999"), &value));
    EXPECT_EQ(VT_EMPTY, value.vt);

    m_device->GetScript().refuse.insert(L"SetItem");
    accepted = VARIANT_TRUE;
    // A refusal is told through accepted alone and the call itself succeeds. This differs from a
    // failing hook, which answers a failure code.
    EXPECT_EQ(S_OK, services->SetItem(B(L"4"), _variant_t(1L), &accepted));
    EXPECT_EQ(VARIANT_FALSE, accepted);

    EXPECT_EQ(E_POINTER, services->GetItem(B(L"1010"), nullptr));
    EXPECT_EQ(E_POINTER, services->SetItem(B(L"1010"), _variant_t(1L), nullptr));
}

TEST_F(DtmServices, AFailingItemHookAnswersItsCodeAsACOMError)
{
    Script script = FunctionScript();
    script.fail = {L"GetItem", L"SetItem"};
    MakeConfigured(script);
    CComPtr<IDTMBaseServices> services = Services();
    // The device's error number goes into the low word of 0x80040000, the range COM leaves to an
    // interface for its own codes.
    const HRESULT scripted = static_cast<HRESULT>(0x80040000 | testdtm::kScriptedFailure);
    LogCapture log;

    VARIANT_BOOL accepted = VARIANT_TRUE;
    EXPECT_EQ(scripted, services->SetItem(B(L"4"), _variant_t(L"go"), &accepted));
    EXPECT_EQ(VARIANT_FALSE, accepted);
    EXPECT_EQ(L"Invalid index", ErrorDescription());

    // The variant is filled with a recognisable value and no VariantInit is needed. Finding VT_I4
    // and 123 again shows that a failed GetItem leaves the caller's variant alone.
    VARIANT value;
    value.vt = VT_I4;
    value.lVal = 123;
    EXPECT_EQ(scripted, services->GetItem(B(L"1010"), &value));
    EXPECT_EQ(VT_I4, value.vt);
    EXPECT_EQ(123, value.lVal);
    // One entry for each of the two failed calls above: a failure is logged once and not again on
    // its way out.
    EXPECT_EQ(2u, LogCapture::Count(log.Text(), "Invalid index")) << log.Text();

    // Any other kind of failure is stored the same way, under its own code.
    m_device->GetScript().fail.clear();
    m_device->GetScript().exhaust.insert(L"SetItem");
    accepted = VARIANT_TRUE;
    // Running out of memory is not answered as E_OUTOFMEMORY here, unlike in GetVersionInfo. It
    // gets the number 550, which makes 0x80040226.
    EXPECT_EQ(static_cast<HRESULT>(0x80040000 | 550), services->SetItem(B(L"4"), _variant_t(L"go"), &accepted));
    EXPECT_EQ(VARIANT_FALSE, accepted);
}

TEST_F(DtmServices, DataSetLockThroughTheServices)
{
    MakeConfigured();
    CComPtr<IDTMBaseServices> services = Services();
    VARIANT_BOOL done = VARIANT_FALSE;
    ASSERT_EQ(S_OK, services->LockDataSet(&done));
    EXPECT_EQ(VARIANT_TRUE, done);
    // The services do not only keep the lock for themselves: with no other lock held, each call is
    // passed on to the frame's container once.
    EXPECT_EQ(1u, FrameCalls(L"IFdtContainer::LockDataSet"));
    ASSERT_EQ(S_OK, services->UnlockDataSet(&done));
    EXPECT_EQ(VARIANT_TRUE, done);
    EXPECT_EQ(1u, FrameCalls(L"IFdtContainer::UnlockDataSet"));
    EXPECT_EQ(E_POINTER, services->LockDataSet(nullptr));
    EXPECT_EQ(E_POINTER, services->UnlockDataSet(nullptr));
}

TEST_F(DtmServices, ARegisteredControlHearsOfChangesInTheFramesApartment)
{
    MakeConfigured();
    frame::CRecordingControl* recording = nullptr;
    CComPtr<IDtmActiveXControl> control = OpenControl(L"{c-1}", true, &recording);
    EXPECT_EQ(VARIANT_TRUE, recording->RegistrationAccepted());
    EXPECT_EQ(1u, FrameCalls(L"IFdtContainer::LockDataSet"));

    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(S_OK, m_dtm->PrivateDialogEnabled(VARIANT_TRUE, &result));
    // The change is delivered through the message loop and not within the call that caused it, so
    // the test has to pump messages until the update arrives, for 30 seconds at most.
    ASSERT_TRUE(m_frame.PumpUntil(30000, [&] { return !recording->Updates().empty(); }));
    const frame::ControlUpdate update = recording->Updates().front();
    EXPECT_EQ(1, update.code);
    EXPECT_NE(std::wstring::npos, update.text.find(L"isPrivateDialogEnabled")) << update.text;
    // The control was created on this thread, so it has to be called on it as well and not on a
    // worker thread of the DTM.
    EXPECT_EQ(GetCurrentThreadId(), update.thread);

    // The lock taken at registration is given back at unregistration.
    ASSERT_EQ(S_OK, control->PrepareToRelease(&result));
    EXPECT_EQ(1u, FrameCalls(L"IFdtContainer::UnlockDataSet"));
}

TEST_F(DtmServices, OnlyVariantTrueAsksForTheLock)
{
    MakeConfigured();
    CComPtr<IDtmActiveXControl> control = frame::CRecordingControl::Create(testdtm::kViewProgId, false);
    VARIANT_BOOL result = VARIANT_FALSE;
    // VARIANT_TRUE is -1, so the 1 passed here is nonzero without being VARIANT_TRUE. The control
    // is registered, but the frame sees no lock. Unregistering has to read the value the same way,
    // or it would give back a lock that was never taken.
    ASSERT_EQ(S_OK, Services()->RegisterActiveXControl(B(testdtm::kViewProgId), B(L"{c-2}"), control, 1, &result));
    EXPECT_EQ(VARIANT_TRUE, result);
    EXPECT_EQ(0u, FrameCalls(L"IFdtContainer::LockDataSet"));
    ASSERT_EQ(S_OK, Services()->UnregisterActiveXControl(B(L"{c-2}"), 1, &result));
    EXPECT_EQ(VARIANT_TRUE, result);
    EXPECT_EQ(0u, FrameCalls(L"IFdtContainer::UnlockDataSet"));
    EXPECT_EQ(E_POINTER, Services()->RegisterActiveXControl(B(testdtm::kViewProgId), B(L"{c-2}"), control,
                                                            VARIANT_FALSE, nullptr));
    EXPECT_EQ(E_POINTER, Services()->UnregisterActiveXControl(B(L"{c-2}"), VARIANT_FALSE, nullptr));
}

TEST_F(DtmServices, RegistrationStaysWhenTheFrameHoldsTheDataSet)
{
    MakeConfigured();
    ASSERT_EQ(S_OK, As<IFdtEvents>()->OnLockDataSet(B(L"SYS"), B(L"Ann")));
    frame::CRecordingControl* recording = nullptr;
    CComPtr<IDtmActiveXControl> control = OpenControl(L"{c-3}", true, &recording);
    EXPECT_EQ(VARIANT_FALSE, recording->RegistrationAccepted());
    // Registered all the same: the DTM may not be deleted under it.
    VARIANT_BOOL result = VARIANT_TRUE;
    // The registration is kept although its lock was refused, and a registered control blocks the
    // deletion. Only after the control is released below does PrepareToDelete agree.
    ASSERT_EQ(S_OK, m_dtm->PrepareToDelete(&result));
    EXPECT_EQ(VARIANT_FALSE, result);
    ASSERT_EQ(S_OK, control->PrepareToRelease(&result));
    // While the frame holds the data set, the DTM turns the lock down by itself without asking the
    // container, so there is nothing to give back either.
    EXPECT_EQ(0u, FrameCalls(L"IFdtContainer::LockDataSet"));
    EXPECT_EQ(0u, FrameCalls(L"IFdtContainer::UnlockDataSet"));
    ASSERT_EQ(S_OK, m_dtm->PrepareToDelete(&result));
    EXPECT_EQ(VARIANT_TRUE, result);
}

TEST_F(DtmServices, TwoLockingControlsHoldNestedLocks)
{
    MakeConfigured();
    frame::CRecordingControl* first = nullptr;
    frame::CRecordingControl* second = nullptr;
    CComPtr<IDtmActiveXControl> one = OpenControl(L"{c-4}", true, &first);
    CComPtr<IDtmActiveXControl> two = OpenControl(L"{c-5}", true, &second);
    EXPECT_EQ(VARIANT_TRUE, first->RegistrationAccepted());
    EXPECT_EQ(VARIANT_TRUE, second->RegistrationAccepted());
    // The DTM counts the locks and the frame sees only the outer pair. The count goes 1, 2, 1, 0:
    // the frame is asked to lock at the first 1 and to unlock at the 0, so the first control's
    // release stays unseen.
    EXPECT_EQ(1u, FrameCalls(L"IFdtContainer::LockDataSet"));
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(S_OK, one->PrepareToRelease(&result));
    EXPECT_EQ(0u, FrameCalls(L"IFdtContainer::UnlockDataSet"));
    ASSERT_EQ(S_OK, two->PrepareToRelease(&result));
    EXPECT_EQ(1u, FrameCalls(L"IFdtContainer::UnlockDataSet"));
    // The data set was changed by InitNew: the last unlock offers it for saving.
    EXPECT_EQ(1u, FrameCalls(L"IFdtContainer::SaveRequest"));
}

TEST_F(DtmServices, CloseRequestReachesTheFrameFromTheInvokeDecoupler)
{
    MakeConfigured();
    CComPtr<IDtmActiveXControl> control = OpenControl(L"{c-6}", false);
    EXPECT_EQ(S_OK, Services()->CloseRequest(B(L"{c-6}")));
    // CloseRequest answers before the frame has been told, so the call can be checked only after
    // pumping messages.
    ASSERT_TRUE(PumpUntilFrameCall(L"IFdtActiveX::CloseActiveXControlRequest"));
    const auto closes = m_frame.Container().Log().CallsOf(L"IFdtActiveX::CloseActiveXControlRequest");
    ASSERT_EQ(1u, closes.size());
    EXPECT_EQ(L"{c-6}", closes[0].args[0]);

    // An id that no control has goes to the frame all the same; the answer is S_OK.
    EXPECT_EQ(S_OK, Services()->CloseRequest(B(L"{nobody}")));
    // The 2 is the total since the start of the test, because the log still holds the first
    // request.
    ASSERT_TRUE(PumpUntilFrameCall(L"IFdtActiveX::CloseActiveXControlRequest", 2));
}

} // namespace
