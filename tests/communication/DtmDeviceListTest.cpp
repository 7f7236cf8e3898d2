// The device list a frame hands over for its children's addresses: Device elements found with
// and without the devList prefix in document order, changes made through the devices' nodes in
// the list's text, and documents that do not load or validate refused with an empty list.
#include "tests/communication/ChannelTestSupport.h"
#include "tests/support/CaughtException.h"

namespace {

using namespace channeltest;

// Feeds small device list documents to one CDtmDeviceList and checks what it holds, by index
// through GetAt and as text through GetXML. The helpers build the documents and read system tags
// back from the devices' nodes. The fixture loads the frame's schemas first, because Load
// validates as well as parses. Failures are told apart by code: 526 for a refused document, 528
// for text asked of a list without a document, 513 for an index without a device and 551 for a
// null device.
const wchar_t* const ListNamespace = L"x-schema:DTMDeviceListSchema.xml";

// Puts the devices into the default namespace and declares the fdt prefix on the root, which the
// fragments inside rely on. The text is inserted as it stands, without escaping.
std::wstring List(const std::wstring& devices)
{
    return L"<?xml version='1.0'?><FDT xmlns='x-schema:DTMDeviceListSchema.xml' "
           L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><DeviceList>" +
           devices + L"</DeviceList></FDT>";
}

// Gives a fragment that parses only inside an element declaring the fdt prefix, as List does. The
// tag must not contain an apostrophe or markup characters.
std::wstring Device(const std::wstring& systemTag)
{
    return L"<Device fdt:systemTag='" + systemTag + L"'/>";
}

std::wstring SystemTagOf(CDtmDevice* device)
{
    return Text(CXMLUtilities::GetAttributeValue(device->GetNode(), _bstr_t(L""), _bstr_t(L"fdt:systemTag"), false));
}

// The text the DOM writes for the document, as the list must answer it when nothing changed.
std::wstring AsDomWritesIt(const std::wstring& xml)
{
    // The DOM may write a document differently from its source, for example with double quotes
    // around attributes, so comparing with the source text itself would fail without any change.
    CComPtr<IXMLDOMDocument2> document = Parse(xml);
    BSTR text = nullptr;
    document->get_xml(&text);
    const std::wstring result = Text(text);
    // The caller owns the BSTR that get_xml hands out; it is freed after its characters have been
    // copied.
    SysFreeString(text);
    return result;
}

using testsupport::ErrorCodeOf;

class DtmDeviceListTest : public ::testing::Test {
protected:
    void SetUp() override { LoadFrameSchemas(); }

