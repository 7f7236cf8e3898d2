// What the DTM tells the frame about itself: the DTM information document with the version
// record of the maker's version library, and the HART device identification.
#include "DeviceDtmTestSupport.h"

#include <cstring>

#include "device/DTMCoreImpl.h"
#include "device/DeviceIdentity.h"
#include "device/VersionRecord.h"
#include "foundation/FdtCommonNamespaceManager.h"
#include "foundation/PathUtilities.h"
#include "foundation/XMLLoader.h"

namespace {

using namespace devicetest;

// Writes a UTF-16 text into a record at a byte offset, without terminator.
void Put(void* record, size_t offset, const wchar_t* text)
{
    // Written byte by byte, low byte first, so the offset counts bytes and not characters: "3" at
    // 2560 becomes 33 00 in hex. The end of the text depends on the record having been zeroed
    // before.
    unsigned char* bytes = static_cast<unsigned char*>(record);
    for (size_t i = 0; text[i]; ++i) {
        bytes[offset + 2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
        bytes[offset + 2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
    }
}

// Plays the version library with fixed answers and ignores the module path. The version goes to
// byte 2560 and the date to byte 4102, the places CVersionRecord reads.
BOOL WINAPI SampleLibrary(void* record, const wchar_t*)
{
    Put(record, 2560, L"3.4.5");
    Put(record, 4102, L"061110");
    return TRUE;
}

// Reports failure without touching the record, so anything readable afterwards could only be left
// from an earlier read.
BOOL WINAPI FailingLibrary(void*, const wchar_t*) { return FALSE; }

// A library that writes a version without terminator up to the date, and no digits.
BOOL WINAPI OverlongLibrary(void* record, const wchar_t*)
{
    // (4102 - 2560) / 2 is 771 characters, which fills the version field to its last byte and
    // leaves no room for a terminator. The date has the right length but an x among its digits.
    std::wstring text((4102 - 2560) / 2, L'v');
    Put(record, 2560, text.c_str());
    Put(record, 4102, L"06x110");
    return TRUE;
}

// The six digits are month, day and year: 061110 is 06, 11 and 10 and becomes 2010-06-11.
TEST(VersionRecord, SampleDateBecomesAnIsoDate)
{
    CVersionRecord record;
    EXPECT_TRUE(record.Read(&SampleLibrary, L"C:\\x.dll"));
    EXPECT_EQ(std::wstring(L"3.4.5"), static_cast<const wchar_t*>(record.GetVersion()));
    EXPECT_EQ(std::wstring(L"2010-06-11"), static_cast<const wchar_t*>(record.GetDate()));
}

// Each failing read follows a successful one, because an unused record would be empty anyway and
// prove nothing. A null function counts as a failed read and clears the record in the same way.
TEST(VersionRecord, FailingOrMissingLibraryLeavesNothingBehind)
{
    CVersionRecord record;
    ASSERT_TRUE(record.Read(&SampleLibrary, L"C:\\x.dll"));
    // The second read starts from a zeroed record: nothing of the first survives.
    EXPECT_FALSE(record.Read(&FailingLibrary, L"C:\\x.dll"));
    EXPECT_EQ(0u, record.GetVersion().length());
    EXPECT_EQ(0u, record.GetDate().length());
    ASSERT_TRUE(record.Read(&SampleLibrary, L"C:\\x.dll"));
    EXPECT_FALSE(record.Read(nullptr, L"C:\\x.dll"));
    EXPECT_EQ(0u, record.GetVersion().length());
}

// The read still succeeds with an unusable date: the version is kept at its full 771 characters
// and the date comes out empty, so neither field spoils the other.
TEST(VersionRecord, ReadsStayInsideTheirFields)
{
    CVersionRecord record;
    EXPECT_TRUE(record.Read(&OverlongLibrary, L"C:\\x.dll"));
    // The version stops where the date begins; a date that is not six digits is no date.
    EXPECT_EQ((4102u - 2560u) / 2, record.GetVersion().length());
    EXPECT_EQ(0u, record.GetDate().length());
}

// Loads the library that the build puts beside the DTM and calls it through the same function type
// as the functions above.
class StandInVersionLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_library = LoadLibraryW(testsupport::BuildPath(L"device\\VelkVersionInfoU.dll").c_str());
        // A failed assertion here skips the test body, but TearDown still runs, which is why the
        // handle starts as null and is tested before it is freed.
        ASSERT_TRUE(m_library);
        // The function is looked up by ordinal 2, which MAKEINTRESOURCEA packs into the name
        // argument. The cast is unchecked, so the signature must agree with what the library
        // exports there.
        m_fill = reinterpret_cast<VersionRecordFiller>(GetProcAddress(m_library, MAKEINTRESOURCEA(2)));
        ASSERT_TRUE(m_fill);
    }
    void TearDown() override
    {
        if (m_library)
            FreeLibrary(m_library);
    }
    HMODULE m_library = nullptr;
    // Points into the loaded library and is valid until TearDown frees it.
    VersionRecordFiller m_fill = nullptr;
};

// The expected version and date are those of the built DTM module, so they have to change together
// with it. The information document further down is expected to carry the same two values.
TEST_F(StandInVersionLibrary, FillsTheRecordFromTheModulesVersion)
{
    CVersionRecord record;
    EXPECT_TRUE(record.Read(m_fill, testsupport::BuildPath(L"device\\Tav2UrxBasicDTM.dll").c_str()));
    EXPECT_EQ(std::wstring(L"1.0.0.1"), static_cast<const wchar_t*>(record.GetVersion()));
    EXPECT_EQ(std::wstring(L"2026-12-26"), static_cast<const wchar_t*>(record.GetDate()));
    // Ordinal 3, the About box, is there too; the library names nothing.
    EXPECT_TRUE(GetProcAddress(m_library, MAKEINTRESOURCEA(3)));
    EXPECT_FALSE(GetProcAddress(m_library, "VelkGetVersionRecord"));
}

TEST_F(StandInVersionLibrary, FailsForAModuleWithoutVersion)
{
    // The test program itself serves as the module without a version, so giving it a version
    // resource would break this test.
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    CVersionRecord record;
    EXPECT_FALSE(record.Read(m_fill, self));
    EXPECT_EQ(0u, record.GetVersion().length());
    EXPECT_EQ(0u, record.GetDate().length());
}

// Loads the schemas on top of the device fixture, since the documents are both validated against
// them and searched by XPath.
class Information : public DeviceDtmFixture {
protected:
    void SetUp() override
    {
        DeviceDtmFixture::SetUp();
        GetXMLLoader()->LoadSchemas(_bstr_t(testsupport::TestDataPath(L"schemas").c_str()));
    }

