// The DTM information document: the device class's template filled through the document's
// operations and the device-type descriptors it attaches, for FDT 1.2 and FDT 1.2.1 frames.
#include "dtmbase/DTMInformationDocumentImpl.h"
#include "dtmbase/DeviceType.h"
#include "dtmbase/XMLTagFilter_1_2.h"
#include "foundation/BaseException.h"
#include "tests/dtmbase/DocumentStandIns.h"
#include "tests/dtmbase/DocumentTestSupport.h"
#include "tests/support/CaughtException.h"
#include "tests/support/Texts.h"

#include <gtest/gtest.h>

#include <functional>

using documenttest::ChildNames;
using documenttest::Count;
using documenttest::Parse;
using documenttest::Select;
using documenttest::Text;
using documenttest::Value;

namespace {

// A template of the shape the device class loads.
const wchar_t Template[] =
    L"<?xml version='1.0' encoding='UTF-16'?>"
    L"<?xml-stylesheet type='text/xsl' href='DTMStyleSheet.xsl'?>"
    L"<FDT xmlns='x-schema:DTMInformationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
    L"xmlns:fdtappid='x-schema:FDTApplicationIdSchema.xml'>"
    L"<DtmInfo><FDTVersion major='1' minor='2'/><fdt:VersionInformation name='' version='' vendor='' date=''/>"
    L"<DtmDeviceTypes><fdt:DtmDeviceType manufacturerId='94' classificationId='positioner'>"
    L"<fdt:VersionInformation name='' version='' vendor='' date=''/>"
    L"<fdt:SupportedLanguages><fdt:LanguageId languageId='1033'/></fdt:SupportedLanguages>"
    L"<fdt:BusCategories/></fdt:DtmDeviceType></DtmDeviceTypes></DtmInfo></FDT>";

const wchar_t DeviceTypeText[] =
    L"<fdt:DtmDeviceType xmlns:fdt='x-schema:FDTDataTypesSchema.xml' manufacturerId='94' "
    L"classificationId='positioner' dtmDevTypeID='ID-1'><fdt:VersionInformation name='Tav II URX HART' "
    L"version='1' vendor='V' date='2020-01-01'/></fdt:DtmDeviceType>";

using testsupport::ErrorCodeOf;

class InformationDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        documenttest::LoadTestSchemas();
        m_document.SetDTMStatus(&m_status);
    }

    // What the device class does with a fresh document.
    void Fill()
    {
        m_document.LoadTemplate(_bstr_t(Template));
        m_document.SetFdtVersion(1, 2, 0, 0);
        m_document.SetVersionInformation(_bstr_t(L"Tav II URX DTM"), _bstr_t(L"Vendor"), _bstr_t(L"1.0.0"),
                                         _bstr_t(L"2020-06-01"));
    }

    std::wstring Xml() { return Text(m_document.GetXML()); }

    testsupport::ComApartment m_com;
    standins::DTMStatus m_status;
    CDTMInformationDocumentImpl m_document;
};

TEST_F(InformationDocument, FilledForAnFdt_1_2_Frame)
{
    m_status.fdtVersion = 0;
    Fill();
    const std::wstring xml = Xml();
    EXPECT_EQ(L"1", Value(xml, L"//FDTVersion/@major"));
    EXPECT_EQ(L"2", Value(xml, L"//FDTVersion/@minor"));
    EXPECT_EQ(L"<none>", Value(xml, L"//FDTVersion/@release"));
    EXPECT_EQ(L"<none>", Value(xml, L"//FDTVersion/@build"));
    EXPECT_EQ(L"Tav II URX DTM", Value(xml, L"//DtmInfo/fdt:VersionInformation/@name"));
    EXPECT_EQ(L"Vendor", Value(xml, L"//DtmInfo/fdt:VersionInformation/@vendor"));
    EXPECT_EQ(L"1.0.0", Value(xml, L"//DtmInfo/fdt:VersionInformation/@version"));
    EXPECT_EQ(L"2020-06-01", Value(xml, L"//DtmInfo/fdt:VersionInformation/@date"));
    // Only the DTM's own version information.
    EXPECT_EQ(L"", Value(xml, L"//fdt:DtmDeviceType/fdt:VersionInformation/@name"));
    EXPECT_NO_THROW(GetXMLLoader()->Validate(_bstr_t(L"information"), _bstr_t(xml.c_str()), true)) << xml;
}

