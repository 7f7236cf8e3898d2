// The writers of the device-type descriptor: attribute setters, the information file, version
// information and the Add operations, which keep the element's children in the schema's order
// whatever order they are called in.
#include <gtest/gtest.h>

#include "dtmbase/DeviceType.h"
#include "tests/dtmbase/DeviceTypeTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <fstream>
#include <string>

using namespace devicetypetest;

namespace {

const wchar_t* const HartProtocol = L"036D1498-387B-11D4-86E1-00E0987270B9";

CDeviceType Loaded(const std::wstring& element)
{
    CDeviceType deviceType;
    deviceType.LoadFromXML(FrameDocument(element).c_str());
    return deviceType;
}

std::wstring Element(const std::wstring& children, const std::wstring& attributes = L"")
{
    if (children.empty())
        return L"<fdt:DtmDeviceType" + attributes + L"/>";
    return L"<fdt:DtmDeviceType" + attributes + L">" + children + L"</fdt:DtmDeviceType>";
}

class DeviceTypeWritersTest : public ::testing::Test {
protected:
    DeviceTypeWritersTest() { testsupport::LogCapture::Path(); }

    testsupport::ComApartment m_apartment;
};

TEST_F(DeviceTypeWritersTest, AFullDescriptionStandsInSchemaOrderWhateverTheCallOrder)
{
    CDeviceType deviceType = Loaded(L"<fdt:DtmDeviceType/>");

    deviceType.AddSupportedDataSetFormat(L"too early", SupportFull, L"");
    deviceType.AddCurrentDataSetFormat(L"TAV2-DS", L"");
    deviceType.AddSupportedDataSetFormat(L"TAV1-DS", SupportPartial, L"older");
    deviceType.AddDeviceBitmap(GraphicStateDevice, L"device.bmp");
    deviceType.AddDtmDocument(DocumentHelp, 1033, DocumentKindUrl, L"Help", L"http://example.invalid/help", L"");
    deviceType.AddDeviceIcon(GraphicStateDevice, L"device.ico");
    deviceType.AddBusCategory(HartProtocol, L"HART", 0);
    deviceType.AddDtmDocument(DocumentTechnicalDocumentation, 0, DocumentKindFile, L"Manual", L"manual.pdf", L"");
    deviceType.AddDeviceIcon(GraphicStateNone, L"plain.ico");
    deviceType.SetVersionInfo(L"Tav II URX HART", L"Velk", L"1.2.0", L"2019-03-27");
    deviceType.AddBusCategory(L"0000000B-387B-11D4-86E1-00E0987270B9", L"", 2);
    deviceType.SetDtmDevTypeID(L"8C2A1F00-0000-4000-8000-000000000001");
    deviceType.SetDtmDevTypeIDVersion(3);
    deviceType.SetDeviceTypeId(217);
    deviceType.SetSubDeviceType(L"positioner");
    deviceType.SetDeviceTypeInformationFromString(L"valve positioner");

    EXPECT_EQ(L"<fdt:DtmDeviceType dtmDevTypeID=\"8C2A1F00-0000-4000-8000-000000000001\" dtmDevTypeIDVersion=\"3\" "
              L"deviceTypeId=\"217\" subDeviceType=\"positioner\" deviceTypeInformation=\"valve positioner\">"
              L"<fdt:VersionInformation name=\"Tav II URX HART\" vendor=\"Velk\" version=\"1.2.0\" date=\"2019-03-27\"/>"
              L"<fdt:BusCategories>"
              L"<fdt:BusCategory busCategory=\"0000000B-387B-11D4-86E1-00E0987270B9\">"
              L"<fdt:CommunicationTypeEntry communicationType=\"supported\"/>"
              L"<fdt:CommunicationTypeEntry communicationType=\"required\"/></fdt:BusCategory>"
              L"<fdt:BusCategory busCategory=\"036D1498-387B-11D4-86E1-00E0987270B9\" busCategoryName=\"HART\">"
              L"<fdt:CommunicationTypeEntry communicationType=\"supported\"/></fdt:BusCategory>"
              L"</fdt:BusCategories>"
              L"<fdt:DeviceIcon path=\"plain.ico\"/>"
              L"<fdt:DeviceIcon deviceGraphicState=\"device\" path=\"device.ico\"/>"
              L"<fdt:DtmDocuments>"
              L"<fdt:DtmDocument label=\"Manual\" documentClassification=\"technicalDocumentation\">"
              L"<fdt:DocumentFile file=\"manual.pdf\"/></fdt:DtmDocument>"
              L"<fdt:DtmDocument label=\"Help\" documentClassification=\"help\" documentLanguageId=\"1033\">"
              L"<fdt:DocumentUrl url=\"http://example.invalid/help\"/></fdt:DtmDocument>"
              L"</fdt:DtmDocuments>"
              L"<fdt:DeviceBitmap deviceGraphicState=\"device\" path=\"device.bmp\"/>"
              L"<fdt:DataSetFormats><fdt:Current dataSetID=\"TAV2-DS\"/>"
              L"<fdt:Supported dataSetID=\"TAV1-DS\" levelOfSupport=\"partial\" description=\"older\"/>"
              L"</fdt:DataSetFormats>"
              L"</fdt:DtmDeviceType>",
              Canonical(deviceType));
    EXPECT_TRUE(deviceType.IsModified());

    // What the writers made is what the readers find, also after a round trip through the text.
    CDeviceType reloaded;
    reloaded.LoadFromXML(deviceType.WriteToXML());
    EXPECT_EQ(Canonical(deviceType), Canonical(reloaded));
    EXPECT_EQ(L"Tav II URX HART", Text(reloaded.GetVerInfo_Name()));
    EXPECT_EQ(L"plain.ico", Text(reloaded.GetDeviceIcon(GraphicStateNone)));
    EXPECT_EQ(L"TAV2-DS", Text(reloaded.GetCurrentDataSetFormat()));
    EXPECT_TRUE(reloaded.HasProtocol(HartProtocol));
}

TEST_F(DeviceTypeWritersTest, NewChildrenStandAroundTheOrderAnchors)
{
    CDeviceType deviceType = Loaded(Element(L"<fdt:SupportedLanguages/><fdt:ClassificationIds/>"));

    deviceType.AddCurrentDataSetFormat(L"DS", L"d");
    deviceType.AddDeviceBitmap(GraphicStateOem, L"oem.bmp");
    deviceType.AddBusCategory(HartProtocol, L"HART", 1);
    deviceType.SetVersionInfo(L"n", L"v", L"1", L"2020-01-02");

    EXPECT_EQ(L"<fdt:DtmDeviceType>"
              L"<fdt:VersionInformation name=\"n\" vendor=\"v\" version=\"1\" date=\"2020-01-02\"/>"
              L"<fdt:SupportedLanguages/>"
              L"<fdt:BusCategories><fdt:BusCategory busCategory=\"036D1498-387B-11D4-86E1-00E0987270B9\" "
              L"busCategoryName=\"HART\"><fdt:CommunicationTypeEntry communicationType=\"required\"/>"
              L"</fdt:BusCategory></fdt:BusCategories>"
              L"<fdt:DeviceBitmap deviceGraphicState=\"oem\" path=\"oem.bmp\"/>"
              L"<fdt:ClassificationIds/>"
              L"<fdt:DataSetFormats><fdt:Current dataSetID=\"DS\" description=\"d\"/></fdt:DataSetFormats>"
              L"</fdt:DtmDeviceType>",
              Canonical(deviceType));
}

TEST_F(DeviceTypeWritersTest, VersionInformationIsCreatedFirstAndThenOverwritten)
{
    CDeviceType deviceType = Loaded(Element(L"<fdt:BusCategories/>"));

    deviceType.SetVersionInfo(L"a", L"b", L"c", L"d");
    deviceType.SetVersionInfo(L"Tav II URX HART", L"", L"2.0", L"2021-12-31");

    EXPECT_EQ(L"<fdt:DtmDeviceType><fdt:VersionInformation name=\"Tav II URX HART\" vendor=\"\" version=\"2.0\" "
              L"date=\"2021-12-31\"/><fdt:BusCategories/></fdt:DtmDeviceType>",
              Canonical(deviceType));
}

TEST_F(DeviceTypeWritersTest, IconsWithoutStateAreOverwrittenOthersAdded)
{
    CDeviceType deviceType = Loaded(Element(L"<fdt:BusCategories/><fdt:DtmDocuments/>"));

    deviceType.AddDeviceIcon(GraphicStateDevice, L"device.ico");
    deviceType.AddDeviceIcon(GraphicStateDiagnosis, L"diagnosis.ico");
    deviceType.AddDeviceIcon(GraphicStateNone, L"first.ico");
    deviceType.AddDeviceIcon(GraphicStateNone, L"second.ico");

    EXPECT_EQ(L"<fdt:DtmDeviceType><fdt:BusCategories/>"
              L"<fdt:DeviceIcon path=\"second.ico\"/>"
              L"<fdt:DeviceIcon deviceGraphicState=\"diagnosis\" path=\"diagnosis.ico\"/>"
              L"<fdt:DeviceIcon deviceGraphicState=\"device\" path=\"device.ico\"/>"
              L"<fdt:DtmDocuments/></fdt:DtmDeviceType>",
              Canonical(deviceType));
}

TEST_F(DeviceTypeWritersTest, BitmapsAlwaysCarryTheirState)
{
    CDeviceType deviceType = Loaded(L"<fdt:DtmDeviceType/>");

    deviceType.AddDeviceBitmap(GraphicStateNone, L"none.bmp");
    deviceType.AddDeviceBitmap(static_cast<DeviceGraphicState>(9), L"nine.bmp");

    EXPECT_EQ(L"<fdt:DtmDeviceType><fdt:DeviceBitmap deviceGraphicState=\"\" path=\"nine.bmp\"/>"
              L"<fdt:DeviceBitmap deviceGraphicState=\"\" path=\"none.bmp\"/></fdt:DtmDeviceType>",
              Canonical(deviceType));
}

TEST_F(DeviceTypeWritersTest, BusCategoriesByCommunicationType)
{
    const std::pair<int, const wchar_t*> cases[] = {
        {0, L"<fdt:CommunicationTypeEntry communicationType=\"supported\"/>"},
        {1, L"<fdt:CommunicationTypeEntry communicationType=\"required\"/>"},
        {2, L"<fdt:CommunicationTypeEntry communicationType=\"supported\"/>"
            L"<fdt:CommunicationTypeEntry communicationType=\"required\"/>"},
        {5, L""},
    };
    for (const auto& c : cases) {
        CDeviceType deviceType = Loaded(L"<fdt:DtmDeviceType/>");
        deviceType.AddBusCategory(L"ID", L"", c.first);
        const std::wstring category = std::wstring(L"<fdt:BusCategory busCategory=\"ID\"") +
                                      (*c.second ? std::wstring(L">") + c.second + L"</fdt:BusCategory>" : L"/>");
        EXPECT_EQ(L"<fdt:DtmDeviceType><fdt:BusCategories>" + category + L"</fdt:BusCategories></fdt:DtmDeviceType>",
                  Canonical(deviceType))
            << c.first;
    }
}

TEST_F(DeviceTypeWritersTest, DocumentsOfEveryKind)
{
    CDeviceType deviceType = Loaded(L"<fdt:DtmDeviceType/>");

    deviceType.AddDtmDocument(DocumentMiscellaneous, 0, static_cast<DtmDocumentKind>(3), L"Nothing", L"t", L"p");
    deviceType.AddDtmDocument(DocumentOrderingInformation, 1031, DocumentKindProgram, L"Order", L"order.exe", L"/de");

    EXPECT_EQ(L"<fdt:DtmDeviceType><fdt:DtmDocuments>"
              L"<fdt:DtmDocument label=\"Order\" documentClassification=\"orderingInformation\" documentLanguageId=\"1031\">"
              L"<fdt:DocumentExe file=\"order.exe\" parameters=\"/de\"/></fdt:DtmDocument>"
              L"<fdt:DtmDocument label=\"Nothing\" documentClassification=\"miscellaneous\"/>"
              L"</fdt:DtmDocuments></fdt:DtmDeviceType>",
              Canonical(deviceType));
}

TEST_F(DeviceTypeWritersTest, TheCurrentDataSetFormatIsOverwrittenAndStaysFirst)
{
    CDeviceType deviceType = Loaded(L"<fdt:DtmDeviceType/>");

    deviceType.AddCurrentDataSetFormat(L"A", L"first");
    deviceType.AddSupportedDataSetFormat(L"S", SupportFull, L"");
    deviceType.AddCurrentDataSetFormat(L"B", L"");

    EXPECT_EQ(L"<fdt:DtmDeviceType><fdt:DataSetFormats><fdt:Current dataSetID=\"B\" description=\"\"/>"
              L"<fdt:Supported dataSetID=\"S\" levelOfSupport=\"full\" description=\"\"/>"
              L"</fdt:DataSetFormats></fdt:DtmDeviceType>",
              Canonical(deviceType));

    CDeviceType withoutCurrent = Loaded(Element(L"<fdt:DataSetFormats><fdt:Supported dataSetID='S'/></fdt:DataSetFormats>"));
    withoutCurrent.AddCurrentDataSetFormat(L"C", L"");
    EXPECT_EQ(L"<fdt:DtmDeviceType><fdt:DataSetFormats><fdt:Current dataSetID=\"C\"/>"
              L"<fdt:Supported dataSetID=\"S\"/></fdt:DataSetFormats></fdt:DtmDeviceType>",
              Canonical(withoutCurrent));
}

TEST_F(DeviceTypeWritersTest, ASupportedFormatBeforeTheCurrentOneIsRefusedAndLogged)
{
    CDeviceType deviceType = Loaded(L"<fdt:DtmDeviceType/>");
    testsupport::LogCapture log;

    deviceType.AddSupportedDataSetFormat(L"S", SupportPartial, L"d");

    EXPECT_EQ(L"<fdt:DtmDeviceType/>", Canonical(deviceType));
    EXPECT_FALSE(deviceType.IsModified());
    const std::string text = log.Text();
    EXPECT_NE(std::string::npos, text.find("Level: 1")) << text;
    EXPECT_NE(std::string::npos, text.find("CDeviceType::AddSupportedDataSetFormat")) << text;
    EXPECT_NE(std::string::npos, text.find("You should call CDeviceType::AddCurrentDataSetFormat first.")) << text;
}

TEST_F(DeviceTypeWritersTest, AttributeSettersWriteTheirTexts)
{
    CDeviceType deviceType = Loaded(L"<fdt:DtmDeviceType deviceTypeId='1'/>");

    deviceType.SetDtmDevTypeIDVersion(-1);
    deviceType.SetDeviceTypeId(4294967295UL);
    deviceType.SetDeviceTypeInformationFromString(L"a <b> & \"c\"");

    // The canonical form shows values unescaped.
    EXPECT_EQ(L"<fdt:DtmDeviceType deviceTypeId=\"4294967295\" dtmDevTypeIDVersion=\"-1\" "
              L"deviceTypeInformation=\"a <b> & \"c\"\"/>",
              Canonical(deviceType));
    EXPECT_EQ(L"a <b> & \"c\"", Text(deviceType.GetDeviceTypeInformation()));
    EXPECT_EQ(4294967295UL, deviceType.GetDeviceTypeId());

    CDeviceType reloaded;
    reloaded.LoadFromXML(deviceType.WriteToXML());
    EXPECT_EQ(L"a <b> & \"c\"", Text(reloaded.GetDeviceTypeInformation()));
}

class InformationFileTest : public DeviceTypeWritersTest {
protected:
    std::wstring File(const std::wstring& name, const std::string& content)
    {
        const std::wstring path = testsupport::MakeTempFolder(L"DeviceTypeInformation") + L"\\" + name;
        std::ofstream out(path.c_str(), std::ios::binary);
        out << content;
        return path;
    }

