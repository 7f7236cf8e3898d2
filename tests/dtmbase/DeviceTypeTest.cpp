// The device-type descriptor over real MSXML documents: attaching, the text it persists, the
// getters and queries, protocols extraction, sharing and comparison.
#include <gtest/gtest.h>

#include "dtmbase/DeviceType.h"
#include "foundation/BaseException.h"
#include "foundation/FdtCommonNamespaceManager.h"
#include "foundation/XMLLoader.h"
#include "tests/dtmbase/DeviceTypeTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <functional>
#include <string>

using namespace devicetypetest;

namespace {

// Exercises a descriptor that points at one device-type element inside an MSXML document and
// carries a modified mark of its own. Most tests wrap a piece of XML in a frame document, attach a
// descriptor to it, then compare getters, error codes or a canonical form of the element.
// Descriptors built by Loaded start unmarked, while those built from text by the constructor start
// marked. The fixture keeps COM open around each test, and the protocol tests also fill and empty
// the shared schema cache.
const wchar_t* const HartProtocol = L"036D1498-387B-11D4-86E1-00E0987270B9";

// A device type that gives most getters something to find: one supported and one required bus
// category, two icons, one bitmap, one document without a language, and a current data set. The
// expected literals in several tests repeat these values, so change them together.
const std::wstring SampleElement =
    L"<fdt:DtmDeviceType manufacturerId='38' deviceTypeId='217' dtmDevTypeID='8C2A1F00-0000-4000-8000-000000000001' "
    L"dtmDevTypeIDVersion='3' subDeviceType='positioner' deviceTypeInformation='valve positioner' "
    L"deviceTypeInformationPath='C:\\info.txt'>"
    L"<fdt:VersionInformation name='Tav II URX HART' vendor='Velk' version='1.2.0' date='2019-03-27'/>"
    L"<fdt:BusCategories>"
    L"<fdt:BusCategory busCategory='036D1498-387B-11D4-86E1-00E0987270B9' busCategoryName='HART'>"
    L"<fdt:CommunicationTypeEntry communicationType='supported'/></fdt:BusCategory>"
    L"<fdt:BusCategory busCategory='1111AAAA-387B-11D4-86E1-00E0987270B9' busCategoryName='Service'>"
    L"<fdt:CommunicationTypeEntry communicationType='required'/></fdt:BusCategory>"
    L"</fdt:BusCategories>"
    L"<fdt:DeviceIcon deviceGraphicState='device' path='device.ico'/>"
    L"<fdt:DeviceIcon deviceGraphicState='diagnosis' path='diagnosis.ico'/>"
    L"<fdt:DtmDocuments>"
    L"<fdt:DtmDocument label='Manual' documentClassification='technicalDocumentation'>"
    L"<fdt:DocumentFile file='manual.pdf'/></fdt:DtmDocument>"
    L"</fdt:DtmDocuments>"
    L"<fdt:DeviceBitmap deviceGraphicState='oem' path='oem.bmp'/>"
    L"<fdt:DataSetFormats><fdt:Current dataSetID='TAV2-DS' description='current'/>"
    L"<fdt:Supported dataSetID='TAV1-DS' levelOfSupport='partial' description='old'/></fdt:DataSetFormats>"
    L"</fdt:DtmDeviceType>";

std::wstring Sample()
{
    return FrameDocument(SampleElement);
}

// Loading clears the modified mark, so the returned descriptor starts unmarked. Tests that need
// the mark set use the text constructor instead.
CDeviceType Loaded(const std::wstring& element)
{
    CDeviceType deviceType;
    deviceType.LoadFromXML(FrameDocument(element).c_str());
    return deviceType;
}

// Base for all tests here, because the descriptors work on COM objects of MSXML.
class DeviceTypeTest : public ::testing::Test {
protected:
    DeviceTypeTest() { testsupport::LogCapture::Path(); }

