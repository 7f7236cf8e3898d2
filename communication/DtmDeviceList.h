#pragma once
// The FDT device list (x-schema:DTMDeviceListSchema.xml) that the frame hands to a channel when
// it asks for its children's addresses: the document is the data, one CDtmDevice per Device
// element in document order. Nothing here catches; failures reach the channel.
#include <windows.h>
#include <comutil.h>
#include <memory>
#include <vector>

#include "communication/DtmDevice.h"
#include "platform/com/ComPtr.h"
#include "platform/xmlschema/MsxmlUuids.h"

class CDtmDeviceList {
public:
    CDtmDeviceList();
    virtual ~CDtmDeviceList();
    CDtmDeviceList(const CDtmDeviceList&) = delete;
    CDtmDeviceList& operator=(const CDtmDeviceList&) = delete;

    // Drops the devices and the document.
    void Clear();
    // Replaces the list by the text's devices; 526 for a text that does not load or validate
    // (the list is empty then).
    void Load(const _bstr_t& xml);
    // Takes ownership; 551 for null.
    void AddDtmDevice(CDtmDevice* device);
    // The document as the DOM writes it now, with every change made through the devices' nodes;
    // 528 before a load.
    _bstr_t GetXML();

    size_t GetCount() const { return m_devices.size(); }
    // Still owned by the list; 513 for an index out of range.
    CDtmDevice* GetAt(size_t index) const;

private:
    CComPtr<IXMLDOMDocument2> m_document;
    // Before the document: the devices go first, their nodes belong to it.
    std::vector<std::unique_ptr<CDtmDevice>> m_devices;
};