    // Parses with the common FDT namespace manager; the information test then selects with the
    // dtmInfo and fdt prefixes without declaring them itself. Callers check the result for null
    // before searching it.
    CComPtr<IXMLDOMDocument2> Parse(const std::wstring& xml)
    {
        CComPtr<IXMLDOMDocument2> document;
        GetXMLLoader()->LoadFromString(document, B(xml), false, GetFdtCommonNamespaceManager());
        return document;
    }
    // Returns the text of the first match. A path without a match gives "<missing>", which keeps
    // an absent attribute apart from one that is present but empty.
    std::wstring Attribute(IXMLDOMDocument2* document, const wchar_t* xpath)
    {
        CComPtr<IXMLDOMNode> node;
        // Both conditions are needed: selectSingleNode reports no match with S_FALSE, which is not
        // a failure, and leaves the node null.
        if (FAILED(document->selectSingleNode(B(xpath), node.put())) || !node)
            return L"<missing>";
        OutText text;
        node->get_text(&text);
        return text.Str();
    }
};

// Validates the document as a whole first and then checks single values. The DTM and the device
// type have separate VersionInformation elements, so the paths name the parent to tell them apart.
TEST_F(Information, DescribesTheDtmAndItsDeviceType)
{
    MakeConfigured();
    OutText document;
    ASSERT_EQ(S_OK, As<IDtmInformation>()->GetInformation(&document));
    ASSERT_FALSE(document.Str().empty());
    // Validate reports an invalid document by throwing; the text is printed along with the
    // failure.
    EXPECT_NO_THROW(GetXMLLoader()->Validate(B(L"information"), B(document.Str()), true)) << document.Str();

    CComPtr<IXMLDOMDocument2> parsed = Parse(document.Str());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(L"1", Attribute(parsed, L"//dtmInfo:DtmInfo/dtmInfo:FDTVersion/@major"));
    EXPECT_EQ(L"2", Attribute(parsed, L"//dtmInfo:DtmInfo/dtmInfo:FDTVersion/@minor"));
    EXPECT_EQ(L"Tav II URX Basic DTM", Attribute(parsed, L"//dtmInfo:DtmInfo/fdt:VersionInformation/@name"));
    EXPECT_EQ(L"Pelgar Trelun", Attribute(parsed, L"//dtmInfo:DtmInfo/fdt:VersionInformation/@vendor"));
    EXPECT_EQ(L"1.0.0.1", Attribute(parsed, L"//dtmInfo:DtmInfo/fdt:VersionInformation/@version"));
    EXPECT_EQ(L"2026-12-26", Attribute(parsed, L"//dtmInfo:DtmInfo/fdt:VersionInformation/@date"));

    // Common start of the device type's paths. A single slash after it reaches a direct child, a
    // double one a descendant at any depth, as for the language and bus entries.
    const std::wstring type = L"//fdt:DtmDeviceType";
    EXPECT_EQ(std::to_wstring(DeviceIdentity::kManufacturerCode), Attribute(parsed, (type + L"/@manufacturerId").c_str()));
    EXPECT_EQ(std::to_wstring(DeviceIdentity::kDeviceTypeCode), Attribute(parsed, (type + L"/@deviceTypeId").c_str()));
    EXPECT_EQ(L"positioner", Attribute(parsed, (type + L"/@classificationId").c_str()));
    EXPECT_EQ(DeviceIdentity::kDtmDeviceTypeId, Attribute(parsed, (type + L"/@dtmDevTypeID").c_str()));
    EXPECT_EQ(DeviceIdentity::kDeviceDescriptionVersion, Attribute(parsed, (type + L"/@deviceTypeInformation").c_str()));
    EXPECT_EQ(L"Tav II URX HART", Attribute(parsed, (type + L"/fdt:VersionInformation/@name").c_str()));
    EXPECT_EQ(DeviceIdentity::kDeviceTypeVersion, Attribute(parsed, (type + L"/fdt:VersionInformation/@version").c_str()));
    EXPECT_EQ(L"2007-06-20", Attribute(parsed, (type + L"/fdt:VersionInformation/@date").c_str()));
    EXPECT_EQ(L"1033", Attribute(parsed, (type + L"//fdt:LanguageId/@languageId").c_str()));
    EXPECT_EQ(L"HART", Attribute(parsed, (type + L"//fdt:BusCategory/@busCategoryName").c_str()));
    EXPECT_EQ(L"required", Attribute(parsed, (type + L"//fdt:CommunicationTypeEntry/@communicationType").c_str()));
    // The data set format in use must also be listed as supported, so both attributes carry the
    // same id.
    EXPECT_EQ(DeviceIdentity::kDataSetFormatId, Attribute(parsed, (type + L"//fdt:Current/@dataSetID").c_str()));
    EXPECT_EQ(DeviceIdentity::kDataSetFormatId, Attribute(parsed, (type + L"//fdt:Supported/@dataSetID").c_str()));

    // The icon lies beside the DTM library, which the frame loaded from the build tree.
    const std::wstring icon = Attribute(parsed, (type + L"/fdt:DeviceIcon/@path").c_str());
    // The icon is given by its path without a graphic state, so this attribute is expected to be
    // absent.
    EXPECT_EQ(L"<missing>", Attribute(parsed, (type + L"/fdt:DeviceIcon/@deviceGraphicState").c_str()));
    EXPECT_NE(std::wstring::npos, icon.find(L"\\Tav2Urx.ico")) << icon;
    EXPECT_TRUE(FileExists(B(icon))) << icon;
    EXPECT_TRUE(FileExists(B(testsupport::BuildPath(L"device\\Tav2Urx.ico"))));
}

// Asks for the identification of the DTM's own device type under the HART protocol and checks the
// codes that a frame can compare with a connected device.
TEST_F(Information, IdentifiesTheHartDevice)
{
    MakeConfigured();
    CComPtr<IDtmInformation2> information = As<IDtmInformation2>();
    ASSERT_TRUE(information);
    OutText document;
    ASSERT_EQ(S_OK, information->GetDeviceIdentificationInformation(B(DeviceTypeDocument()), B(kHartProtocol), &document));
    ASSERT_FALSE(document.Str().empty());
    EXPECT_NO_THROW(GetXMLLoader()->Validate(B(L"identification"), B(document.Str()), true)) << document.Str();
    CComPtr<IXMLDOMDocument2> parsed = Parse(document.Str());
    ASSERT_TRUE(parsed);
    // Declares the prefixes i and h for the paths below and must come before the first of them.
    // The elements belong to the information schema but their attributes to the HART one, hence
    // @h: in each path.
    parsed->setProperty(B(L"SelectionNamespaces"),
                        _variant_t(L"xmlns:i='x-schema:DTMInformationSchema.xml' "
                                   L"xmlns:h='x-schema:FDTHARTDeviceTypeIdentSchema.xml'"));
    EXPECT_EQ(L"HART", Attribute(parsed, L"//i:DeviceIdentifications/@h:busCategory"));
    EXPECT_EQ(L"1", Attribute(parsed, L"//i:DeviceIdentification/@h:idDTMSupportLevel"));
    EXPECT_EQ(std::to_wstring(DeviceIdentity::kManufacturerCode),
              Attribute(parsed, L"//i:IdManufacturer/@h:manufacturerIdentificationCode"));
    EXPECT_EQ(L"1", Attribute(parsed, L"//i:IdSoftwareRevision/@h:softwareRevision"));
    EXPECT_EQ(L"3", Attribute(parsed, L"//i:IdHardwareRevision/@h:hardwareRevision"));
}

// The name differs from the supported one in letter case alone, Hart against HART, and that is
// enough for a refusal.
TEST_F(Information, IdentificationRefusesAnotherDeviceType)
{
    MakeConfigured();
    OutText document;
    ASSERT_EQ(S_OK, As<IDtmInformation2>()->GetDeviceIdentificationInformation(
                        B(DeviceTypeDocument(L"Tav II URX Hart")), B(kHartProtocol), &document));
    // The call itself succeeds: the refusal shows as an empty document and as an error message
    // sent to the frame, so a caller has to look at the text and not just at the result code.
    EXPECT_EQ(L"", document.Str());
    const std::vector<std::wstring> errors = ErrorMessages();
    // Stops the test here when no message arrived, since front() on an empty vector is undefined.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(L"unsupported device type.", errors.front());
}

} // namespace