    // Built before the constructor's body runs and destroyed after the test's local variables. The
    // descriptors in a test therefore let go of their COM pointers while the apartment is still
    // open.
    testsupport::ComApartment m_apartment;
};

// --- attaching ---

TEST_F(DeviceTypeTest, AnUnattachedDescriptorIsModifiedAndRefusesEveryElementOperation)
{
    CDeviceType deviceType;
    // A new descriptor counts as modified although it holds no element, and the mark can be
    // cleared without one.
    EXPECT_TRUE(deviceType.IsModified());
    EXPECT_FALSE(deviceType.GetElement());
    deviceType.ClearModified();
    EXPECT_FALSE(deviceType.IsModified());

    // The target starts with an element, so the check shows that copying an empty descriptor
    // replaces what was there and does not skip the copy.
    CDeviceType target = Loaded(L"<fdt:DtmDeviceType/>");
    deviceType.CopyTo(target);
    EXPECT_FALSE(target.GetElement()) << "a copy of nothing leaves the target unattached";

    DtmDocumentKind kind = DocumentKindFile;
    _bstr_t label, path, parameters;
    // Pairs the start of the expected error location with the call that should raise it. A new
    // method that needs an element belongs in this list.
    const std::pair<const wchar_t*, std::function<void()>> operations[] = {
        {L"CDeviceType::WriteToXML", [&] { deviceType.WriteToXML(); }},
        {L"CDeviceType::GetXML", [&] { deviceType.GetXML(); }},
        {L"CDeviceType::GetNode", [&] { deviceType.GetNode(); }},
        {L"CDeviceType::GetVerInfo_Date", [&] { deviceType.GetVerInfo_Date(true); }},
        {L"CDeviceType::GetVerInfo_Version", [&] { deviceType.GetVerInfo_Version(); }},
        {L"CDeviceType::GetVerInfo_Name", [&] { deviceType.GetVerInfo_Name(); }},
        {L"CDeviceType::GetVerInfo_Vendor", [&] { deviceType.GetVerInfo_Vendor(); }},
        {L"CDeviceType::GetDeviceTypeInformation", [&] { deviceType.GetDeviceTypeInformation(); }},
        {L"CDeviceType::GetSubDeviceType", [&] { deviceType.GetSubDeviceType(); }},
        {L"CDeviceType::GetManufacturerId", [&] { deviceType.GetManufacturerId(); }},
        {L"CDeviceType::GetDeviceTypeId", [&] { deviceType.GetDeviceTypeId(); }},
        {L"CDeviceType::GetDeviceTypeInformationPath", [&] { deviceType.GetDeviceTypeInformationPath(); }},
        {L"CDeviceType::GetDtmDevTypeID", [&] { deviceType.GetDtmDevTypeID(); }},
        {L"CDeviceType::GetDtmDevTypeIDVersion", [&] { deviceType.GetDtmDevTypeIDVersion(); }},
        {L"CDeviceType::GetDeviceIcon", [&] { deviceType.GetDeviceIcon(GraphicStateDevice); }},
        {L"CDeviceType::GetDeviceBitmap", [&] { deviceType.GetDeviceBitmap(GraphicStateDevice); }},
        {L"CDeviceType::GetDtmDocument",
         [&] { deviceType.GetDtmDocument(DocumentHelp, 0, kind, label, path, parameters); }},
        {L"CDeviceType::GetCurrentDataSetFormat", [&] { deviceType.GetCurrentDataSetFormat(); }},
        {L"CDeviceType::ExtractSupportedProtocols", [&] { deviceType.ExtractSupportedProtocols(); }},
        {L"CDeviceType::ExtractRequiredProtocols", [&] { deviceType.ExtractRequiredProtocols(); }},
        {L"CDeviceType::HasProtocol", [&] { deviceType.HasProtocol(HartProtocol); }},
        {L"CDeviceType::SetSubDeviceType", [&] { deviceType.SetSubDeviceType(L"x"); }},
        {L"CDeviceType::SetDeviceTypeId", [&] { deviceType.SetDeviceTypeId(1); }},
        {L"CDeviceType::SetDeviceTypeInformationFromFile", [&] { deviceType.SetDeviceTypeInformationFromFile(L"x"); }},
        {L"CDeviceType::SetDeviceTypeInformationFromString",
         [&] { deviceType.SetDeviceTypeInformationFromString(L"x"); }},
        {L"CDeviceType::SetDtmDevTypeID", [&] { deviceType.SetDtmDevTypeID(L"x"); }},
        {L"CDeviceType::SetDtmDevTypeIDVersion", [&] { deviceType.SetDtmDevTypeIDVersion(1); }},
        {L"CDeviceType::SetVersionInfo", [&] { deviceType.SetVersionInfo(L"n", L"v", L"1", L"2020-01-01"); }},
        {L"CDeviceType::AddDeviceIcon", [&] { deviceType.AddDeviceIcon(GraphicStateNone, L"x"); }},
        {L"CDeviceType::AddDeviceBitmap", [&] { deviceType.AddDeviceBitmap(GraphicStateOem, L"x"); }},
        {L"CDeviceType::AddDtmDocument",
         [&] { deviceType.AddDtmDocument(DocumentHelp, 0, DocumentKindUrl, L"l", L"t", L"p"); }},
        {L"CDeviceType::AddBusCategory", [&] { deviceType.AddBusCategory(HartProtocol, L"HART", 0); }},
        {L"CDeviceType::AddCurrentDataSetFormat", [&] { deviceType.AddCurrentDataSetFormat(L"d", L""); }},
        {L"CDeviceType::AddSupportedDataSetFormat",
         [&] { deviceType.AddSupportedDataSetFormat(L"d", SupportFull, L""); }},
    };
    for (const auto& operation : operations) {
        const CBaseException e = CaughtBaseException(operation.second);
        EXPECT_EQ(528, e.GetErrorCode()) << operation.first;
        // A find result of 0 means that the location begins with the method's name, so each method
        // has to report itself and not a shared helper.
        EXPECT_EQ(0u, Text(e.GetLocation()).find(operation.first)) << Text(e.GetLocation());
        EXPECT_EQ(L"", Text(e.GetDetails())) << operation.first;
    }
    // The mark was cleared before the loop, so this shows that none of the refused setters set it
    // again.
    EXPECT_FALSE(deviceType.IsModified());
}

TEST_F(DeviceTypeTest, LoadingAttachesToTheFirstDeviceTypeAndClearsTheMark)
{
    CDeviceType deviceType;
    // The two elements differ just in their manufacturer id; reading 1 back shows that the first
    // in document order was taken.
    deviceType.LoadFromXML(FrameDocument(L"<fdt:DtmDeviceType manufacturerId='1'/><fdt:DtmDeviceType manufacturerId='2'/>").c_str());

    EXPECT_EQ(1u, deviceType.GetManufacturerId());
    EXPECT_FALSE(deviceType.IsModified());

    CDeviceType fromText(Sample().c_str(), nullptr);
    EXPECT_TRUE(fromText.IsModified()) << "the text constructor marks the descriptor";
    EXPECT_EQ(L"Tav II URX HART", Text(fromText.GetVerInfo_Name()));
}

TEST_F(DeviceTypeTest, RefusedTextsRaise526AndKeepTheFormerElement)
{
    // Four ways to fail: a different element name, the right name in a foreign namespace, text
    // that is not well formed, and empty text. All of them have to end in the same code, 526.
    const std::wstring refused[] = {
        FrameDocument(L"<fdt:DtmDevice manufacturerId='9'/>"),
        L"<FDT xmlns:fdt='urn:not-fdt'><fdt:DtmDeviceType manufacturerId='9'/></FDT>",
        L"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:DtmDeviceType manufacturerId='9'></FDT>",
        L"",
    };
    for (const std::wstring& text : refused) {
        CDeviceType deviceType = Loaded(L"<fdt:DtmDeviceType manufacturerId='38'/>");
        // Compared by address below, so an equal copy would not pass. Holding this reference also
        // keeps the address from being used again for another element.
        CComPtr<IXMLDOMNode> before = deviceType.GetElement();

        const CBaseException e = CaughtBaseException([&] { deviceType.LoadFromXML(text.c_str()); });

        EXPECT_EQ(526, e.GetErrorCode()) << text;
        EXPECT_EQ(0u, Text(e.GetLocation()).find(L"CDeviceType::LoadFromXML")) << text;
        // The old element must stay attached after a failed load, so the new text has to be parsed
        // and searched before anything is replaced.
        EXPECT_EQ(before.get(), deviceType.GetElement().get()) << text;
        EXPECT_EQ(38u, deviceType.GetManufacturerId()) << text;
        EXPECT_FALSE(deviceType.IsModified()) << text;
    }
    // Well-formed text with no device type in it is reported with the complete input as details,
    // which lets a log show what was received.
    CDeviceType deviceType;
    const CBaseException missing = CaughtBaseException([&] { deviceType.LoadFromXML(refused[0].c_str()); });
    EXPECT_EQ(refused[0], Text(missing.GetDetails())) << "the whole input text is the details";
}

// Covers the round trip: what WriteToXML returns has to load without the frame it came from and
// give an equal descriptor.
TEST_F(DeviceTypeTest, ThePersistedTextLoadsAgainOnItsOwn)
{
    CDeviceType deviceType(Sample().c_str(), nullptr);

    const _bstr_t xml = deviceType.WriteToXML();
    EXPECT_EQ(Text(xml), Text(deviceType.GetXML()));
    // The text starts with the element itself, so neither an XML declaration nor the outer FDT
    // element is written.
    EXPECT_EQ(0u, Text(xml).find(L"<fdt:DtmDeviceType")) << "the element alone, not its document";

    CDeviceType reloaded;
    reloaded.LoadFromXML(xml);
    EXPECT_EQ(Canonical(deviceType), Canonical(reloaded));
    EXPECT_TRUE(reloaded.IsEqual(deviceType));
}

TEST_F(DeviceTypeTest, ADeviceTypeWithHostileDeclarationsIsRefusedOrSavedSoThatItLoadsAgain)
{
    // Escaped in the frame's text; a DOM that writes them back unescaped breaks the saved text.
    const wchar_t* const values[] = {L"&amp;", L"&lt;", L"a&quot;b", L"&apos;&gt;"};
    for (const wchar_t* value : values) {
        // The value goes into a namespace declaration on the device type itself, so it is part of
        // the element that gets saved, not just of the frame around it.
        const std::wstring text = L"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:DtmDeviceType "
                                  L"xmlns:y='" + std::wstring(value) + L"' manufacturerId='38'>"
                                  L"<fdt:VersionInformation name='N' vendor='V' version='1' date='2019-01-01'/>"
                                  L"</fdt:DtmDeviceType></FDT>";
        CDeviceType deviceType;
        // Declared outside the try block so that the code can be checked after the handler, where
        // the caught exception no longer exists.
        CBaseException refused;
        bool accepted = true;
        try {
            deviceType.LoadFromXML(text.c_str());
        } catch (const CBaseException& e) {
            accepted = false;
            refused = e;
        }
        // Refusing the text is a valid outcome if the code is 526. Accepting it is valid too, but
        // then the saved text has to load again.
        if (!accepted) {
            EXPECT_EQ(526, refused.GetErrorCode()) << value;
            continue;
        }
        const _bstr_t saved = deviceType.WriteToXML();
        CDeviceType reopened;
        EXPECT_NO_THROW(reopened.LoadFromXML(saved)) << value << ": " << Text(saved);
    }
}

// The copy has its own address and no parent, yet the same content, children included. A caller
// can thus insert it into another document without taking the element away from the descriptor.
TEST_F(DeviceTypeTest, GetNodeIsADetachedDeepCopy)
{
    CDeviceType deviceType(Sample().c_str(), nullptr);
    CComPtr<IXMLDOMNode> copy = deviceType.GetNode();

    ASSERT_TRUE(copy);
    EXPECT_NE(deviceType.GetElement().get(), copy.get());
    CComPtr<IXMLDOMNode> parent;
    copy->get_parentNode(parent.put());
    EXPECT_FALSE(parent);
    EXPECT_EQ(Canonical(deviceType), Canonical(copy));
}

// --- getters ---

TEST_F(DeviceTypeTest, TextGettersReadTheirAttributes)
{
    CDeviceType deviceType(Sample().c_str(), nullptr);
    // Has a name and nothing else, so the other text getters meet a missing attribute or a missing
    // element.
    CDeviceType bare = Loaded(L"<fdt:DtmDeviceType><fdt:VersionInformation name='Only a name'/></fdt:DtmDeviceType>");

    // Each entry holds a label for messages, the getter and the value it should read from the
    // sample.
    const std::tuple<const wchar_t*, std::function<_bstr_t(CDeviceType&)>, const wchar_t*> getters[] = {
        {L"version", [](CDeviceType& d) { return d.GetVerInfo_Version(); }, L"1.2.0"},
        {L"name", [](CDeviceType& d) { return d.GetVerInfo_Name(); }, L"Tav II URX HART"},
        {L"vendor", [](CDeviceType& d) { return d.GetVerInfo_Vendor(); }, L"Velk"},
        {L"date", [](CDeviceType& d) { return d.GetVerInfo_Date(false); }, L"2019-03-27"},
        {L"information", [](CDeviceType& d) { return d.GetDeviceTypeInformation(); }, L"valve positioner"},
        {L"sub device type", [](CDeviceType& d) { return d.GetSubDeviceType(); }, L"positioner"},
        {L"information path", [](CDeviceType& d) { return d.GetDeviceTypeInformationPath(); }, L"C:\\info.txt"},
        {L"dtm device type id", [](CDeviceType& d) { return d.GetDtmDevTypeID(); },
         L"8C2A1F00-0000-4000-8000-000000000001"},
        {L"current data set", [](CDeviceType& d) { return d.GetCurrentDataSetFormat(); }, L"TAV2-DS"},
    };
    for (const auto& getter : getters) {
        EXPECT_EQ(std::get<2>(getter), Text(std::get<1>(getter)(deviceType))) << std::get<0>(getter);
        // The name is left out because the bare element does have one; a missing name is an error
        // and has its own test. The other text getters answer with empty text.
        if (std::wstring(std::get<0>(getter)) != L"name") {
            EXPECT_EQ(L"", Text(std::get<1>(getter)(bare))) << std::get<0>(getter) << " when absent";
        }
    }
    // Kept out of the table because the numeric getters return numbers and raise an error when the
    // attribute is missing.
    EXPECT_EQ(38u, deviceType.GetManufacturerId());
    EXPECT_EQ(217u, deviceType.GetDeviceTypeId());
    EXPECT_EQ(3u, deviceType.GetDtmDevTypeIDVersion());
}

TEST_F(DeviceTypeTest, TheNameMustExist)
{
    // There is no version element at all here. The version then reads as empty text, but the name
    // raises 558, so callers must be ready for that exception.
    CDeviceType deviceType = Loaded(L"<fdt:DtmDeviceType manufacturerId='1'/>");

    EXPECT_EQ(L"", Text(deviceType.GetVerInfo_Version()));
    const CBaseException e = CaughtBaseException([&] { deviceType.GetVerInfo_Name(); });
    EXPECT_EQ(558, e.GetErrorCode());
}

TEST_F(DeviceTypeTest, NumericGettersFailWithTheConversionsTexts)
{
    // Each text is tried on three getters. A missing attribute counts as empty, while a single
    // blank, a sign or a trailing letter is a format error. 99999999999 consists of digits alone
    // but exceeds 4294967295, the largest 32-bit unsigned value, and so is out of range.
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"<fdt:DtmDeviceType/>", "Input is empty"},
        {L"<fdt:DtmDeviceType manufacturerId='38a' deviceTypeId='38a' dtmDevTypeIDVersion='38a'/>",
         "Input format is not valid"},
        {L"<fdt:DtmDeviceType manufacturerId='-1' deviceTypeId='-1' dtmDevTypeIDVersion='-1'/>",
         "Input format is not valid"},
        {L"<fdt:DtmDeviceType manufacturerId='+38' deviceTypeId='+38' dtmDevTypeIDVersion='+38'/>",
         "Input format is not valid"},
        {L"<fdt:DtmDeviceType manufacturerId=' ' deviceTypeId=' ' dtmDevTypeIDVersion=' '/>",
         "Input format is not valid"},
        {L"<fdt:DtmDeviceType manufacturerId='99999999999' deviceTypeId='99999999999' dtmDevTypeIDVersion='99999999999'/>",
         "Value is out of range"},
    };
    for (const auto& c : cases) {
        CDeviceType deviceType = Loaded(c.first);
        EXPECT_EQ(c.second, CaughtWhat([&] { deviceType.GetManufacturerId(); })) << c.first;
        EXPECT_EQ(c.second, CaughtWhat([&] { deviceType.GetDeviceTypeId(); })) << c.first;
        EXPECT_EQ(c.second, CaughtWhat([&] { deviceType.GetDtmDevTypeIDVersion(); })) << c.first;
    }
}

