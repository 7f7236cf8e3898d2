// The XML tag filters: every step of the FDT 1.2 filter as a pair of an FDT 1.2.1 document and
// its FDT 1.2 form; the FDT 1.2.1 chain changes nothing; a failing filter sends the text out as
// it came and logs.
#include "dtmbase/XMLTagFilter_1_2.h"
#include "dtmbase/XMLTagFilter_1_2_1.h"
#include "tests/dtmbase/DocumentStandIns.h"
#include "tests/dtmbase/DocumentTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

using documenttest::Canonical;
using documenttest::Text;
using testsupport::LogCapture;

namespace {

enum class Kind { Parameter, Information, Functions };

std::wstring ParameterDocument(const std::wstring& fdtAttributes, const std::wstring& deviceType,
                               const std::wstring& device)
{
    return L"<FDT xmlns='x-schema:DTMParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
           L"fdt:storageState='persistent' fdt:dataSetState='default'" +
           fdtAttributes + L">" + deviceType + L"<DtmDevice fdt:tag='TV-1'>" + device + L"</DtmDevice></FDT>";
}

std::wstring InformationDocument(const std::wstring& version, const std::wstring& paths, const std::wstring& types)
{
    return L"<FDT xmlns='x-schema:DTMInformationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><DtmInfo>"
           L"<FDTVersion major='1' minor='2'" +
           version + L"/><fdt:VersionInformation name='N' version='V' vendor='W' date='D'/>" + paths +
           L"<DtmDeviceTypes>" + types + L"</DtmDeviceTypes></DtmInfo></FDT>";
}

std::wstring DeviceType(const std::wstring& attributes, const std::wstring& children)
{
    return L"<fdt:DtmDeviceType manufacturerId='94'" + attributes + L">" + children + L"</fdt:DtmDeviceType>";
}

// A device type in an information document, as far as its own filter goes.
std::wstring TypeInInformation(const std::wstring& attributes, const std::wstring& children)
{
    return InformationDocument(L"", L"", DeviceType(attributes, children));
}

std::wstring FunctionsDocument(const std::wstring& fdtAttributes, const std::wstring& content)
{
    return L"<FDT xmlns='x-schema:DTMFunctionsSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
           L"xmlns:appId='x-schema:FDTApplicationIdSchema.xml'" +
           fdtAttributes + L"><Functions label='L'>" + content + L"</Functions></FDT>";
}

const std::wstring Status = L"<Status enabled='1'/>";

struct FilterCase {
    const char* name;
    Kind kind;
    std::wstring input;
    std::wstring expected;
};

// Each pair shows one step; the other steps find nothing to change in it.
const FilterCase Cases[] = {
    // Parameter document
    {"ParameterModifiedInDevice", Kind::Parameter, ParameterDocument(L" fdt:modifiedInDevice='1'", L"", L""),
     ParameterDocument(L"", L"", L"")},
    {"ParameterDeviceType", Kind::Parameter,
     ParameterDocument(L"", DeviceType(L" dtmDevTypeID='X'", L""), L""),
     ParameterDocument(L"", DeviceType(L"", L""), L"")},
    {"ParameterChannelInformation", Kind::Parameter,
     ParameterDocument(L"", L"",
                       L"<fdt:ChannelReferences><fdt:ChannelReference idref='CH1'><fdt:ChannelInformation>"
                       L"<fdt:ChannelModes/></fdt:ChannelInformation></fdt:ChannelReference></fdt:ChannelReferences>"),
     ParameterDocument(L"", L"",
                       L"<fdt:ChannelReferences><fdt:ChannelReference idref='CH1'/></fdt:ChannelReferences>")},
    {"ParameterSecondBusInformation", Kind::Parameter,
     ParameterDocument(L"", L"",
                       L"<BusInformation><SlaveAddress slaveAddress='1'/></BusInformation>"
                       L"<BusInformation><SlaveAddress slaveAddress='2'/></BusInformation>"),
     ParameterDocument(L"", L"", L"<BusInformation><SlaveAddress slaveAddress='1'/></BusInformation>")},
    {"ParameterBusInformationParts", Kind::Parameter,
     ParameterDocument(L"", L"",
                       L"<BusInformation fdt:busCategory='036D1498-387B-11D4-86E1-00E0987270B9'>"
                       L"<fdt:BusRedundancy/><MasterSlaveBus busAddress='3' busMasterConfigurationPart='x'/>"
                       L"<SlaveAddress slaveAddress='2'/></BusInformation>"),
     ParameterDocument(L"", L"",
                       L"<BusInformation><MasterSlaveBus busAddress='3' busMasterConfigurationPart='x'/>"
                       L"</BusInformation>")},
    {"ParameterVariableDescriptions", Kind::Parameter,
     ParameterDocument(L"", L"",
                       L"<ExportedVariables><Variable><fdt:SemanticInformation/><fdt:LowerRawValue/>"
                       L"<fdt:UpperRawValue/><fdt:LowerRange><fdt:StringData/><fdt:NumberData/></fdt:LowerRange>"
                       L"<fdt:UpperRange><fdt:TimeData/></fdt:UpperRange></Variable></ExportedVariables>"),
     ParameterDocument(L"", L"",
                       L"<ExportedVariables><Variable><fdt:LowerRange><fdt:NumberData/></fdt:LowerRange>"
                       L"<fdt:UpperRange/></Variable></ExportedVariables>")},

    // Information document
    {"InformationSchemaPaths", Kind::Information,
     InformationDocument(L"", L"<DtmSchemaPaths><DtmSchemaPath fdt:busCategory='B' fdt:path='P'/></DtmSchemaPaths>",
                         DeviceType(L"", L"")),
     InformationDocument(L"", L"", DeviceType(L"", L""))},
    {"InformationReleaseAndBuild", Kind::Information,
     InformationDocument(L" release='1' build='0'", L"", DeviceType(L"", L"")),
     InformationDocument(L"", L"", DeviceType(L"", L""))},
    {"InformationEveryDeviceType", Kind::Information,
     InformationDocument(L"", L"", DeviceType(L" dtmDevTypeID='A'", L"") + DeviceType(L" dtmDevTypeID='B'", L"")),
     InformationDocument(L"", L"", DeviceType(L"", L"") + DeviceType(L"", L""))},

    // Device type
    {"DeviceTypeInformationPath", Kind::Information, TypeInInformation(L" deviceTypeInformationPath='p'", L""),
     TypeInInformation(L"", L"")},
    {"DeviceTypeClassification_1_2_1", Kind::Information, TypeInInformation(L" classificationId='controlValve'", L""),
     TypeInInformation(L"", L"")},
    {"DeviceTypeClassification_1_2", Kind::Information, TypeInInformation(L" classificationId='positioner'", L""),
     TypeInInformation(L" classificationId='positioner'", L"")},
    {"DeviceTypeDtmIds", Kind::Information, TypeInInformation(L" dtmDevTypeID='I' dtmDevTypeIDVersion='2'", L""),
     TypeInInformation(L"", L"")},
    {"DeviceTypePhysicalLayer", Kind::Information,
     TypeInInformation(L"", L"<fdt:BusCategories><fdt:BusCategory busCategory='B'><fdt:PhysicalLayer/>"
                            L"</fdt:BusCategory></fdt:BusCategories>"),
     TypeInInformation(L"", L"<fdt:BusCategories><fdt:BusCategory busCategory='B'/></fdt:BusCategories>")},
    {"DeviceTypeIconWithoutState", Kind::Information,
     TypeInInformation(L"", L"<fdt:DeviceIcons><fdt:DeviceIcon deviceGraphicState='device' path='1'/>"
                            L"<fdt:DeviceIcon path='2'/><fdt:DeviceIcon deviceGraphicState='oem' path='3'/>"
                            L"</fdt:DeviceIcons>"),
     TypeInInformation(L"", L"<fdt:DeviceIcons><fdt:DeviceIcon path='2'/></fdt:DeviceIcons>")},
    {"DeviceTypeIconsAllWithState", Kind::Information,
     TypeInInformation(L"", L"<fdt:DeviceIcons><fdt:DeviceIcon deviceGraphicState='device' path='1'/>"
                            L"<fdt:DeviceIcon deviceGraphicState='diagnosis' path='2'/>"
                            L"<fdt:DeviceIcon deviceGraphicState='oem' path='3'/></fdt:DeviceIcons>"),
     TypeInInformation(L"", L"<fdt:DeviceIcons><fdt:DeviceIcon path='1'/></fdt:DeviceIcons>")},
    {"DeviceTypeDocumentsBitmapsClassificationsFormats", Kind::Information,
     TypeInInformation(L"", L"<fdt:DtmDocuments><fdt:DtmDocument/></fdt:DtmDocuments>"
                            L"<fdt:DeviceBitmaps><fdt:DeviceBitmap/><fdt:DeviceBitmap/></fdt:DeviceBitmaps>"
                            L"<fdt:ClassificationIds/><fdt:DataSetFormats/>"),
     TypeInInformation(L"", L"<fdt:DeviceBitmaps/>")},
    {"DeviceTypeVariantsContainer", Kind::Information,
     TypeInInformation(L"", L"<fdt:DeviceTypeVariants><fdt:DeviceTypeVariant/><fdt:DeviceTypeVariant/>"
                            L"</fdt:DeviceTypeVariants>"),
     TypeInInformation(L"", L"")},
    {"DeviceTypeFirstVariantOnly", Kind::Information,
     TypeInInformation(L"", L"<fdt:DeviceTypeVariant id='1'/><fdt:DeviceTypeVariant id='2'/>"),
     TypeInInformation(L"", L"<fdt:DeviceTypeVariant id='2'/>")},

    // Functions document
    {"FunctionsDefaultFunctionId", Kind::Functions, FunctionsDocument(L" defaultFunctionId='1'", L""),
     FunctionsDocument(L"", L"")},
    {"FunctionsModuleId", Kind::Functions,
     FunctionsDocument(L"", L"<Functions label='G' moduleId='m'/><StandardFunctions moduleId='m'>"
                            L"<appId:ApplicationId applicationId='fdtConfiguration'/></StandardFunctions>"),
     FunctionsDocument(L"", L"<Functions label='G'/><StandardFunctions>"
                            L"<appId:ApplicationId applicationId='fdtConfiguration'/></StandardFunctions>")},
    {"FunctionsStandardGroup", Kind::Functions,
     FunctionsDocument(L"", L"<StandardFunctions fdt:name='g'><appId:ApplicationId applicationId='fdtIdentify'/>"
                            L"<Function fdt:name='f' functionId='7'>" + Status + L"</Function></StandardFunctions>"),
     FunctionsDocument(L"", L"<Functions fdt:name='g' label='fdtIdentify'><Function fdt:name='f' functionId='7'>" +
                                Status + L"</Function></Functions>")},
    {"FunctionsStandardGroupOf_1_2", Kind::Functions,
     FunctionsDocument(L"", L"<StandardFunctions fdt:name='g'><appId:ApplicationId applicationId='fdtDiagnosis'/>"
                            L"</StandardFunctions>"),
     FunctionsDocument(L"", L"<StandardFunctions fdt:name='g'><appId:ApplicationId applicationId='fdtDiagnosis'/>"
                            L"</StandardFunctions>")},
    {"FunctionsStandardFunction", Kind::Functions,
     FunctionsDocument(L"", L"<StandardFunction fdt:name='c' printableStandardFunction='true' "
                            L"resizableStandardFunction='1' functionId='5'>" + Status +
                                L"<appId:ApplicationId applicationId='fdtCalibration'/></StandardFunction>"),
     FunctionsDocument(L"", L"<Function fdt:name='c' functionId='5' label='fdtCalibration' printable='true' "
                            L"resizable='1'>" + Status + L"</Function>")},
    {"FunctionsStandardFunctionInConvertedGroup", Kind::Functions,
     FunctionsDocument(L"", L"<StandardFunctions><appId:ApplicationId applicationId='fdtMainOperation'/>"
                            L"<StandardFunction functionId='6'>" + Status +
                                L"<appId:ApplicationId applicationId='fdtNetworkManagement'/></StandardFunction>"
                                L"</StandardFunctions>"),
     FunctionsDocument(L"", L"<Functions label='fdtMainOperation'><Function functionId='6' "
                            L"label='fdtNetworkManagement'>" + Status + L"</Function></Functions>")},
    {"FunctionsApplicationIdsOfAFunction", Kind::Functions,
     FunctionsDocument(L"", L"<Function functionId='8'>" + Status +
                                L"<appId:FDTApplicationIds><appId:ApplicationId applicationId='fdtMainOperation'/>"
                                L"<appId:ApplicationId applicationId='fdtDiagnosis'/></appId:FDTApplicationIds>"
                                L"</Function>"),
     FunctionsDocument(L"", L"<Function functionId='8'>" + Status +
                                L"<appId:FDTApplicationIds><appId:ApplicationId applicationId='fdtDiagnosis'/>"
                                L"</appId:FDTApplicationIds></Function>")},
};

void Apply(CXMLTagFilterBase& filter, Kind kind, _bstr_t& text)
{
    switch (kind) {
    case Kind::Parameter:
        filter.FilterParameterDocument(text);
        break;
    case Kind::Information:
        filter.FilterInformationDocument(text);
        break;
    case Kind::Functions:
        filter.FilterFunctionsDocument(text);
        break;
    }
}

class TagFilterStep : public ::testing::TestWithParam<FilterCase> {
protected:
    testsupport::ComApartment m_com;
    standins::DTMStatus m_status;
};

TEST_P(TagFilterStep, Filter_1_2_GivesThe_1_2_Form)
{
    LogCapture::Path();
    LogCapture log;
    CXMLTagFilter_1_2 filter(&m_status);
    _bstr_t text(GetParam().input.c_str());
    Apply(filter, GetParam().kind, text);
    EXPECT_EQ(Canonical(GetParam().expected), Canonical(Text(text))) << log.Text();
}

TEST_P(TagFilterStep, Filter_1_2_1_LeavesTheTextAsItIs)
{
    CXMLTagFilter_1_2_1 filter(&m_status);
    _bstr_t text(GetParam().input.c_str());
    Apply(filter, GetParam().kind, text);
    EXPECT_EQ(GetParam().input, Text(text));
}

INSTANTIATE_TEST_SUITE_P(Steps, TagFilterStep, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

class TagFilter : public ::testing::Test {
protected:
    void SetUp() override { LogCapture::Path(); }

    testsupport::ComApartment m_com;
    standins::DTMStatus m_status;
};

TEST_F(TagFilter, Chain_1_2_1_DoesNotEvenReadTheText)
{
    CXMLTagFilter_1_2_1 filter(&m_status);
    const std::wstring notXml = L"<FDT fdt:modifiedInDevice='1'";
    for (Kind kind : {Kind::Parameter, Kind::Information, Kind::Functions}) {
        LogCapture log;
        _bstr_t text(notXml.c_str());
        Apply(filter, kind, text);
        EXPECT_EQ(notXml, Text(text));
        EXPECT_EQ("", log.Text());
    }
}

TEST_F(TagFilter, TextThatDoesNotParseGoesOutUnfilteredWithOneError)
{
    CXMLTagFilter_1_2 filter(&m_status);
    const std::wstring broken = L"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml' fdt:modifiedInDevice='1'>";
    for (Kind kind : {Kind::Parameter, Kind::Information, Kind::Functions}) {
        LogCapture log;
        _bstr_t text(broken.c_str());
        Apply(filter, kind, text);
        EXPECT_EQ(broken, Text(text));
        EXPECT_EQ(1u, LogCapture::Count(log.Text(), "Level: 1"));
    }
}

TEST_F(TagFilter, FailingStepSendsTheDocumentOutAsItCame)
{
    // A comment cannot be rebuilt as an element, so converting this group fails after the
    // earlier steps had already edited the document.
    const std::wstring input =
        FunctionsDocument(L" defaultFunctionId='1'", L"<StandardFunctions><!-- group -->"
                                                     L"<appId:ApplicationId applicationId='fdtIdentify'/>"
                                                     L"</StandardFunctions>");
    CXMLTagFilter_1_2 filter(&m_status);
    LogCapture log;
    _bstr_t text(input.c_str());
    filter.FilterFunctionsDocument(text);
    EXPECT_EQ(input, Text(text));
    EXPECT_EQ(1u, LogCapture::Count(log.Text(), "Level: 1"));
}

TEST_F(TagFilter, EveryChangeIsLoggedWithItsLevelNodeAndDocument)
{
    CXMLTagFilter_1_2 filter(&m_status);
    LogCapture log;
    _bstr_t text(ParameterDocument(L"", L"",
                                   L"<BusInformation><SlaveAddress slaveAddress='1'/></BusInformation>"
                                   L"<BusInformation><SlaveAddress slaveAddress='2'/></BusInformation>")
                     .c_str());
    filter.FilterParameterDocument(text);
    const std::string entries = log.Text();
    EXPECT_NE(std::string::npos, entries.find("Level: 2, TV-1")) << entries;
    EXPECT_NE(std::string::npos, entries.find("Removed element \"BusInformation\" from ParameterDocument")) << entries;
    EXPECT_NE(std::string::npos,
              entries.find("Removed attribute \"fdt:modifiedInDevice\" from node \"FDT\" in ParameterDocument"))
        << entries;
    EXPECT_EQ(0u, LogCapture::Count(entries, "Level: 1"));
}

TEST_F(TagFilter, MissingElementsAreLoggedAndTheFilterGoesOn)
{
    // No FDTVersion: both attribute removals fail and are logged; the schema paths still go.
    CXMLTagFilter_1_2 filter(&m_status);
    LogCapture log;
    _bstr_t text(L"<FDT xmlns='x-schema:DTMInformationSchema.xml'><DtmInfo><DtmSchemaPaths/></DtmInfo></FDT>");
    filter.FilterInformationDocument(text);
    EXPECT_EQ(Canonical(L"<FDT xmlns='x-schema:DTMInformationSchema.xml'><DtmInfo/></FDT>"), Canonical(Text(text)));
    EXPECT_EQ(2u, LogCapture::Count(log.Text(), "Level: 1"));
}

} // namespace