TEST_F(InformationDocument, FilledForAnFdt_1_2_1_Frame)
{
    m_status.fdtVersion = 1;
    Fill();
    const std::wstring xml = Xml();
    EXPECT_EQ(L"1", Value(xml, L"//FDTVersion/@major"));
    EXPECT_EQ(L"2", Value(xml, L"//FDTVersion/@minor"));
    EXPECT_EQ(L"0", Value(xml, L"//FDTVersion/@release"));
    EXPECT_EQ(L"0", Value(xml, L"//FDTVersion/@build"));
    EXPECT_NO_THROW(GetXMLLoader()->Validate(_bstr_t(L"information"), _bstr_t(xml.c_str()), true)) << xml;
    // The FDT 1.2 filter turns it into what the FDT 1.2 frame gets.
    _bstr_t filtered(xml.c_str());
    CXMLTagFilter_1_2(&m_status).FilterInformationDocument(filtered);
    EXPECT_EQ(L"<none>", Value(Text(filtered), L"//FDTVersion/@release"));
}

// An FDT 1.2 frame's version has no release or build; the blanks around a number are read past.
TEST_F(InformationDocument, VersionAsTheFramesFdtVersionReadsIt)
{
    const wchar_t plain[] = L"<FDT xmlns='x-schema:DTMInformationSchema.xml'><DtmInfo><FDTVersion major='1' "
                            L"minor='2' release='3' build='4'/></DtmInfo></FDT>";
    const wchar_t padded[] = L"<FDT xmlns='x-schema:DTMInformationSchema.xml'><DtmInfo><FDTVersion major=' 1' "
                             L"minor='2 ' release=' 3 ' build='&#10;4&#9;'/></DtmInfo></FDT>";
    const struct {
        const wchar_t* document;
        unsigned long fdtVersion;
        unsigned long release;
        unsigned long build;
    } cases[] = {{plain, 0, 0, 0}, {plain, 1, 3, 4}, {padded, 0, 0, 0}, {padded, 1, 3, 4}};
    for (const auto& c : cases) {
        m_document.LoadTemplate(_bstr_t(c.document));
        m_status.fdtVersion = c.fdtVersion;
        unsigned long major = 9, minor = 9, release = 9, build = 9;
        m_document.GetFdtVersion(major, minor, release, build);
        EXPECT_EQ(1u, major) << testsupport::Narrow(c.document);
        EXPECT_EQ(2u, minor) << testsupport::Narrow(c.document);
        EXPECT_EQ(c.release, release) << testsupport::Narrow(c.document);
        EXPECT_EQ(c.build, build) << testsupport::Narrow(c.document);
    }
}

TEST_F(InformationDocument, VersionThatIsMissingOrNotANumber)
{
    m_status.fdtVersion = 1;
    unsigned long major, minor, release, build;
    m_document.LoadTemplate(_bstr_t(Template)); // no release
    EXPECT_EQ(550, ErrorCodeOf([&] { m_document.GetFdtVersion(major, minor, release, build); }));
    m_document.LoadTemplate(_bstr_t(
        L"<FDT xmlns='x-schema:DTMInformationSchema.xml'><DtmInfo><FDTVersion major='one' minor='2'/></DtmInfo></FDT>"));
    EXPECT_EQ(550, ErrorCodeOf([&] { m_document.GetFdtVersion(major, minor, release, build); }));
    // A sign is no part of the schema's unsigned number.
    m_document.LoadTemplate(_bstr_t(
        L"<FDT xmlns='x-schema:DTMInformationSchema.xml'><DtmInfo><FDTVersion major='+1' minor='2' release='0' "
        L"build='0'/></DtmInfo></FDT>"));
    EXPECT_EQ(550, ErrorCodeOf([&] { m_document.GetFdtVersion(major, minor, release, build); }));
}

TEST_F(InformationDocument, DeviceTypeIsEditedInPlace)
{
    Fill();
    EXPECT_EQ(1, m_document.GetDeviceTypeCount());
    CDeviceType deviceType;
    ASSERT_TRUE(m_document.GetDeviceType(0, deviceType));
    deviceType.SetVersionInfo(_bstr_t(L"Tav II URX HART"), _bstr_t(L"V"), _bstr_t(L"2.0"), _bstr_t(L"2020-01-01"));
    const std::wstring xml = Xml();
    EXPECT_EQ(L"Tav II URX HART", Value(xml, L"//DtmDeviceTypes/fdt:DtmDeviceType/fdt:VersionInformation/@name"));
    EXPECT_EQ(L"2.0", Value(xml, L"//DtmDeviceTypes/fdt:DtmDeviceType/fdt:VersionInformation/@version"));
}

TEST_F(InformationDocument, DeviceTypeBeyondTheCountLeavesTheDescriptorAlone)
{
    Fill();
    CDeviceType deviceType(_bstr_t(DeviceTypeText), &m_status);
    EXPECT_FALSE(m_document.GetDeviceType(1, deviceType));
    EXPECT_EQ(L"ID-1", Text(deviceType.GetDtmDevTypeID()));
}