// The blanks around a number, which the schemas' whitespace rule drops, are read past, so that a
// stored device type that holds them loads again.
TEST_F(DeviceTypeTest, NumericGettersReadPastTheBlanksAroundTheDigits)
{
    // The line breaks are written as character references because an XML parser turns literal ones
    // in an attribute into spaces. As references they reach the getter as real line feeds and
    // carriage returns.
    const wchar_t* const padded[] = {L" 38", L"38 ", L"  38\t", L"&#10;38&#13;&#10;"};
    for (const wchar_t* value : padded) {
        const std::wstring text = std::wstring(L"<fdt:DtmDeviceType manufacturerId='") + value + L"' deviceTypeId='" +
                                  value + L"' dtmDevTypeIDVersion='" + value + L"'/>";
        CDeviceType deviceType = Loaded(text);
        EXPECT_EQ(38u, deviceType.GetManufacturerId()) << text;
        EXPECT_EQ(38u, deviceType.GetDeviceTypeId()) << text;
        EXPECT_EQ(38u, deviceType.GetDtmDevTypeIDVersion()) << text;
    }
}

TEST_F(DeviceTypeTest, TheDateReadsInTheUsersShortDateFormat)
{
    CDeviceType deviceType(Sample().c_str(), nullptr);

    // The expected text is made with the Windows call for the current user's settings, so the test
    // passes under any regional format.
    SYSTEMTIME day = {};
    day.wYear = 2019;
    day.wMonth = 3;
    day.wDay = 27;
    wchar_t expected[255] = {};
    ASSERT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &day, nullptr, expected, 255), 0);
    EXPECT_EQ(expected, Text(deviceType.GetVerInfo_Date(true)));

    // With no date there is nothing to convert, and the result is empty text, not an error.
    CDeviceType undated = Loaded(L"<fdt:DtmDeviceType><fdt:VersionInformation name='n'/></fdt:DtmDeviceType>");
    EXPECT_EQ(L"", Text(undated.GetVerInfo_Date(true)));

    // Unconverted, the attribute comes back as it stands, even if it is no date. Asking for the
    // local format raises a COM error, so callers that display dates must expect one.
    CDeviceType badDate = Loaded(L"<fdt:DtmDeviceType><fdt:VersionInformation date='not a date'/></fdt:DtmDeviceType>");
    EXPECT_EQ(L"not a date", Text(badDate.GetVerInfo_Date(false)));
    EXPECT_TRUE(FAILED(CaughtComError([&] { badDate.GetVerInfo_Date(true); })));
}

