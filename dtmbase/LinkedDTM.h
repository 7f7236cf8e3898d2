#pragma once
// One DTM linked below a channel of this DTM in the frame's topology: its system tag, tag,
// device-type name and bus address.
#include <windows.h>
#include <comutil.h>

class CBusInformation;
class IContainerServices;

class CLinkedDTM {
public:
    virtual ~CLinkedDTM() = default;
    // Takes ownership of busInformation; container is not owned. True when the linked DTM
    // could be read.
    virtual bool Initialize(const _bstr_t& systemTag, CBusInformation* busInformation,
                            IContainerServices* container) = 0;
    // Writes a new bus address into the linked DTM and reads it back.
    virtual void SetBusInformation(const _bstr_t& xml) = 0;
    virtual _bstr_t GetBusInformation() = 0;
    virtual _bstr_t GetTag() = 0;
    virtual _bstr_t GetDeviceTypeName() = 0;
};
