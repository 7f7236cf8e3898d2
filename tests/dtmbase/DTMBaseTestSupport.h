/*
 * Supplies the XML documents a frame passes to a DTM and a fixture that creates a test DTM and
 * walks it to the configured state. A test derives from DtmFixture, calls MakeConfigured, then
 * talks to the object through m_dtm or, for its other interfaces, through As. m_dtm holds the
 * reference while m_device is a plain pointer to the same device, so State is usable only as long
 * as the object lives. Work finishes in the message loop, which is why the fixture pumps around
 * each release and waits for frame calls by counting them.
 */
#pragma once
// Shared by the tests of the DTM base's FDT bodies: the frame's documents, a test frame whose
// container the DTM is given, and a DTM brought to a state the way a frame brings it there.
#include <gtest/gtest.h>

#include <comdef.h>

#include <string>

#include "tests/support/LogCapture.h"
#include "tests/support/OutText.h"
#include "RecordingControl.h"
#include "TestDtm.h"
#include "TestFrame.h"
#include "TestSupport.h"
#include "dtmbase/DTMStateMachine.h"

namespace dtmbasetest {

using testsupport::LogCapture;
using testsupport::OutText;
using testsupport::Text;

// Written into the device type document as its bus category and also passed on its own as a
// protocol argument, so both places must use the same text.
constexpr const wchar_t* kHartProtocol = L"036D1498-387B-11D4-86E1-00E0987270B9";

// A frame's DtmDeviceType document for a device of that name, speaking HART.
inline std::wstring DeviceTypeDocument(const std::wstring& name = testdtm::kDeviceName)
{
    // The name goes into a quoted attribute unescaped, so it must not contain an apostrophe, an
    // ampersand or a less-than sign.
    return L"<?xml version='1.0'?><FDT xmlns='x-schema:DTMDeviceTypeSchema.xml' "
           L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:DtmDeviceType>"
           L"<fdt:VersionInformation name='" +
           name +
           L"' vendor='Test' version='1.0' date='2024-01-01'/>"
           L"<fdt:BusCategories><fdt:BusCategory busCategory='" +
           kHartProtocol +
           L"'><fdt:CommunicationTypeEntry communicationType='supported'/></fdt:BusCategory>"
           L"</fdt:BusCategories></fdt:DtmDeviceType></FDT>";
}

inline std::wstring UserInformation(const std::wstring& level)
{
    // The user is fixed and only the level varies: MakeConfigured passes planningEngineer, the
    // Config case of the state table passes operator.
    return L"<?xml version='1.0'?><FDT xmlns='x-schema:FDTUserInformationSchema.xml'><UserInformation "
           L"userName='Ann' userLevel='" +
           level + L"'/></FDT>";
}

inline std::wstring FunctionCall(long id)
{
    // FunctionCall(7) yields a document whose func:functionId is '7'.
    return L"<FDT xmlns='x-schema:DTMFunctionCallSchema.xml' xmlns:func='x-schema:DTMFunctionsSchema.xml'>"
           L"<FDTFunctionCall func:functionId='" +
           std::to_wstring(id) + L"'/></FDT>";
}

inline std::wstring OperationPhaseDocument(const wchar_t* phase = L"engineering")
{
    return std::wstring(L"<FDT xmlns='x-schema:FDTOperationPhaseSchema.xml' operationPhase='") + phase + L"'/>";
}

inline std::wstring FunctionsFile() { return testsupport::TestDataPath(L"..\\..\\device\\Functions.xml"); }

// A script whose device has functions to offer.
inline testdtm::Script FunctionScript()
{
    testdtm::Script script;
    script.functionsFile = FunctionsFile();
    script.identification = L"<FDT><Identification/></FDT>";
    script.informationTemplate = L"<FDT xmlns='x-schema:DTMInformationSchema.xml'/>";
    script.versionInfo = L"2.1.0";
    return script;
}

// The temporary lives until the end of the full statement, so it can be passed straight into a
// call, but its pointer must not be kept beyond that.
inline _bstr_t B(const std::wstring& text) { return _bstr_t(text.c_str()); }

class DtmFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running without COM.
        ASSERT_EQ(S_OK, m_com.Result());
        // Before any DTM configures it, so that this file's log is the one written.
        LogCapture::Path();
    }
    void TearDown() override
    {
        // The first pump delivers waiting messages while the DTM still exists, the second those
        // that its release leaves behind.
        frame::CTestFrame::PumpPending();
        m_dtm.Release();
        frame::CTestFrame::PumpPending();
    }

    void Create(const testdtm::Script& script = FunctionScript())
    {
        // Lets go of an earlier DTM and drains its messages first, so a fixture can create several
        // in turn.
        m_dtm.Release();
        frame::CTestFrame::PumpPending();
        ASSERT_EQ(S_OK, testdtm::CreateTestDtmObject(script, m_dtm.put(), &m_device));
    }

    template <class I>
    CComPtr<I> As()
    {
        // Each call takes a fresh reference, which a temporary result drops at the end of the
        // statement. None lingers to keep the object alive after m_dtm is released.
        CComPtr<I> wanted;
        wanted.QueryFrom(m_dtm);
        return wanted;
    }

    // By reference: the result is read after the call, whatever the order of evaluation.
    VARIANT_BOOL Call(HRESULT hr, const VARIANT_BOOL& result)
    {
        // A non-fatal check, because the fatal ASSERT macros can't be used in a function that
        // returns a value.
        EXPECT_EQ(S_OK, hr);
        return result;
    }

    // InitNew, Environment, InitNew with the device type, Config as a planning engineer.
    void MakeConfigured(const testdtm::Script& script = FunctionScript())
    {
        Create(script);
        ASSERT_EQ(S_OK, As<IPersistStreamInit>()->InitNew());
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(S_OK, m_dtm->Environment(B(L"SYS"), m_frame.ContainerInterface(), &result));
        // A refused method may still return S_OK, so each step checks the flag as well as the
        // HRESULT.
        ASSERT_EQ(VARIANT_TRUE, result);
        ASSERT_EQ(S_OK, m_dtm->InitNew(B(DeviceTypeDocument()), &result));
        ASSERT_EQ(VARIANT_TRUE, result);
        ASSERT_EQ(S_OK, m_dtm->Config(B(UserInformation(L"planningEngineer")), &result));
        ASSERT_EQ(VARIANT_TRUE, result);
    }

    unsigned long State() { return m_device->GetState(); }
    size_t FrameCalls(const wchar_t* method) { return m_frame.Container().Log().CountOf(method); }
    bool PumpUntilFrameCall(const wchar_t* method, size_t count = 1)
    {
        // The count is a total over the frame's whole log, not the calls since this wait began.
        return m_frame.PumpUntil(30000, [&] { return FrameCalls(method) >= count; });
    }

    // Declared first, so COM is initialised before the frame and the DTM pointer and is shut down
    // after both are destroyed.
    testsupport::ComApartment m_com;
    frame::CTestFrame m_frame;
    CComPtr<IDtm> m_dtm;
    testdtm::CTestDevice* m_device = nullptr;
};