// --- icons, bitmaps, documents ---

TEST_F(DeviceTypeTest, IconsAndBitmapsAreFoundByGraphicState)
{
    CDeviceType sample(Sample().c_str(), nullptr);
    // One icon without a state: it is the device type's sole icon and is returned for whichever
    // state is asked.
    CDeviceType single = Loaded(L"<fdt:DtmDeviceType><fdt:DeviceIcon path='any.ico'/>"
                                L"<fdt:DeviceBitmap deviceGraphicState='device' path='device.bmp'/></fdt:DtmDeviceType>");
    // Beside a second icon, the one without a state no longer stands in for others. It answers
    // GraphicStateNone, and a request for the oem state finds nothing.
    CDeviceType mixed = Loaded(L"<fdt:DtmDeviceType><fdt:DeviceIcon path='plain.ico'/>"
                               L"<fdt:DeviceIcon deviceGraphicState='device' path='device.ico'/></fdt:DtmDeviceType>");
    // A sole icon that does name a state is not a fallback: it is found for oem but not for
    // device.
    CDeviceType singleOther = Loaded(L"<fdt:DtmDeviceType><fdt:DeviceIcon deviceGraphicState='oem' path='oem.ico'/></fdt:DtmDeviceType>");
    CDeviceType none = Loaded(L"<fdt:DtmDeviceType/>");

    struct Case {
        CDeviceType* deviceType;
        bool icon;
        DeviceGraphicState state;
        const wchar_t* path;
    };
    // The second field picks the icon or the bitmap getter. A bitmap that names a state answers
    // just for that state, and where nothing matches, the path is empty and no error is raised.
    const Case cases[] = {
        {&sample, true, GraphicStateDevice, L"device.ico"},
        {&sample, true, GraphicStateDiagnosis, L"diagnosis.ico"},
        {&sample, true, GraphicStateOem, L""},
        {&single, true, GraphicStateDevice, L"any.ico"},
        {&single, true, GraphicStateOem, L"any.ico"},
        {&single, true, GraphicStateNone, L"any.ico"},
        {&mixed, true, GraphicStateOem, L""},
        {&mixed, true, GraphicStateNone, L"plain.ico"},
        {&mixed, true, GraphicStateDevice, L"device.ico"},
        {&singleOther, true, GraphicStateDevice, L""},
        {&singleOther, true, GraphicStateOem, L"oem.ico"},
        {&none, true, GraphicStateDevice, L""},
        {&sample, false, GraphicStateOem, L"oem.bmp"},
        {&sample, false, GraphicStateDevice, L""},
        {&single, false, GraphicStateDiagnosis, L""},
        {&single, false, GraphicStateDevice, L"device.bmp"},
    };
    for (const Case& c : cases) {
        const _bstr_t path = c.icon ? c.deviceType->GetDeviceIcon(c.state) : c.deviceType->GetDeviceBitmap(c.state);
        EXPECT_EQ(c.path, Text(path)) << (c.icon ? "icon " : "bitmap ") << c.state << " of " << Canonical(*c.deviceType);
    }
}