    // Declared before the list because members are destroyed in reverse order: the list lets go of
    // its DOM objects while the apartment still exists.
    testsupport::ComApartment com;
    CDtmDeviceList list;
};

TEST_F(DtmDeviceListTest, AFreshListHasNoTextAndNoDevices)
{
    // Text without a loaded document is an error, not an empty string, whereas the count can be
    // asked at any time.
    EXPECT_EQ(528, ErrorCodeOf([&] { list.GetXML(); }));
    EXPECT_EQ(0u, list.GetCount());
    EXPECT_EQ(513, ErrorCodeOf([&] { list.GetAt(0); }));
}

TEST_F(DtmDeviceListTest, AListWithoutDevicesLoadsAndAnswersItsDocumentUnchanged)
{
    const std::wstring xml = List(L"");
    list.Load(_bstr_t(xml.c_str()));
    EXPECT_EQ(0u, list.GetCount());
    EXPECT_EQ(AsDomWritesIt(xml), Text(list.GetXML()));
}

TEST_F(DtmDeviceListTest, DevicesWithAndWithoutThePrefixAreFoundInDocumentOrder)
{
    // The documents use no prefix, the prefix throughout, and both mixed. In the mixed one,
    // collecting plain elements first and prefixed ones afterwards would give M1, M3, M2 instead
    // of M1, M2, M3.
    const struct {
        std::wstring xml;
        std::vector<std::wstring> systemTags;
    } cases[] = {
        {List(Device(L"A") + Device(L"B") + Device(L"C")), {L"A", L"B", L"C"}},
        {L"<devList:FDT xmlns:devList='x-schema:DTMDeviceListSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
         L"<devList:DeviceList><devList:Device fdt:systemTag='P1'/><devList:Device fdt:systemTag='P2'/>"
         L"</devList:DeviceList></devList:FDT>",
         {L"P1", L"P2"}},
        {L"<FDT xmlns='x-schema:DTMDeviceListSchema.xml' xmlns:devList='x-schema:DTMDeviceListSchema.xml' "
         L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><DeviceList><Device fdt:systemTag='M1'/>"
         L"<devList:Device fdt:systemTag='M2'/><Device fdt:systemTag='M3'/></DeviceList></FDT>",
         {L"M1", L"M2", L"M3"}},
    };
    for (const auto& c : cases) {
        // The same list takes all the documents in turn, so devices left over from an earlier case
        // would show up in the comparison.
        list.Load(_bstr_t(c.xml.c_str()));
        std::vector<std::wstring> found;
        for (size_t i = 0; i < list.GetCount(); ++i)
            found.push_back(SystemTagOf(list.GetAt(i)));
        EXPECT_EQ(c.systemTags, found) << c.xml;
    }
}

TEST_F(DtmDeviceListTest, ChangesThroughTheDevicesNodesAreInTheListsText)
{
    list.Load(_bstr_t(List(Device(L"A") + Device(L"B")).c_str()));
    // Index 1 is device B; the address is set on its node only, with no call that tells the list
    // about it.
    CXMLUtilities::SetAttributeValue(list.GetAt(1)->GetNode(), _bstr_t(L""), _bstr_t(L"address"), _bstr_t(L"7"));
    CComPtr<IXMLDOMDocument2> written = Parse(Text(list.GetXML()));
    ASSERT_TRUE(written);
    // The indexes in these patterns count from zero as GetAt does, so Device[1] is B and Device[0]
    // is the untouched A.
    EXPECT_EQ(L"7", Value(written, L"/FDT/DeviceList/Device[1]/@address"));
    EXPECT_EQ(L"", Value(written, L"/FDT/DeviceList/Device[0]/@address"));
    // The changed text still has to satisfy the schema, as a frame would expect of it.
    EXPECT_TRUE(GetXMLLoader()->IsValid(_bstr_t(L"test"), list.GetXML(), true));
}

TEST_F(DtmDeviceListTest, LoadingASecondDocumentDropsTheFirstOnesDevices)
{
    list.Load(_bstr_t(List(Device(L"A") + Device(L"B")).c_str()));
    list.Load(_bstr_t(List(Device(L"Z")).c_str()));
    // Appending instead of replacing would give three devices here, with A at index 0.
    ASSERT_EQ(1u, list.GetCount());
    EXPECT_EQ(L"Z", SystemTagOf(list.GetAt(0)));
}

TEST_F(DtmDeviceListTest, ADocumentThatDoesNotLoadOrValidateIsRefusedAndLeavesTheListEmpty)
{
    const std::wstring refused[] = {
        L"",
        L"<FDT><DeviceList>",
        // a Device without its system tag
        List(L"<Device/>"),
        // an address the schema does not allow
        List(L"<Device fdt:systemTag='A' address='300'/>"),
        // a list in a namespace whose schema the frame does not have
        L"<FDT xmlns='x-schema:NoSuchSchema.xml'><DeviceList/></FDT>",
        // another FDT document than a device list
        L"<FDT xmlns='x-schema:DTMParameterSchema.xml'><DeviceList/></FDT>",
    };
    for (const std::wstring& xml : refused) {
        // Each round starts from a valid list with one device, so the zero count after the refusal
        // proves that the former content was dropped and not merely that nothing was added.
        list.Load(_bstr_t(List(Device(L"A")).c_str()));
        ASSERT_EQ(1u, list.GetCount());
        EXPECT_EQ(526, ErrorCodeOf([&] { list.Load(_bstr_t(xml.c_str())); })) << xml;
        EXPECT_EQ(0u, list.GetCount()) << xml;
        // The earlier document goes along with its devices; its text must not be answered after a
        // failed load.
        EXPECT_EQ(528, ErrorCodeOf([&] { list.GetXML(); })) << xml;
    }
}

TEST_F(DtmDeviceListTest, ANullDeviceIsRefusedAndAnAddedOneIsOwned)
{
    EXPECT_EQ(551, ErrorCodeOf([&] { list.AddDtmDevice(nullptr); }));
    // The node comes from a document the list never loaded, so a device can be added without a
    // Load before it.
    CComPtr<IXMLDOMDocument2> document = Parse(List(Device(L"X")));
    CComPtr<IXMLDOMNode> node;
    document->selectSingleNode(_bstr_t(L"/FDT/DeviceList/Device"), node.put());
    // Ownership passes to the list with the raw pointer, so the test never deletes the device.
    list.AddDtmDevice(new CDtmDevice(node));
    ASSERT_EQ(1u, list.GetCount());
    EXPECT_EQ(L"X", SystemTagOf(list.GetAt(0)));
    list.Clear();
    EXPECT_EQ(0u, list.GetCount());
}

} // namespace