    StatusStandIn m_status;
};

TEST_F(InformationFileTest, TheFilesTextUpToAZeroByteBecomesTheInformation)
{
    const std::wstring path = File(L"info.txt", std::string("Positioner f\xfcr Ventile\0ignored", 31));
    CDeviceType deviceType(FrameDocument(L"<fdt:DtmDeviceType/>").c_str(), &m_status);
    deviceType.ClearModified();

    deviceType.SetDeviceTypeInformationFromFile(path.c_str());

    EXPECT_EQ(L"Positioner f\u00fcr Ventile", Text(deviceType.GetDeviceTypeInformation()));
    EXPECT_EQ(L"", Text(deviceType.GetDeviceTypeInformationPath())) << "an FDT 1.2 frame gets no path";
    EXPECT_TRUE(deviceType.IsModified());
}

TEST_F(InformationFileTest, AnFdt121FrameAlsoGetsThePathEvenOfAnEmptyFile)
{
    m_status.fdtVersion = 1;
    const std::wstring path = File(L"empty.txt", "");
    CDeviceType deviceType(FrameDocument(L"<fdt:DtmDeviceType/>").c_str(), &m_status);
    deviceType.ClearModified();

    deviceType.SetDeviceTypeInformationFromFile(path.c_str());

    EXPECT_EQ(L"<fdt:DtmDeviceType deviceTypeInformationPath=\"" + path + L"\"/>", Canonical(deviceType));
    EXPECT_TRUE(deviceType.IsModified());

    CDeviceType withoutStatus = Loaded(L"<fdt:DtmDeviceType/>");
    withoutStatus.SetDeviceTypeInformationFromFile(path.c_str());
    EXPECT_EQ(L"<fdt:DtmDeviceType/>", Canonical(withoutStatus));
}

TEST_F(InformationFileTest, AMissingFileIsLoggedAndChangesNothing)
{
    m_status.fdtVersion = 1;
    CDeviceType deviceType(FrameDocument(L"<fdt:DtmDeviceType/>").c_str(), &m_status);
    deviceType.ClearModified();
    testsupport::LogCapture log;

    deviceType.SetDeviceTypeInformationFromFile(L"C:\\no such folder\\info.txt");

    EXPECT_EQ(L"<fdt:DtmDeviceType/>", Canonical(deviceType));
    EXPECT_FALSE(deviceType.IsModified());
    EXPECT_NE(std::string::npos, log.Text().find("Missing File")) << log.Text();
    EXPECT_NE(std::string::npos, log.Text().find("Level: 1")) << log.Text();
}

} // namespace