TEST_F(DeviceTypeTest, DocumentsAreFoundByClassificationAndLanguage)
{
    CDeviceType sample(Sample().c_str(), nullptr);
    // Two help documents that differ in language and kind of target, and an ordering document that
    // has a label but no target.
    CDeviceType languages = Loaded(
        L"<fdt:DtmDeviceType><fdt:DtmDocuments>"
        L"<fdt:DtmDocument label='Hilfe' documentClassification='help' documentLanguageId='1031'>"
        L"<fdt:DocumentUrl url='http://example.invalid/de'/></fdt:DtmDocument>"
        L"<fdt:DtmDocument label='Help' documentClassification='help' documentLanguageId='1033'>"
        L"<fdt:DocumentExe file='help.exe' parameters='/en'/></fdt:DtmDocument>"
        L"<fdt:DtmDocument label='Order' documentClassification='orderingInformation'/>"
        L"</fdt:DtmDocuments></fdt:DtmDeviceType>");

    struct Case {
        CDeviceType* deviceType;
        DocumentClassification classification;
        unsigned long language;
        bool found;
        DtmDocumentKind kind;
        const wchar_t* label;
        const wchar_t* target;
        const wchar_t* parameters;
    };
    // Language 0 accepts any document of the class and takes the first, here "Hilfe". A document
    // that names no language, like the sample's manual, is found for 1031 as well. A language that
    // no help document has, 1036, gives false. The ordering document also gives false, but its
    // label has been filled in by then.
    const Case cases[] = {
        {&sample, DocumentTechnicalDocumentation, 0, true, DocumentKindFile, L"Manual", L"manual.pdf", L"-"},
        {&sample, DocumentTechnicalDocumentation, 1031, true, DocumentKindFile, L"Manual", L"manual.pdf", L"-"},
        {&sample, DocumentHelp, 0, false, DocumentKindUrl, L"-", L"-", L"-"},
        {&languages, DocumentHelp, 1031, true, DocumentKindUrl, L"Hilfe", L"http://example.invalid/de", L"-"},
        {&languages, DocumentHelp, 1033, true, DocumentKindProgram, L"Help", L"help.exe", L"/en"},
        {&languages, DocumentHelp, 0, true, DocumentKindUrl, L"Hilfe", L"http://example.invalid/de", L"-"},
        {&languages, DocumentHelp, 1036, false, DocumentKindUrl, L"-", L"-", L"-"},
        {&languages, DocumentOrderingInformation, 0, false, DocumentKindUrl, L"Order", L"-", L"-"},
    };
    for (const Case& c : cases) {
        DtmDocumentKind kind = DocumentKindUrl;
        // The dashes show which outputs a call left alone. A failed search keeps all three, and
        // the parameters change just for the program document.
        _bstr_t label(L"-"), target(L"-"), parameters(L"-");
        EXPECT_EQ(c.found, c.deviceType->GetDtmDocument(c.classification, c.language, kind, label, target, parameters))
            << c.classification << "/" << c.language;
        EXPECT_EQ(c.kind, kind) << c.classification << "/" << c.language;
        EXPECT_EQ(c.label, Text(label)) << c.classification << "/" << c.language;
        EXPECT_EQ(c.target, Text(target)) << c.classification << "/" << c.language;
        EXPECT_EQ(c.parameters, Text(parameters)) << c.classification << "/" << c.language;
    }
}