// The frame's communication channel: only its identity matters to the DTM base.
class FrameChannel : public CComObjectRootEx<CComMultiThreadModel>,
                     public IDispatchImpl<IFdtCommunication, &IID_IFdtCommunication, &LIBID_Fdt100, 1, 20100> {
public:
    BEGIN_COM_MAP(FrameChannel)
        COM_INTERFACE_ENTRY(IFdtCommunication)
        COM_INTERFACE_ENTRY2(IDispatch, IFdtCommunication)
    END_COM_MAP()

    static CComPtr<IFdtCommunication> Create()
    {
        // A new CComObject starts with a reference count of zero; the returned pointer takes the
        // first reference and so owns the channel.
        CComObject<FrameChannel>* channel = nullptr;
        CComObject<FrameChannel>::CreateInstance(&channel);
        return CComPtr<IFdtCommunication>(channel);
    }

    HRESULT STDMETHODCALLTYPE Abort(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ConnectRequest(IFdtCommunicationEvents*, BSTR, BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DisconnectRequest(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TransactionRequest(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSupportedProtocols(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SequenceBegin(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SequenceStart(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SequenceEnd(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
};

// A stream in memory.
inline CComPtr<IStream> MemoryStream()
{
    CComPtr<IStream> stream;
    // With no memory handle given the stream allocates its own, and TRUE makes it free that memory
    // on its last release.
    CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
    return stream;
}

inline void Rewind(IStream* stream)
{
    LARGE_INTEGER zero = {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
}

} // namespace dtmbasetest
