// The proxy to another DTM of the frame's topology: fetched by system tag on first use and given
// back once, its parameter document read and written through IDtmParameter, and a new bus
// address written and checked against what the other DTM reports afterwards.
#include "tests/communication/ChannelTestSupport.h"
#include "tests/support/CaughtException.h"

#include "communication/HART/SlaveAddressInfo.h"
#include "dtmbase/DTMParameterDocumentImpl.h"

namespace {

using namespace channeltest;

using testsupport::CaughtBaseException;

// Drives CDTMProxy against a scripted child DTM and judges it by two records: the frame's log of
// topology calls and the child's own list of parameter calls. A test first sets the child's
// fields, which decide whether it offers the interface, what it answers and whether it takes or
// keeps a written document, and then calls the proxy. Expected failures are caught and compared by
// error code. Where the give-back in the destructor matters, the proxy lives in an inner block, so
// that it is gone before the log is read.
class DTMProxyTest : public TopologyTest {
protected:
    IContainerServices* Container() { return owner; }
};

TEST_F(DTMProxyTest, IsFetchedOnFirstUseOnlyAndGivenBackOnceWhenDestroyed)
{
    {
        CDTMProxy proxy(Container(), L"SYS-CHILD");
        // Constructing the proxy makes no topology call, so the count is still zero here.
        EXPECT_EQ(0u, FrameCalls(L"IFdtTopology::GetDtmForSystemTag"));
        EXPECT_EQ(childDtm.get(), proxy.LoadDTM().get());
        // The second call must answer from what the proxy already holds; a new fetch would raise
        // the count below to 2.
        EXPECT_EQ(childDtm.get(), proxy.LoadDTM().get());
        EXPECT_EQ(1u, FrameCalls(L"IFdtTopology::GetDtmForSystemTag"));
        EXPECT_EQ(L"SYS-CHILD", Frame().Log().CallsOf(L"IFdtTopology::GetDtmForSystemTag")[0].args[0]);
    }
    // Two loads but one fetch lead to one release: the give-back pairs with the fetch, not with
    // the number of LoadDTM calls.
    EXPECT_EQ(1u, FrameCalls(L"IFdtTopology::ReleaseDtmForSystemTag"));
    EXPECT_EQ(L"SYS-CHILD", Frame().Log().CallsOf(L"IFdtTopology::ReleaseDtmForSystemTag")[0].args[0]);
}

TEST_F(DTMProxyTest, AProxyThatWasNeverUsedGivesNothingBack)
{
    { CDTMProxy proxy(Container(), L"SYS-CHILD"); }
    EXPECT_EQ(0u, FrameCalls(L"IFdtTopology::GetDtmForSystemTag"));
    // Nothing was fetched, so a release here would give the frame a DTM the proxy never took.
    EXPECT_EQ(0u, FrameCalls(L"IFdtTopology::ReleaseDtmForSystemTag"));
}

TEST_F(DTMProxyTest, ReleaseGivesTheDtmBackAndTheNextUseFetchesItAgain)
{
    CDTMProxy proxy(Container(), L"SYS-CHILD");
    proxy.LoadDTM();
    proxy.ReleaseDTM();
    // The repeated release finds nothing held and must not reach the frame, so the count stays at
    // 1.
    proxy.ReleaseDTM();
    EXPECT_EQ(1u, FrameCalls(L"IFdtTopology::ReleaseDtmForSystemTag"));
    proxy.LoadDTM();
    EXPECT_EQ(2u, FrameCalls(L"IFdtTopology::GetDtmForSystemTag"));
}

TEST_F(DTMProxyTest, AnUnknownSystemTagRaises539AndCallsNoDtm)
{
    CDTMParameterDocumentImpl document;
    {
        // The block ends before the release count is checked, so the destructor's behaviour after
        // a failed fetch is covered too.
        CDTMProxy proxy(Container(), L"SYS-NOBODY");
        EXPECT_EQ(539, CaughtBaseException([&] { proxy.GetBusInformation(document); }).GetErrorCode());
        // The failed fetch leaves nothing behind that a later use could mistake for a loaded DTM:
        // the second attempt raises the same error.
        EXPECT_EQ(539, CaughtBaseException([&] { proxy.LoadDTM(); }).GetErrorCode());
    }
    EXPECT_TRUE(child->calls.empty());
    EXPECT_EQ(0u, FrameCalls(L"IFdtTopology::ReleaseDtmForSystemTag"));
}

TEST_F(DTMProxyTest, ReadsTheOtherDtmsWholeParameterDocument)
{
    child->parameters = ChildParameters(BusCategory(HartProtocol, L"required"), L"5", L"TV-205");
    CDTMParameterDocumentImpl document;
    CDTMProxy proxy(Container(), L"SYS-CHILD");
    proxy.GetBusInformation(document);
    // One read is enough for the whole document, and it names the FDT path.
    EXPECT_EQ(std::vector<std::wstring>{L"GetParameters FDT"}, child->calls);
    // The tag lies outside the bus information, so finding it shows that the document was not cut
    // down to the address.
    EXPECT_EQ(L"TV-205", Value(document.GetDocument(), L"//DtmDevice/@fdt:tag"));
    CSlaveAddressInfo address;
    // The address comes out of the document just read, without another call to the child: the text
    // "5" becomes the number 5.
    document.GetBusInformation(&address);
    EXPECT_EQ(5, address.GetSlaveAddress());
}

TEST_F(DTMProxyTest, AChildWithoutIDtmParameterRaises540NamingTheInterface)
{
    child->offerParameter = false;
    CDTMParameterDocumentImpl document;
    CDTMProxy proxy(Container(), L"SYS-CHILD");
    const CBaseException e = CaughtBaseException([&] { proxy.GetBusInformation(document); });
    EXPECT_EQ(540, e.GetErrorCode());
    EXPECT_EQ(L"IDtmParameter", Text(e.GetDetails()));
    // The write depends on the same interface and fails with the same code, although no read has
    // filled the document.
    EXPECT_EQ(540, CaughtBaseException([&] { proxy.SetParameterDocument(document); }).GetErrorCode());
}

TEST_F(DTMProxyTest, AnAnswerThatIsNoDocumentRaises526)
{
    // An empty text with a success code, a text whose DtmDevice element is never closed, and a
    // failing call all have to end in the same error.
    const struct {
        const wchar_t* answer;
        HRESULT result;
    } cases[] = {
        {L"", S_OK},
        {L"<FDT><DtmDevice></FDT>", S_OK},
        {L"", E_FAIL},
    };
    for (const auto& c : cases) {
        child->parameters = c.answer;
        child->getResult = c.result;
        CDTMParameterDocumentImpl document;
        CDTMProxy proxy(Container(), L"SYS-CHILD");
        EXPECT_EQ(526, CaughtBaseException([&] { proxy.GetBusInformation(document); }).GetErrorCode()) << c.answer;
    }
}

TEST_F(DTMProxyTest, ADocumentTheChildRefusesRaises541)
{
    child->acceptDocument = VARIANT_FALSE;
    CDTMParameterDocumentImpl document;
    CDTMProxy proxy(Container(), L"SYS-CHILD");
    // Refusing documents affects writes only, so this read succeeds and supplies the document that
    // is then refused.
    proxy.GetBusInformation(document);
    EXPECT_EQ(541, CaughtBaseException([&] { proxy.SetParameterDocument(document); }).GetErrorCode());
}

TEST_F(DTMProxyTest, WritesANewAddressAndChecksWhatTheChildReportsAfterwards)
{
    CDTMProxy proxy(Container(), L"SYS-CHILD");
    CSlaveAddressInfo address;
    address.SetSlaveAddress(9);
    // A new address is set by reading the child's document, changing it, writing it back and
    // reading once more to compare.
    proxy.SetBusInformation(address);
    EXPECT_EQ((std::vector<std::wstring>{L"GetParameters FDT", L"SetParameters FDT", L"GetParameters FDT"}),
              child->calls);
    CComPtr<IXMLDOMDocument2> written = Parse(child->lastWritten);
    ASSERT_TRUE(written);
    EXPECT_EQ(L"9", Value(written, L"//DtmDevice/BusInformation/SlaveAddress/@slaveAddress"));
    // The address replaces the one in the existing BusInformation element; a second element beside
    // it would make this count 2.
    EXPECT_EQ(1, Count(written, L"//DtmDevice/BusInformation"));
    // The rest of the child's document goes back as the child gave it.
    EXPECT_EQ(L"TV-CHILD", Value(written, L"//DtmDevice/@fdt:tag"));
    EXPECT_EQ(L"Child Type", Value(written, L"//fdt:DtmDeviceType/fdt:VersionInformation/@name"));
}

TEST_F(DTMProxyTest, AChildThatKeepsItsOldAddressRaises541WithTheProxysLocation)
{
    // The child accepts the write but goes on reporting its former document, so only the read
    // after the write can reveal that 9 did not take effect.
    child->keepWrittenDocument = false;
    CDTMProxy proxy(Container(), L"SYS-CHILD");
    CSlaveAddressInfo address;
    address.SetSlaveAddress(9);
    const CBaseException e = CaughtBaseException([&] { proxy.SetBusInformation(address); });
    EXPECT_EQ(541, e.GetErrorCode());
    // A position of 0 means that the location begins with this name; finding it further on, or not
    // at all, fails the check.
    EXPECT_EQ(0u, Text(e.GetLocation()).find(L"CDTMProxy::SetBusInformation"));
}

TEST_F(DTMProxyTest, ARefusedWriteOfAnAddressRaises541)
{
    child->acceptDocument = VARIANT_FALSE;
    CDTMProxy proxy(Container(), L"SYS-CHILD");
    CSlaveAddressInfo address;
    address.SetSlaveAddress(4);
    EXPECT_EQ(541, CaughtBaseException([&] { proxy.SetBusInformation(address); }).GetErrorCode());
    // After the refusal the child still holds the document it started with.
    EXPECT_EQ(ChildParameters(BusCategory(HartProtocol, L"required")), child->parameters);
}

} // namespace
