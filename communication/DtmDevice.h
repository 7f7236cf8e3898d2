#pragma once
// One Device element of a device list, changed in place by whoever fills in its address. The
// node belongs to the list's document: a device must not outlive its list.
#include "platform/com/ComPtr.h"
#include "platform/xmlschema/MsxmlUuids.h"

class CDtmDevice {
public:
    explicit CDtmDevice(IXMLDOMNode* node);
    virtual ~CDtmDevice();
    CDtmDevice(const CDtmDevice&) = delete;
    CDtmDevice& operator=(const CDtmDevice&) = delete;

    CComPtr<IXMLDOMNode> GetNode() const { return m_node; }

private:
    CComPtr<IXMLDOMNode> m_node;
};