TEST_F(InformationDocument, SchemaPathsStandBetweenVersionAndDeviceTypesLastCallFirst)
{
    Fill();
    m_document.AddSchemaPath(_bstr_t(L"036D1498-387B-11D4-86E1-00E0987270B9"), _bstr_t(L"first"));
    m_document.AddSchemaPath(_bstr_t(L"036D1499-387B-11D4-86E1-00E0987270B9"), _bstr_t(L"second"));
    CComPtr<IXMLDOMDocument2> document = Parse(Xml());
    EXPECT_EQ(L"FDTVersion fdt:VersionInformation DtmSchemaPaths DtmDeviceTypes", ChildNames(Select(document, L"//DtmInfo")));
    EXPECT_EQ(1, Count(document, L"//DtmSchemaPaths"));
    EXPECT_EQ(L"second", Value(document, L"//DtmSchemaPaths/DtmSchemaPath/@fdt:path"));
    EXPECT_EQ(L"036D1499-387B-11D4-86E1-00E0987270B9", Value(document, L"//DtmSchemaPaths/DtmSchemaPath/@fdt:busCategory"));
    EXPECT_EQ(2, Count(document, L"//DtmSchemaPaths/DtmSchemaPath"));
    m_status.fdtVersion = 1;
    m_document.SetFdtVersion(1, 2, 0, 0);
    EXPECT_NO_THROW(GetXMLLoader()->Validate(_bstr_t(L"information"), m_document.GetXML(), true)) << Xml();
}

TEST_F(InformationDocument, AddedDeviceTypeIsACopy)
{
    Fill();
    const std::wstring before = Xml();
    m_document.AddDeviceType(nullptr);
    EXPECT_EQ(before, Xml());

    CDeviceType deviceType(_bstr_t(DeviceTypeText), &m_status);
    m_document.AddDeviceType(&deviceType);
    EXPECT_EQ(2, m_document.GetDeviceTypeCount());
    deviceType.SetDtmDevTypeID(_bstr_t(L"ID-2"));
    EXPECT_EQ(L"ID-1", Value(Xml(), L"//DtmDeviceTypes/fdt:DtmDeviceType[1]/@dtmDevTypeID"));
}

TEST_F(InformationDocument, ContainsDeviceTypeComparesIdAndNameExactly)
{
    Fill();
    CDeviceType own(_bstr_t(DeviceTypeText), &m_status);
    m_document.AddDeviceType(&own);
    struct {
        const wchar_t* id;
        const wchar_t* name;
        bool contained;
    } cases[] = {{L"ID-1", L"Tav II URX HART", true},
                 {L"ID-1", L"tav ii urx hart", false},
                 {L"ID-2", L"Tav II URX HART", false}};
    for (const auto& c : cases) {
        CDeviceType other(_bstr_t(DeviceTypeText), &m_status);
        other.SetDtmDevTypeID(_bstr_t(c.id));
        other.SetVersionInfo(_bstr_t(c.name), _bstr_t(L"V"), _bstr_t(L"1"), _bstr_t(L"2020-01-01"));
        EXPECT_EQ(c.contained, m_document.ContainsDeviceType(other)) << c.id;
    }
}

TEST_F(InformationDocument, NoDocumentAndTemplatesThatDoNotLoad)
{
    EXPECT_EQ(528, ErrorCodeOf([&] { m_document.GetXML(); }));
    EXPECT_EQ(nullptr, m_document.GetDocument().get());
    Fill();
    EXPECT_EQ(526, ErrorCodeOf([&] { m_document.LoadTemplate(_bstr_t(L"<FDT><DtmInfo></FDT>")); }));
    EXPECT_EQ(528, ErrorCodeOf([&] { m_document.GetXML(); }));
    EXPECT_EQ(526, ErrorCodeOf([&] {
        m_document.LoadTemplateFromFile(_bstr_t(testsupport::TestDataPath(L"schemas\\NoSuchTemplate.xml").c_str()));
    }));
}

TEST_F(InformationDocument, TemplateWithoutItsContainers)
{
    m_document.LoadTemplate(_bstr_t(L"<FDT xmlns='x-schema:DTMInformationSchema.xml'/>"));
    EXPECT_EQ(549, ErrorCodeOf([&] { m_document.AddSchemaPath(_bstr_t(L"b"), _bstr_t(L"p")); }));
    CDeviceType deviceType(_bstr_t(DeviceTypeText), &m_status);
    EXPECT_EQ(549, ErrorCodeOf([&] { m_document.AddDeviceType(&deviceType); }));
    EXPECT_EQ(documenttest::Canonical(L"<FDT xmlns='x-schema:DTMInformationSchema.xml'/>"), Text(m_document.GetXML()));
}

} // namespace