// --- protocols ---

class ProtocolsTest : public DeviceTypeTest {
protected:
    // Starts each test with an empty cache and loads the schemas from the test data. The check is
    // an EXPECT because the ASSERT macros cannot be used in a constructor.
    ProtocolsTest()
    {
        // The cache lives in this test's apartment: made again for each test.
        GetXMLLoader()->Reset();
        EXPECT_TRUE(GetXMLLoader()->LoadSchemas(testsupport::TestDataPath(L"schemas").c_str()));
    }
    // A derived destructor runs before the base class's members are destroyed, so the cached COM
    // objects are released while the apartment is still open.
    ~ProtocolsTest() override { GetXMLLoader()->Reset(); }

    // Parses the extracted text again and returns its category list in canonical form, so the
    // tests compare content and not the exact way the text was written. A document without the
    // list gives "(none)".
    static std::wstring Categories(const _bstr_t& protocols)
    {
        CComPtr<IXMLDOMDocument2> document;
        GetXMLLoader()->LoadFromString(document, protocols, false, GetFdtCommonNamespaceManager());
        CComPtr<IXMLDOMNode> categories;
        document->selectSingleNode(_bstr_t(L"/FDT/fdt:BusCategories"), categories.put());
        return categories ? Canonical(categories) : L"(none)";
    }
};

