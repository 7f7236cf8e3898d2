#pragma once
// Who the supported positioner is and how this DTM names its device type. The simulated device
// includes this header as well, so that the DTM and the device it is tested against agree by
// construction; nothing else may repeat these values.
#include <cstdint>

namespace DeviceIdentity {

// Compared with manufacturerCode and deviceTypeCode of HART command 0.
constexpr uint8_t kManufacturerCode = 0xF9;
constexpr uint8_t kDeviceTypeCode = 0xB4;

// The device type as the DTM information document describes it: the version text is made of the
// two codes above (decimal) and the device-description revision; the device-description version
// names the same three numbers.
constexpr const wchar_t* kDeviceTypeVersion = L"249.180.1";
constexpr const wchar_t* kDeviceDescriptionVersion = L"DD 249/180 revision 1";

// The DTM's own identifiers of its device type and of the format of its data set.
constexpr const wchar_t* kDtmDeviceTypeId = L"FEFC7721-C718-4E9E-BA86-11E1CE5C3F6B";
constexpr const wchar_t* kDataSetFormatId = L"B66FC1FF-B019-40C6-8C7A-678862BEB9E8";

} // namespace DeviceIdentity
