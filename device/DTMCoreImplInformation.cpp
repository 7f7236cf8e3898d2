// What the device class tells the frame about itself: the DTM information document and the
// device identification.
#include "device/DTMCoreImpl.h"

#include <string>

#include "device/DeviceIdentity.h"
#include "dtmbase/DTMInformationDocumentImpl.h"
#include "dtmbase/DeviceType.h"
#include "dtmbase/FdtEnumerationTypes.h"
#include "foundation/PathUtilities.h"

namespace {

const wchar_t kDtmName[] = L"Tav II URX Basic DTM";
const wchar_t kVendor[] = L"Pelgar Trelun";
const wchar_t kDeviceTypeName[] = L"Tav II URX HART";
const wchar_t kDeviceTypeDate[] = L"2007-06-20";
const wchar_t kHartProtocol[] = L"036D1498-387B-11D4-86E1-00E0987270B9";
const wchar_t kHartProtocolName[] = L"HART";
const wchar_t kIconFile[] = L"Tav2Urx.ico";

// Shared by both documents. An XML declaration is allowed only at the very start, so nothing may
// be put before this text.
const wchar_t kDocumentStart[] =
    L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
    L"<?xml-stylesheet type=\"text/xsl\" href=\"DTMStyleSheet.xsl\"?>";

std::wstring Decimal(unsigned value) { return std::to_wstring(value); }

// The skeleton that FillInformationDocument completes: the empty version attributes are filled in
// there, and the single device type entry is the one it fetches as index 0.
std::wstring InformationTemplate()
{
    // The first operand must be a std::wstring, since two wide literals or pointers cannot be
    // added with +.
    return std::wstring(kDocumentStart) +
           L"<FDT xmlns=\"x-schema:DTMInformationSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" "
           L"xmlns:fdtappid=\"x-schema:FDTApplicationIdSchema.xml\">"
           L"<DtmInfo>"
           L"<FDTVersion major=\"1\" minor=\"2\"/>"
           L"<fdt:VersionInformation name=\"\" version=\"\" vendor=\"\" date=\"\"/>"
           L"<DtmDeviceTypes>"
           L"<fdt:DtmDeviceType manufacturerId=\"" +
           Decimal(DeviceIdentity::kManufacturerCode) +
           L"\" classificationId=\"positioner\">"
           L"<fdt:VersionInformation name=\"\" version=\"\" vendor=\"\" date=\"\"/>"
           L"<fdt:SupportedLanguages><fdt:LanguageId languageId=\"1033\"/></fdt:SupportedLanguages>"
           L"<fdt:BusCategories/>"
           L"</fdt:DtmDeviceType>"
           L"</DtmDeviceTypes>"
           L"</DtmInfo>"
           L"</FDT>";
}

// The full path of the DTM library; empty when it does not fit MAX_PATH.
std::wstring DtmLibraryPath()
{
    wchar_t path[MAX_PATH] = {};
    // The module is passed explicitly because a null handle would give the path of the host's
    // executable.
    const DWORD length = GetModuleFileNameW(CDTMCoreImpl::GetDtmModule(), path, MAX_PATH);
    // A path that is too long makes the call return the buffer size, so 260 gives an empty string
    // while 259 characters are kept whole. A failed call returns 0 and gives an empty string as
    // well.
    return std::wstring(path, length < MAX_PATH ? length : 0);
}

} // namespace

void CDTMCoreImpl::FillInformationDocument(CDTMInformationDocumentImpl& document)
{
    // The template has to be loaded first: the calls below fill in entries of it.
    document.LoadTemplate(_bstr_t(InformationTemplate().c_str()));
    document.SetFdtVersion(1, 2, 0, 0);

    CVersionRecord record;
    // Version and date come from the library file's own version record, while name and vendor are
    // the constants above.
    record.Read(GetVersionLibrary(), DtmLibraryPath().c_str());
    document.SetVersionInformation(_bstr_t(kDtmName), _bstr_t(kVendor), record.GetVersion(), record.GetDate());

    // Without a device type entry there is nothing more to fill, and the document keeps just the
    // DTM's own version data.
    if (document.GetDeviceTypeCount() < 1)
        return;
    CDeviceType deviceType;
    // Nothing hands deviceType back to the document later, so the setters below rely on
    // GetDeviceType having tied it to entry 0.
    document.GetDeviceType(0, deviceType);
    deviceType.SetVersionInfo(_bstr_t(kDeviceTypeName), _bstr_t(kVendor), _bstr_t(DeviceIdentity::kDeviceTypeVersion),
                              _bstr_t(kDeviceTypeDate));
    deviceType.AddBusCategory(_bstr_t(kHartProtocol), _bstr_t(kHartProtocolName), CommunicationRequired);
    deviceType.SetDtmDevTypeID(_bstr_t(DeviceIdentity::kDtmDeviceTypeId));
    // The same identifier is declared as the current format and as a fully supported one. If the
    // current format changes, data sets in the old one stay declared only if its identifier is
    // kept in the supported list.
    deviceType.AddCurrentDataSetFormat(_bstr_t(DeviceIdentity::kDataSetFormatId), _bstr_t(L""));
    deviceType.AddSupportedDataSetFormat(_bstr_t(DeviceIdentity::kDataSetFormatId), SupportFull, _bstr_t(L""));
    // GoOnline compares the answer to command 0 with this same code, and with the manufacturer
    // code used in the template, and ends with kUnknownDevice on a mismatch. Sharing the constants
    // keeps the declared and the accepted device the same.
    deviceType.SetDeviceTypeId(DeviceIdentity::kDeviceTypeCode);
    deviceType.SetDeviceTypeInformationFromString(_bstr_t(DeviceIdentity::kDeviceDescriptionVersion));
    // The file name is appended directly, so the folder text has to end with its separator.
    deviceType.AddDeviceIcon(GraphicStateNone, GetDtmFolder() + kIconFile);
}

// Both parameters are ignored, so the answer is the same for every device type. Apart from the
// manufacturer code its values are fixed text, and nothing is read from a connected device.
_bstr_t CDTMCoreImpl::GetDeviceIdentificationInformation(CDeviceType&, const _bstr_t&)
{
    // The identification is a document of its own, not a device type: it is answered as built.
    const std::wstring document =
        std::wstring(kDocumentStart) +
        L"<FDT xmlns=\"x-schema:DTMInformationSchema.xml\" xmlns:fdt=\"x-schema:FDTHARTDeviceTypeIdentSchema.xml\" "
        L"xmlns:hartident=\"x-schema:FDTHARTDeviceTypeIdentSchema.xml\" "
        L"xmlns:fdtappid=\"x-schema:FDTApplicationIdSchema.xml\">"
        L"<DeviceIdentifications fdt:busCategory=\"HART\">"
        L"<DeviceIdentification hartident:idDTMSupportLevel=\"1\">"
        L"<IdBusProtocol/>"
        L"<IdBusProtocolVersion/>"
        L"<IdManufacturer hartident:manufacturerIdentificationCode=\"" +
        Decimal(DeviceIdentity::kManufacturerCode) +
        L"\"/>"
        L"<IdTypeID/>"
        L"<IdSoftwareRevision hartident:softwareRevision=\"1\"/>"
        L"<IdHardwareRevision hartident:hardwareRevision=\"3\"/>"
        L"<DeviceCommandRevisionLevel/>"
        L"<DeviceFlag/>"
        L"</DeviceIdentification>"
        L"</DeviceIdentifications>"
        L"</FDT>";
    // _bstr_t makes its own copy of the text, so the local string may end with the method.
    return _bstr_t(document.c_str());
}