TEST_F(ProtocolsTest, SupportedProtocolsListTheSupportedCategoriesInOrder)
{
    // A is supported, B is required, C names no type and D names both. The supported list must
    // hold A and D in that order, and C must not slip in by default.
    CDeviceType deviceType = Loaded(
        L"<fdt:DtmDeviceType><fdt:BusCategories>"
        L"<fdt:BusCategory busCategory='A'><fdt:CommunicationTypeEntry communicationType='supported'/></fdt:BusCategory>"
        L"<fdt:BusCategory busCategory='B'><fdt:CommunicationTypeEntry communicationType='required'/></fdt:BusCategory>"
        L"<fdt:BusCategory busCategory='C'/>"
        L"<fdt:BusCategory busCategory='D'><fdt:CommunicationTypeEntry communicationType='required'/>"
        L"<fdt:CommunicationTypeEntry communicationType='supported'/></fdt:BusCategory>"
        L"</fdt:BusCategories></fdt:DtmDeviceType>");

    const _bstr_t protocols = deviceType.ExtractSupportedProtocols();

    // The header is compared as literal text, unlike the list below, because the root's namespace
    // declarations are part of what a receiver of this text reads.
    EXPECT_EQ(0u, Text(protocols).find(L"<?xml version='1.0'?><FDT xmlns='x-schema:DTMProtocolsSchema.xml' "
                                       L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:BusCategories>"));
    // D keeps its "required" entry: a category is taken over whole, not cut down to the entry that
    // matched.
    EXPECT_EQ(L"<fdt:BusCategories>"
              L"<fdt:BusCategory busCategory=\"A\"><fdt:CommunicationTypeEntry communicationType=\"supported\"/></fdt:BusCategory>"
              L"<fdt:BusCategory busCategory=\"D\"><fdt:CommunicationTypeEntry communicationType=\"required\"/>"
              L"<fdt:CommunicationTypeEntry communicationType=\"supported\"/></fdt:BusCategory>"
              L"</fdt:BusCategories>",
              Categories(protocols));
}

TEST_F(ProtocolsTest, WithoutSupportedCategoriesThereAreNoProtocols)
{
    // Having categories, but none of the wanted kind, gives the same error as having no category
    // list at all. Callers get 536 and not an empty document.
    CDeviceType required = Loaded(
        L"<fdt:DtmDeviceType><fdt:BusCategories><fdt:BusCategory busCategory='B'>"
        L"<fdt:CommunicationTypeEntry communicationType='required'/></fdt:BusCategory></fdt:BusCategories></fdt:DtmDeviceType>");
    CDeviceType empty = Loaded(L"<fdt:DtmDeviceType/>");

    EXPECT_EQ(536, CaughtBaseException([&] { required.ExtractSupportedProtocols(); }).GetErrorCode());
    EXPECT_EQ(536, CaughtBaseException([&] { empty.ExtractSupportedProtocols(); }).GetErrorCode());
    EXPECT_EQ(536, CaughtBaseException([&] { empty.ExtractRequiredProtocols(); }).GetErrorCode());
}

TEST_F(ProtocolsTest, ACategoryWithoutEntryIsRequiredAndMarkedSoInPlace)
{
    // The category without an entry is placed first and the required one last, so the result shows
    // whether the order comes from the document or from the two groups.
    CDeviceType deviceType = Loaded(
        L"<fdt:DtmDeviceType><fdt:BusCategories>"
        L"<fdt:BusCategory busCategory='0000000C-387B-11D4-86E1-00E0987270B9'/>"
        L"<fdt:BusCategory busCategory='0000000A-387B-11D4-86E1-00E0987270B9'>"
        L"<fdt:CommunicationTypeEntry communicationType='supported'/></fdt:BusCategory>"
        L"<fdt:BusCategory busCategory='0000000B-387B-11D4-86E1-00E0987270B9'>"
        L"<fdt:CommunicationTypeEntry communicationType='required'/></fdt:BusCategory>"
        L"</fdt:BusCategories></fdt:DtmDeviceType>");

    const _bstr_t protocols = deviceType.ExtractRequiredProtocols();

    // The required ones first, then those that named no type.
    EXPECT_EQ(L"<fdt:BusCategories>"
              L"<fdt:BusCategory busCategory=\"0000000B-387B-11D4-86E1-00E0987270B9\">"
              L"<fdt:CommunicationTypeEntry communicationType=\"required\"/></fdt:BusCategory>"
              L"<fdt:BusCategory busCategory=\"0000000C-387B-11D4-86E1-00E0987270B9\">"
              L"<fdt:CommunicationTypeEntry communicationType=\"required\"/></fdt:BusCategory>"
              L"</fdt:BusCategories>",
              Categories(protocols));
    // Extraction also changes the descriptor's own element: the category that named no type now
    // holds a "required" entry there.
    EXPECT_NE(std::wstring::npos,
              Canonical(deviceType).find(L"<fdt:BusCategory busCategory=\"0000000C-387B-11D4-86E1-00E0987270B9\">"
                                         L"<fdt:CommunicationTypeEntry communicationType=\"required\"/></fdt:BusCategory>"));
    // That change to the element does not set the mark, so a caller cannot learn of it from
    // IsModified.
    EXPECT_FALSE(deviceType.IsModified());
}

TEST_F(ProtocolsTest, RequiredProtocolsThatFailTheSchemaRaise526)
{
    // The schema types a bus category's id as a UUID.
    CDeviceType deviceType = Loaded(
        L"<fdt:DtmDeviceType><fdt:BusCategories><fdt:BusCategory busCategory='HART'>"
        L"<fdt:CommunicationTypeEntry communicationType='required'/></fdt:BusCategory></fdt:BusCategories></fdt:DtmDeviceType>");

    // The extracted required list is checked against the schema, and "HART" is not a UUID. The
    // test of the supported list gets through with ids such as "A", so the two extractions do not
    // treat a bad id alike.
    const CBaseException e = CaughtBaseException([&] { deviceType.ExtractRequiredProtocols(); });
    EXPECT_EQ(526, e.GetErrorCode()) << Text(e.GetDetails());
}

TEST_F(DeviceTypeTest, HasProtocolFindsAnyCategoryIgnoringCase)
{
    CDeviceType deviceType(Sample().c_str(), nullptr);

    // The stored id has capital letters; the comparison must ignore case because the same UUID may
    // be written either way.
    EXPECT_TRUE(deviceType.HasProtocol(L"036d1498-387b-11d4-86e1-00e0987270b9"));
    EXPECT_TRUE(deviceType.HasProtocol(L"1111aaaa-387B-11D4-86E1-00E0987270B9")) << "a required one counts too";
    // Differs from a stored id in one digit. Together with the empty text below, it shows that the
    // whole id has to match.
    EXPECT_FALSE(deviceType.HasProtocol(L"036D1499-387B-11D4-86E1-00E0987270B9"));
    EXPECT_FALSE(deviceType.HasProtocol(L""));
}

// --- sharing and comparing ---

TEST_F(DeviceTypeTest, SharedDescriptorsSeeEachOthersEdits)
{
    CDeviceType original(Sample().c_str(), nullptr);
    // Cleared first because a new descriptor starts marked: finding the copy unmarked then proves
    // that the mark was copied.
    original.ClearModified();
    CDeviceType shared;
    original.CopyTo(shared);
    CDeviceType assigned;
    assigned = shared;

    // Copying and assigning share one element; neither clones it. Code that needs an independent
    // version has to go through GetNode.
    EXPECT_EQ(original.GetElement().get(), shared.GetElement().get());
    EXPECT_FALSE(shared.IsModified()) << "the mark is copied";

    shared.SetSubDeviceType(L"edited");
    EXPECT_EQ(L"edited", Text(original.GetSubDeviceType()));
    EXPECT_EQ(L"edited", Text(assigned.GetSubDeviceType()));
    EXPECT_TRUE(shared.IsModified());
    // The edit shows through all three descriptors, but just the one it was made through is
    // marked. Code that decides whether to save has to ask that descriptor.
    EXPECT_FALSE(original.IsModified()) << "each descriptor keeps its own mark";
}

TEST_F(DeviceTypeTest, AttachSharesAnotherDocumentsElement)
{
    CComPtr<IXMLDOMDocument2> document;
    GetXMLLoader()->LoadFromString(document, Sample().c_str(), false, GetFdtCommonNamespaceManager());
    CComPtr<IXMLDOMNode> element;
    document->selectSingleNode(_bstr_t(L"//fdt:DtmDeviceType"), element.put());
    CDeviceType deviceType;

    // Attaches to an element of a document that this test loaded and still holds, so later edits
    // can be looked up in that document directly.
    deviceType.Attach(document, element, nullptr);
    // The setter writes the negative number as the text "-1" without complaint; the numeric getter
    // then rejects it, as the last check shows.
    deviceType.SetDtmDevTypeIDVersion(-1);

    EXPECT_TRUE(deviceType.IsModified());
    CComPtr<IXMLDOMNode> attribute;
    // Looked up through the document and not through the descriptor, which proves that the edit
    // reached the shared element and not a private copy.
    document->selectSingleNode(_bstr_t(L"//fdt:DtmDeviceType/@dtmDevTypeIDVersion"), attribute.put());
    ASSERT_TRUE(attribute);
    _variant_t value;
    attribute->get_nodeValue(&value);
    EXPECT_EQ(L"-1", Text(_bstr_t(value)));
    EXPECT_EQ("Input format is not valid", CaughtWhat([&] { deviceType.GetDtmDevTypeIDVersion(); }));
}

TEST_F(DeviceTypeTest, EqualityIgnoresOrderButNotData)
{
    CDeviceType a = Loaded(L"<fdt:DtmDeviceType manufacturerId='1' deviceTypeId='2'><fdt:VersionInformation name='n'/>"
                           L"<fdt:DeviceIcon deviceGraphicState='device' path='d.ico'/><fdt:DeviceIcon path='p.ico'/>"
                           L"</fdt:DtmDeviceType>");
    // The same data with both attributes and child elements in another order; neither order may
    // affect equality.
    CDeviceType reordered = Loaded(L"<fdt:DtmDeviceType deviceTypeId='2' manufacturerId='1'><fdt:DeviceIcon path='p.ico'/>"
                                   L"<fdt:DeviceIcon path='d.ico' deviceGraphicState='device'/>"
                                   L"<fdt:VersionInformation name='n'/></fdt:DtmDeviceType>");
    // Differs from the first in a single attribute, deviceTypeId 3 in place of 2, which must be
    // enough to make them unequal.
    CDeviceType changed = Loaded(L"<fdt:DtmDeviceType manufacturerId='1' deviceTypeId='3'><fdt:VersionInformation name='n'/>"
                                 L"<fdt:DeviceIcon deviceGraphicState='device' path='d.ico'/><fdt:DeviceIcon path='p.ico'/>"
                                 L"</fdt:DtmDeviceType>");
    CDeviceType unattached;

    EXPECT_TRUE(a.IsEqual(reordered));
    EXPECT_FALSE(a.IsEqual(changed));
    // Comparing with an unattached descriptor answers false from either side. Unlike the element
    // operations in the first test, IsEqual does not raise 528 here.
    EXPECT_FALSE(a.IsEqual(unattached));
    EXPECT_FALSE(unattached.IsEqual(a));
}

} // namespace
